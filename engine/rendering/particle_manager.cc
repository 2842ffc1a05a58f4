/*
 * Takes each particle mesh through two stages: pending while the caller fills it, then live from
 * its commit until it expires. StartParticleMesh has to come before CommitParticleMesh; Update
 * prunes the live list and Draw paints both stages. The framerate lock follows the live list
 * alone, so a pending mesh does not hold it.
 */
#include "engine/rendering/particle_manager.h"

#include <algorithm>
#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

ParticleManager::ParticleManager(std::shared_ptr<GLResourceManager> gl_resources,
                                 std::shared_ptr<FrameState> frame_state)
    : frame_state_(std::move(frame_state)), gl_resources_(std::move(gl_resources)) {
  // Tests the member, because the parameter was moved from above and is null by now.
  if (gl_resources_) mesh_renderer_ = std::make_unique<MeshRenderer>(gl_resources_);
}

ParticleManager::~ParticleManager() = default;

Mesh* ParticleManager::StartParticleMesh() {
  pending_ = std::make_unique<Mesh>();
  pending_expiry_ = 0;
  return pending_.get();
}

void ParticleManager::CommitParticleMesh(double expiry_time) {
  if (!pending_) return;
  // One lock serves all live meshes: a commit made while it is held takes no second one.
  if (!framerate_lock_ && frame_state_) {
    framerate_lock_ = frame_state_->AcquireFramerateLock(60, "Particles");
  }
  pending_expiry_ = expiry_time;
  // The move leaves pending_ null, which is what makes a repeated commit return early.
  live_.emplace_back(pending_expiry_, std::move(pending_));
}

void ParticleManager::Update(double now) {
  live_.erase(std::remove_if(live_.begin(), live_.end(),
                             [now](const Entry& entry) { return entry.first < now; }),
              live_.end());
  if (live_.empty()) framerate_lock_.reset();
}

void ParticleManager::Draw(const Camera& camera, double time) {
  if (!mesh_renderer_) return;
  for (Entry& entry : live_) DrawMesh(camera, entry.second.get(), time);
  if (pending_) DrawMesh(camera, pending_.get(), time);
}

void ParticleManager::DrawMesh(const Camera& camera, Mesh* mesh, double time) {
  // Nothing else gives particle meshes their buffers: bring them up to date here, so a
  // mesh that is still being filled shows what it holds so far.
  if (mesh->verts.empty() || mesh->idx.empty()) return;
  gl_resources_->mesh_vbo_provider->UpdateVBO(mesh, GL_DYNAMIC_DRAW);
  mesh_renderer_->Draw(camera, *mesh, time);
}

}  // namespace corvane
