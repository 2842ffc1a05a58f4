#ifndef CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_

#include <memory>
#include <utility>
#include <vector>

#include "engine/geometry/mesh/mesh.h"

namespace corvane {

class GLResourceManager;
class FrameState;

// Keeps short-lived particle meshes until their expiry time.
class ParticleManager {
 public:
  ParticleManager(std::shared_ptr<GLResourceManager> gl_resources,
                  std::shared_ptr<FrameState> frame_state);
  ~ParticleManager();

  // A new pending particle mesh, owned by the manager; an uncommitted one is replaced.
  Mesh* StartParticleMesh();
  // Moves the pending mesh into the live list with that expiry time (seconds).
  void CommitParticleMesh(double expiry_time);

  const std::vector<std::pair<double, std::unique_ptr<Mesh>>>& live_meshes() const {
    return live_;
  }

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<Mesh> pending_;
  std::vector<std::pair<double, std::unique_ptr<Mesh>>> live_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_PARTICLE_MANAGER_H_
