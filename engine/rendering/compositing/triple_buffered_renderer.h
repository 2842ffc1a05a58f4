#ifndef CORVANE_ENGINE_RENDERING_COMPOSITING_TRIPLE_BUFFERED_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_COMPOSITING_TRIPLE_BUFFERED_RENDERER_H_

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/rendering/compositing/double_buffer.h"
#include "engine/rendering/renderers/element_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/util/element_id.h"
#include "engine/util/time/stopwatch.h"

namespace corvane {

class SceneGraph;
namespace input {
class InputDispatch;
}

// Smooths how much consecutive views overlap; while they overlap little, the camera
// the back is drawn for zooms out so that one back covers several frames of a pan.
class ViewOverlapFilter {
 public:
  explicit ViewOverlapFilter(double weight) : weight_(weight) {}
  void Update(const Camera& current, const Camera& previous);
  Camera FilteredCamera(const Camera& camera) const;
  float smoothed_overlap() const { return smoothed_overlap_; }

 private:
  float smoothed_overlap_ = 1.0f;
  double weight_;
};

// The scene-graph renderer normally in use: draws the scene incrementally into the back
// of a double buffer within each frame's deadline, copies a finished back to the front,
// and every frame shows the front (blurred while the view moves), the elements added
// since the back was started, and the scene graph's drawables. Main (GL) thread only.
class TripleBufferedRenderer : public SceneGraphRenderer, public SceneGraphListener {
 public:
  TripleBufferedRenderer(std::shared_ptr<FrameState> frame_state,
                         std::shared_ptr<GLResourceManager> gl_resources,
                         std::shared_ptr<input::InputDispatch> input_dispatch,
                         std::shared_ptr<SceneGraph> scene_graph,
                         std::shared_ptr<WallClockInterface> clock);
  ~TripleBufferedRenderer() override;
  TripleBufferedRenderer(const TripleBufferedRenderer&) = delete;
  TripleBufferedRenderer& operator=(const TripleBufferedRenderer&) = delete;

  void Draw(const Camera& camera, double time) override;
  void Update(const Deadline& deadline, const Camera& camera, double time) override;
  void Resize(glm::ivec2 size) override;
  glm::ivec2 GetSize() const override { return double_buffer_.GetSize(); }
  void Invalidate() override;
  void SyncPoint(const Camera& camera, double time) override;

  void OnElementAdded(SceneGraph* graph, ElementId id) override;
  void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) override;
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override;

  // For tests: what the renderer holds.
  bool front_valid() const { return front_valid_; }
  bool back_complete() const { return next_ >= back_ids_.size(); }
  const std::unordered_set<ElementId>& new_elements() const { return new_elements_; }
  const FramerateLock* update_lock() const { return update_lock_.get(); }
  const FramerateLock* blur_lock() const { return blur_lock_.get(); }
  const std::vector<ElementId>& back_ids() const { return back_ids_; }

 private:
  void UpdateBackBuffer(double time, const Deadline& deadline, const Camera& camera);
  bool DrawToBack(double time, const Deadline& deadline, const Camera& camera);
  void StartBack(double time, const Camera& camera);
  void TransferNewElements(bool* drew);
  void RemoveId(ElementId id);
  bool IsComposited(ElementId id) const;
  void TakeUpdateLock(const char* reason);
  double Cost(ElementId id) const;

  std::unordered_set<ElementId> new_elements_;
  std::vector<ElementId> new_elements_sorted_;
  std::vector<ElementId> back_ids_;
  size_t next_ = 0;
  std::unordered_set<ElementId> back_id_set_;
  std::vector<ElementId> transfer_;
  // The labels in the scene's z-order of back_ids_ as listed, and the scene's counts of
  // additions and relabellings then (see IsComposited).
  std::vector<uint64_t> back_labels_;
  uint64_t back_additions_ = 0;
  uint64_t back_relabels_ = 0;
  std::unique_ptr<Camera> back_camera_;
  RegionQuery back_query_;
  double back_start_time_ = 0;
  bool back_started_ = false;
  bool front_valid_ = false;
  ElementRenderer element_renderer_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<input::InputDispatch> input_dispatch_;
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<WallClockInterface> clock_;
  std::unique_ptr<FramerateLock> update_lock_;
  DoubleBuffer double_buffer_;
  std::unique_ptr<FramerateLock> blur_lock_;
  ViewOverlapFilter overlap_filter_{0.5};
  double average_draw_time_ = 0;
  Stopwatch draw_timer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_COMPOSITING_TRIPLE_BUFFERED_RENDERER_H_
