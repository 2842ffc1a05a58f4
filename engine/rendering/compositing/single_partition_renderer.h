#ifndef CORVANE_ENGINE_RENDERING_COMPOSITING_SINGLE_PARTITION_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_COMPOSITING_SINGLE_PARTITION_RENDERER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/rendering/compositing/double_buffer.h"
#include "engine/rendering/renderers/element_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/util/element_id.h"
#include "engine/util/time/stopwatch.h"

namespace corvane {

class SceneGraph;

// A fixed set of elements to draw, in the given order; id 0 means none.
struct PartitionData {
  uint32_t id = 0;
  std::vector<ElementId> ids;
  // "id: %u, size: %zu".
  std::string ToString() const;
};

enum PartitionState : int32_t {
  kInvalid = 0,           // No finished picture of the partition exists.
  kValidIncomplete = 1,   // A finished picture exists, for another view or pending a redraw.
  kComplete = 2,          // The front holds the partition drawn for the current view.
};

// Draws a partition into an off-screen picture over as many updates as it needs, each
// ending at a deadline, and shows the finished picture as one textured quad, optionally
// moved by a transform. Main (GL) thread only.
class SinglePartitionRenderer {
 public:
  SinglePartitionRenderer(std::shared_ptr<WallClockInterface> clock,
                          std::shared_ptr<GLResourceManager> gl_resources);
  ~SinglePartitionRenderer();
  SinglePartitionRenderer(const SinglePartitionRenderer&) = delete;
  SinglePartitionRenderer& operator=(const SinglePartitionRenderer&) = delete;

  // Starts over with `partition`, even when it is the one already assigned.
  void AssignPartition(const PartitionData& partition);
  uint32_t PartitionId() const { return partition_.id; }
  PartitionState GetState() const { return state_; }
  glm::ivec2 GetSize() const { return double_buffer_.GetSize(); }
  void Resize(glm::ivec2 size);
  // The picture in progress is stale: the next update starts it again.
  void Invalidate();
  // One step of drawing, ending at the deadline.
  void Update(const Deadline& deadline, const Camera& camera, const SceneGraph& scene_graph,
              double time);
  void Draw(const Camera& camera, const TexturedQuadEffect& effect);
  // Draws the finished picture at its world place moved by `transform`; nothing while no
  // picture exists.
  void DrawTransformed(const Camera& camera, const TexturedQuadEffect& effect,
                       const glm::mat4& transform);

  // While enabled, a 30 frames-per-second lock is held as long as a partition is
  // assigned and its picture is not complete.
  void EnableFramerateLocks(std::shared_ptr<FrameState> frame_state);
  void DisableFramerateLocks();
  bool HoldsFramerateLock() const { return lock_ != nullptr; }

 private:
  // Draws from next_ on until the deadline; returns how many ids were taken.
  size_t DrawStep(const Deadline& deadline, const SceneGraph& scene_graph);
  void UpdateFramelocks();
  bool BackComplete() const { return next_ >= partition_.ids.size(); }

  PartitionState state_ = kInvalid;
  DoubleBuffer double_buffer_;
  PartitionData partition_;
  size_t next_ = 0;
  Camera camera_;
  double back_start_time_ = 0;
  bool restart_back_ = false;
  Stopwatch draw_timer_;
  double average_draw_time_ = 0;
  ElementRenderer element_renderer_;
  bool locks_enabled_ = false;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<FramerateLock> lock_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_COMPOSITING_SINGLE_PARTITION_RENDERER_H_
