#ifndef CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_

#include <memory>
#include <utility>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/idrawable.h"

namespace corvane {

class Camera;
class FramerateLock;
class FrameState;
class GLResourceManager;

// Keeps short-lived particle meshes, draws them every frame and forgets each one once
// its expiry time has passed. While a committed mesh is alive it holds a 60 fps
// "Particles" framerate lock. Expiry times are seconds on the frame clock that
// Update is given. An engine service; main (GL) thread only.
class ParticleManager : public IDrawable {
 public:
  using Entry = std::pair<double, std::unique_ptr<Mesh>>;

  // Without GL resources the manager keeps and times meshes but draws nothing.
  ParticleManager(std::shared_ptr<GLResourceManager> gl_resources,
                  std::shared_ptr<FrameState> frame_state);
  ~ParticleManager() override;
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  // A new empty pending mesh for the caller to fill, owned by the manager; a pending
  // mesh that was never committed is discarded. The pointer is not to be kept after
  // the commit.
  Mesh* StartParticleMesh();
  // Moves the pending mesh into the live list with that expiry time (seconds); does
  // nothing when no mesh is pending.
  void CommitParticleMesh(double expiry_time);
  // Drops the entries that expired before `now` (one expiring exactly now stays) and
  // releases the lock once none is left.
  void Update(double now);
  // The live meshes in commit order, then the pending one. A mesh with vertices gets
  // its GPU buffers (dynamic) brought up to date before it is drawn.
  void Draw(const Camera& camera, double time) override;

  // {expiry, mesh} in commit order.
  const std::vector<Entry>& live_meshes() const { return live_; }
  const Mesh* pending_mesh() const { return pending_.get(); }
  bool HoldsFramerateLock() const { return framerate_lock_ != nullptr; }

 private:
  void DrawMesh(const Camera& camera, Mesh* mesh, double time);

  double pending_expiry_ = 0;
  std::unique_ptr<Mesh> pending_;
  std::vector<Entry> live_;
  std::unique_ptr<FramerateLock> framerate_lock_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::unique_ptr<MeshRenderer> mesh_renderer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_
