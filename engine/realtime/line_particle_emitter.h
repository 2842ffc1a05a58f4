#ifndef CORVANE_ENGINE_REALTIME_LINE_PARTICLE_EMITTER_H_
#define CORVANE_ENGINE_REALTIME_LINE_PARTICLE_EMITTER_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/mesh.h"
#include "engine/input/input_modeler.h"

namespace corvane {

class FrameState;
class GLResourceManager;
class ParticleManager;
namespace service {
class Registry;
}  // namespace service

// The line tool's particle effect: every modelled sample of a stroke emits one small
// square into a pending particle mesh, which is committed at pen-up. Main thread only.
class LineParticleEmitter {
 public:
  explicit LineParticleEmitter(const service::Registry& registry);
  LineParticleEmitter(std::shared_ptr<ParticleManager> particle_manager,
                      std::shared_ptr<FrameState> frame_state,
                      std::shared_ptr<GLResourceManager> gl_resources);
  ~LineParticleEmitter();

  // At pen-down: starts a pending mesh in the stroke colour.
  void Start(const glm::vec4& rgba);
  // On the first frame after pen-down.
  void SetStartTime(double time);
  // One square per sample.
  void Emit(const std::vector<ModeledInput>& samples);
  // At pen-up: hands the pending mesh to the manager, to expire after its last particle.
  void Commit();
  // Forgets the pending mesh without committing it.
  void Reset();

  bool active() const { return active_; }
  double latest_expiry() const { return latest_expiry_; }
  const Mesh* pending_mesh() const { return pending_; }

 private:
  bool active_ = false;
  double lifetime_ = 2.0;
  ShaderMetadata shader_metadata_;
  bool started_ = false;
  double first_time_ = 0;
  std::shared_ptr<ParticleManager> particle_manager_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  glm::vec4 color_{0, 0, 0, 0};
  Mesh* pending_ = nullptr;
  double latest_expiry_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_LINE_PARTICLE_EMITTER_H_
