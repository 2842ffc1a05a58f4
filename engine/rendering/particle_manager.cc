#include "engine/rendering/particle_manager.h"

namespace corvane {

ParticleManager::ParticleManager(std::shared_ptr<GLResourceManager> gl_resources,
                                 std::shared_ptr<FrameState> frame_state)
    : gl_resources_(std::move(gl_resources)), frame_state_(std::move(frame_state)) {}

ParticleManager::~ParticleManager() = default;

Mesh* ParticleManager::StartParticleMesh() {
  pending_ = std::make_unique<Mesh>();
  return pending_.get();
}

void ParticleManager::CommitParticleMesh(double expiry_time) {
  if (!pending_) return;
  live_.emplace_back(expiry_time, std::move(pending_));
}

}  // namespace corvane
