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
// and every frame shows the front (blurred while the view moves) and the scene graph's
// drawables.
//
// An element added while the back is in progress is drawn once straight into the front
// at the next update, over what the front holds (before the first finished back, into a
// cleared front), and shown from there until a finished back that holds it replaces the
// front; only what lands between that update and a frame is drawn over the front in the
// frame itself. Past the deadline the back still draws as much as drawing the landed
// elements into the front would cost at least, so that a nearly finished back takes them
// in instead. So an element landing is drawn a bounded number of times however many
// frames the back takes, and the picture once it has landed is the finished back's.
// Once the front shows the finished back for the view and nothing landed is left to draw
// (whatever left again, or has no mesh to draw), the renderer asks for no more frames.
// Main (GL) thread only.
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
  // How many times elements were drawn: into the back, and elsewhere (into the front
  // or over it in a frame).
  uint64_t back_draws() const { return back_draws_; }
  uint64_t front_draws() const { return front_draws_; }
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
  // The added elements not in the front yet, still in the scene, bottom first.
  const std::vector<ElementId>& LiveUnshown();
  void DrawUnshownToFront(const Camera& camera);
  bool DrawIntoBack(ElementId id);
  void RemoveId(ElementId id);
  bool IsComposited(ElementId id) const;
  // Whether back_ids_ lists `id`. The listed ids are marked by serial only when asked,
  // so a back restarted many times over a large view is marked at most once per start,
  // and only if anything is asked of it.
  bool IsListed(ElementId id);
  void ForgetListed();
  void TakeUpdateLock(const char* reason);
  double Cost(ElementId id) const;

  std::unordered_set<ElementId> new_elements_;
  // Those of new_elements_ not drawn into the front yet (possibly some that left since).
  std::vector<ElementId> unshown_;
  std::vector<ElementId> unshown_sorted_;
  std::vector<ElementId> back_ids_;
  size_t next_ = 0;
  // The ids of back_ids_[0, marked_) have listed_[serial] == {listed_stamp_, word}.
  struct ListedMark {
    uint32_t stamp = 0;
    uint32_t word = 0;
  };
  std::vector<ListedMark> listed_;
  uint32_t listed_stamp_ = 1;
  size_t marked_ = 0;
  std::vector<ElementId> transfer_;
  // The scene's count of additions when the back was listed (see IsComposited).
  uint64_t back_additions_ = 0;
  std::unique_ptr<Camera> back_camera_;
  RegionQuery back_query_;
  double back_start_time_ = 0;
  bool back_started_ = false;
  // The back was drawn into since it was last copied to the front.
  bool back_uncopied_ = false;
  // A finished back was copied to the front (and nothing has discarded it since).
  bool front_valid_ = false;
  // The front holds a picture to show: a finished back or, before the first one, the
  // elements added since, drawn into a cleared front.
  bool front_shown_ = false;
  // The front holds an element that has left or changed since: the next finished back
  // is copied to it even when nothing new was drawn into the back.
  bool front_stale_ = false;
  uint64_t back_draws_ = 0;
  uint64_t front_draws_ = 0;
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
