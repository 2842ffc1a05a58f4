/*
 * Draws a partition's elements into a back buffer, a slice per Update, and copies the back to the
 * front once the last id is taken. state_ describes the front, while next_ and restart_back_
 * describe the back, so an older picture can stay on show while its successor is drawn. Invalidate
 * only marks the back; the next Update with a partition assigned clears it and starts again. The
 * framerate lock is reconsidered after these changes, so it follows the state.
 */
#include "engine/rendering/compositing/single_partition_renderer.h"

#include <algorithm>
#include <utility>

#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace {

// Fixed source lines of the two frame-state checks, as the fatal reports name them.
constexpr int kEnableLocksLine = 217;
constexpr int kUpdateLocksLine = 207;

float Area(const rect& r) { return r.Width() * r.Height(); }

}  // namespace

std::string PartitionData::ToString() const {
  return StringPrintf("id: %u, size: %zu", id, ids.size());
}

SinglePartitionRenderer::SinglePartitionRenderer(std::shared_ptr<WallClockInterface> clock,
                                                 std::shared_ptr<GLResourceManager> gl_resources)
    : double_buffer_(clock, gl_resources, LINEAR),
      draw_timer_(clock, true),
      element_renderer_(std::move(gl_resources)) {}

SinglePartitionRenderer::~SinglePartitionRenderer() { lock_.reset(); }

void SinglePartitionRenderer::AssignPartition(const PartitionData& partition) {
  SLOG(kLogRendering, "Partition renderer %p assigned data %s", static_cast<void*>(this),
       partition.ToString().c_str());
  partition_ = partition;
  next_ = 0;
  // The front may still hold the previous partition's picture; kInvalid keeps DrawTransformed from
  // showing it under the new id.
  state_ = kInvalid;
  Invalidate();
}

void SinglePartitionRenderer::Resize(glm::ivec2 size) {
  double_buffer_.Resize(size);
  Invalidate();
}

void SinglePartitionRenderer::Invalidate() {
  SLOG(kLogRendering, "PartitionData renderer invalidating inprogress back buffer");
  restart_back_ = true;
  // Update draws only while the state is not kComplete, so without this step the back would be
  // cleared but never refilled. kInvalid stays, as there is still no picture to show.
  if (state_ == kComplete) state_ = kValidIncomplete;
  UpdateFramelocks();
}

void SinglePartitionRenderer::Update(const Deadline& deadline, const Camera& camera,
                                     const SceneGraph& scene_graph, double time) {
  if (partition_.id == 0) return;
  const rect window = camera.WorldWindow();
  const rect back_bounds = double_buffer_.BackWorldBounds();
  if (window != back_bounds) {
    if (state_ == kComplete) state_ = kValidIncomplete;
    if (BackComplete()) {
      restart_back_ = true;
    } else {
      // An unfinished back for an old view is dropped only if little time has gone into it, and
      // more readily the less it overlaps the new view. The allowed share of the average is 0.2 at
      // an overlap of 0.8 or more and 0.6 at 0.1 or less. At 0.45, f is 0.5 and the share 0.4:
      // with an average of 100, the back restarts while less than 40 has been spent.
      const float back_area = Area(back_bounds);
      const float overlap =
          back_area > 0 ? Area(rect::Intersection(back_bounds, window)) / back_area : 0.0f;
      const float f = std::min((overlap - 0.8f) / -0.7f, 1.0f);
      const float factor = f < 0 ? 0.2f : 0.2f + 0.4f * f;
      if (factor * average_draw_time_ > draw_timer_.Elapsed()) restart_back_ = true;
    }
  }
  bool restarted = false;
  if (restart_back_) {
    SLOG(kLogRendering, "PartitionData renderer restarting back");
    next_ = 0;
    // View and time are fixed for the whole back, so slices drawn in different updates fit
    // together even if the camera moves meanwhile.
    camera_ = camera;
    back_start_time_ = time;
    double_buffer_.ClearBack(camera);
    restart_back_ = false;
    restarted = true;
  }
  if (state_ != kComplete) {
    const size_t drawn = DrawStep(deadline, scene_graph);
    // With no ids DrawStep takes nothing, so the restart itself must count for the cleared back to
    // reach the front.
    if ((restarted || drawn > 0) && BackComplete()) {
      SLOG(kLogRendering, "PartitionData renderer blitting inprogress backToFront");
      double_buffer_.BlitBackToFront();
      if (window == double_buffer_.BackWorldBounds()) {
        state_ = kComplete;
      } else {
        // Set here because Invalidate lowers only kComplete: a first picture would otherwise stay
        // kInvalid and hidden.
        state_ = kValidIncomplete;
        Invalidate();
      }
      const double elapsed = draw_timer_.Elapsed();
      // A moving average that starts at 0: two pictures taking 100 each bring it to 10, then 19.
      average_draw_time_ = 0.9 * average_draw_time_ + 0.1 * elapsed;
      draw_timer_.Reset();
    }
  }
  UpdateFramelocks();
}

size_t SinglePartitionRenderer::DrawStep(const Deadline& deadline, const SceneGraph& scene_graph) {
  SLOG(kLogRendering, "PartitionData renderer drawing to back");
  draw_timer_.Resume();
  double_buffer_.BindBack();
  double work = 0;
  size_t taken = 0;
  while (!BackComplete()) {
    const ElementId id = partition_.ids[next_];
    if (element_renderer_.Draw(id, scene_graph, camera_, glm::mat4(1.0f), back_start_time_)) {
      const double coverage = scene_graph.GetCoverage(camera_, id);
      // A drawn element costs 0.25 at no coverage, 0.625 at 0.2 and 1 from 0.4 up. The loop stops
      // only above 2, so even past the deadline three large elements or nine tiny ones are drawn
      // and every update makes progress. Ids that draw nothing cost nothing but are still passed
      // over.
      work += 0.25 + 0.75 * std::clamp(coverage / 0.4, 0.0, 1.0);
    }
    ++next_;
    ++taken;
    if (work > 2.0 && deadline.HasPassed()) break;
  }
  draw_timer_.Pause();
  return taken;
}

void SinglePartitionRenderer::Draw(const Camera& camera, const TexturedQuadEffect& effect) {
  DrawTransformed(camera, effect, glm::mat4(1.0f));
}

void SinglePartitionRenderer::DrawTransformed(const Camera& camera,
                                              const TexturedQuadEffect& effect,
                                              const glm::mat4& transform) {
  if (state_ == kInvalid) {
    SLOG(kLogRendering, "attempting to draw a partition, but result is not complete! (%s)",
         partition_.ToString().c_str());
    return;
  }
  SLOG(kLogRendering, "partition renderer drawing partition %s", partition_.ToString().c_str());
  // The front's own bounds, not the camera's window, keep an older picture at its world place
  // after the view has moved.
  double_buffer_.BlitFront(camera, effect, double_buffer_.FrontWorldBounds(), transform);
}

void SinglePartitionRenderer::EnableFramerateLocks(std::shared_ptr<FrameState> frame_state) {
  ExpectNotNull(frame_state.get(), "frame_state", "EnableFramerateLocks", __FILE__,
                kEnableLocksLine);
  frame_state_ = std::move(frame_state);
  locks_enabled_ = true;
  UpdateFramelocks();
}

void SinglePartitionRenderer::DisableFramerateLocks() {
  // The flag must be false before UpdateFramelocks runs, or its null check would meet the pointer
  // just reset.
  frame_state_.reset();
  locks_enabled_ = false;
  UpdateFramelocks();
}

void SinglePartitionRenderer::UpdateFramelocks() {
  if (locks_enabled_ && state_ != kComplete && partition_.id != 0) {
    ExpectNotNull(frame_state_.get(), "frame_state_", "UpdateFramelocks", __FILE__,
                  kUpdateLocksLine);
    // The new lock is acquired before the assignment releases the old one, so repeated calls leave
    // no gap.
    lock_ = frame_state_->AcquireFramerateLock(30, "1-partition renderer valid and incomplete");
  } else {
    lock_.reset();
  }
}

}  // namespace corvane
