/*
 * Turns each modelled sample of a stroke into a small square that moves and fades by time. Start
 * opens a mesh owned by the particle manager, Emit appends squares to it and tracks when the last
 * one ends, and Commit hands that end time to the manager. Vertex timings count from the stroke's
 * first sample, while the expiry is on the frame clock. Emit and Commit do nothing unless Start
 * came first.
 */
#include "engine/realtime/line_particle_emitter.h"

#include <algorithm>
#include <utility>

#include "engine/rendering/baseGL/rect_mesh.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/service/registry.h"
#include "engine/util/random.h"

namespace corvane {

LineParticleEmitter::LineParticleEmitter(const service::Registry& registry)
    : LineParticleEmitter(registry.Get<ParticleManager>(), registry.Get<FrameState>(),
                          registry.Get<GLResourceManager>()) {}

LineParticleEmitter::LineParticleEmitter(std::shared_ptr<ParticleManager> particle_manager,
                                         std::shared_ptr<FrameState> frame_state,
                                         std::shared_ptr<GLResourceManager> gl_resources)
    : particle_manager_(std::move(particle_manager)),
      frame_state_(std::move(frame_state)),
      gl_resources_(std::move(gl_resources)) {}

LineParticleEmitter::~LineParticleEmitter() = default;

void LineParticleEmitter::Start(const glm::vec4& rgba) {
  active_ = true;
  color_ = rgba;
  pending_ = particle_manager_->StartParticleMesh();
  // The new mesh gets the metadata last stored; SetStartTime replaces it on the first frame, when
  // the time is known.
  pending_->shader_metadata = shader_metadata_;
  latest_expiry_ = 0;
}

void LineParticleEmitter::SetStartTime(double time) {
  shader_metadata_ = ShaderMetadata::Particle(time, true);
  // The value is also stored, so a call without a pending mesh still takes effect at the next
  // Start.
  if (pending_) pending_->shader_metadata = shader_metadata_;
}

void LineParticleEmitter::Emit(const std::vector<ModeledInput>& samples) {
  if (!active_ || samples.empty() || !pending_) return;
  if (!started_) {
    // Kept across batches, so later calls measure from the same first sample. Commit and Reset
    // clear started_ to begin anew.
    first_time_ = samples.front().time;
    started_ = true;
  }
  const double frame_time = frame_state_ ? frame_state_->GetFrameTime() : 0;
  for (const ModeledInput& s : samples) {
    Mesh square;
    const glm::vec2 p = s.position;
    MakePlainRectMesh(&square, rect(p.x - 5, p.y - 5, p.x + 5, p.y + 5));
    // With a lifetime of 2 s, a sample 0.1 s into the stroke starts between 0.1 and 1.1 s and ends
    // 2 s later.
    const double start = RandomDouble(0, lifetime_ * 0.5) + (s.time - first_time_);
    const double end = start + lifetime_;
    // Drawn once per square, so its four corners share one value and move together.
    const float vx = static_cast<float>(RandomDouble(-100, 100));
    const glm::vec2 timings(static_cast<float>(start), static_cast<float>(end));
    for (vertex& v : square.verts) {
      v.color = glm::vec4(0, 0, 0, 0);
      v.color_from = color_;
      v.color_timings = timings;
      v.position_from = glm::vec2(vx, 350.0f);
      v.position_timings = timings;
    }
    // With equal matrices, the square and the pending mesh share one coordinate space when
    // appended.
    square.object_matrix = pending_->object_matrix;
    pending_->Append(square);
    // Moves the end from stroke time to the frame clock: an end of 3.1 s in a frame at 10 s
    // expires at 13.1.
    latest_expiry_ = std::max(latest_expiry_, end + frame_time);
  }
  if (gl_resources_ && gl_resources_->mesh_vbo_provider) {
    // Uploaded once per batch, after all its squares are in.
    gl_resources_->mesh_vbo_provider->UpdateVBO(pending_, GL_DYNAMIC_DRAW);
  }
}

void LineParticleEmitter::Commit() {
  if (!active_) return;
  // Particles end by time: a mesh kept for ever would hold the particle frame rate
  // and its memory for the rest of the session.
  particle_manager_->CommitParticleMesh(latest_expiry_);
  // The manager has the mesh now; dropping the pointer keeps a later Emit from adding to it.
  pending_ = nullptr;
  active_ = false;
  started_ = false;
}

void LineParticleEmitter::Reset() {
  pending_ = nullptr;
  active_ = false;
  started_ = false;
}

}  // namespace corvane
