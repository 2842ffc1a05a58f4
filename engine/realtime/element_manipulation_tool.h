#ifndef CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_H_
#define CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/camera_controller/multi_touch_tracker.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/realtime/element_manipulation_tool_renderer_interface.h"
#include "engine/realtime/tap_detector.h"
#include "engine/realtime/tool.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

namespace settings {
class Flags;
}  // namespace settings

namespace service {
class Registry;
}  // namespace service

// Four lines, one a row of the matrix: "%10.4f %10.4f %10.4f %10.4f\n" with m[0][i],
// m[1][i], m[2][i], m[3][i] on line i.
std::string Mat4ToString(const glm::mat4& m);

namespace tools {

// True when `p` maps `r` onto a rect of positive size that a default camera can show
// with a zoom in its working range, so the elements keep float precision on screen.
bool IsScaleWithinPrecision(const glm::mat4& p, const rect& r);

// Moves and uniformly scales (and, with settings flag 2, rotates) a set of selected
// elements with one or two pointers. While the pointers are down the scene is left alone:
// one manipulation transform is accumulated and previewed through the renderer. When the
// last pointer lifts, the transforms are committed as one mutation batch. A right-button
// sample, a primary tap or a contact that starts outside the selection cancels, and the
// owner's on-cancel callback learns of it. Never registered with the tool controller by
// itself: the edit tool and the pusher embed one. Main thread only.
//
// A removal from the selection costs what it removes: the selection's bounds shrink and
// the manipulation starts over at once, and the selection ends at once when nothing of it
// is left or nothing of it is on screen; the rest of the re-selection (the elements' own
// transforms, the smallest element, the renderer's picture) is made once, at the next
// Update (once a frame) or input, or when a selected element is moved.
class ElementManipulationTool : public Tool, public SceneGraphListener {
 public:
  static constexpr int kInputPriority = 2;

  using CancelCallback = std::function<void()>;
  using TapCallback = std::function<void(const Camera&)>;

  // Takes the scene graph and the flags from the registry, and its input dispatch too when
  // `register_input` is true. Either callback may be empty. Owns `renderer`.
  ElementManipulationTool(const service::Registry& registry, bool register_input,
                          CancelCallback on_cancel, TapCallback on_tap,
                          std::unique_ptr<ElementManipulationToolRendererInterface> renderer);
  ~ElementManipulationTool() override;
  ElementManipulationTool(const ElementManipulationTool&) = delete;
  ElementManipulationTool& operator=(const ElementManipulationTool&) = delete;

  // Tool.
  void Draw(const Camera& camera, double time) override;
  void Update(const Camera& camera, double time) override;
  // The base rule and the renderer's switch; disabling commits a selection first. Either
  // way the tool ends without a selection: an owner enabling it follows with SetElements.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // SceneGraphListener.
  void OnElementAdded(SceneGraph* graph, ElementId id) override;
  // Re-selects the elements that are left, or cancels when none is or none is on screen;
  // the renderer is handed the elements that are left at the next frame.
  void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) override;
  // Re-selects when a selected element's transform was changed by someone else.
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override;

  // Starts a selection of `ids` (in that order) seen through `camera`: their transforms
  // and bounds are taken now, they are hidden from the scene renderers and handed to the
  // renderer. A selection the camera does not show at all is cancelled instead.
  void SetElements(const Camera& camera, const std::vector<ElementId>& ids);

  // A gesture is in progress.
  bool manipulating() const { return manipulating_; }
  // When on (the default), a gesture must start inside the selection's frame grown by
  // 1.5 touch sizes; a contact outside it cancels.
  bool start_inside_check() const { return start_inside_check_; }
  void set_start_inside_check(bool on) { start_inside_check_ = on; }

  bool HasSelection() const { return live_ != 0; }
  // The selected elements, in the order given, less those removed since.
  const std::vector<ElementId>& elements() const;
  // The manipulation accumulated since the selection, applied after each element's own
  // transform.
  const glm::mat4& transform() const { return transform_; }
  const rect& selection_bounds() const { return selection_bounds_; }
  // The bounds of the smallest selected element; of two of the same area, the earlier.
  rect smallest_bounds() const;
  // The camera of the current selection, used when the tool re-selects by itself.
  const Camera& camera() const { return camera_; }

  // The transform of one gesture step: the step's scale (and rotation when allowed) about
  // its pivot, after its translation. When the scaled selection (`largest`) or its
  // smallest element (`smallest`) would leave float precision, the scale and rotation are
  // dropped in the direction that makes it worse, and only the translation remains.
  static glm::mat4 ComputeStepTransform(const TouchTransform& step, const rect& smallest,
                                        const rect& largest, bool rotation_allowed);

 private:
  void Cancel();
  void Reset();
  void Commit();
  void ApplyGestureStep(const TouchTransform& step);
  // Takes `ids` as the selection (see SetElements).
  void Select(const Camera& camera, std::vector<ElementId> ids);
  // Makes the re-selection a removal left owed, if any.
  void Refresh();
  // The entries of elements_ not removed, in order.
  std::vector<ElementId> LiveElements() const;
  // Fills positions_ from elements_.
  void IndexElements();
  // The bounds of the bounded entries that are left, as SceneGraph::GetBounds gives them.
  rect LiveBounds();
  // Orders the bounded entries by each side of their bounds, outermost first.
  void SortSides();

  // One side of the selection's bounds: the bounded entries from the outermost in (those
  // with a number there), and the first of them that may be left.
  struct Side {
    std::vector<uint32_t> order;
    size_t next = 0;
  };

  bool manipulating_ = false;
  bool start_inside_check_ = true;
  rect selection_bounds_;
  rect smallest_bounds_;
  glm::mat4 transform_{1.0f};
  // The selection as it was given; entries removed since stay until the re-selection.
  std::vector<ElementId> elements_;
  std::vector<glm::mat4> element_transforms_;
  // Per entry: its world bounds at selection time, as GetBounds of it alone gives them;
  // whether the selection's bounds include it (it is in the scene and has a shape); and
  // whether it left the scene since.
  std::vector<rect> element_bounds_;
  std::vector<uint8_t> bounded_;
  std::vector<uint8_t> removed_;
  // The entries not removed.
  size_t live_ = 0;
  // Each selected id's first and last position in elements_ (and the vectors beside it),
  // so that a batch of m mutations or removals costs m lookups whatever the size of the
  // selection; ids removed are taken out. next_copy_ links an entry to the next one of
  // the same id (kNoCopy for none).
  struct Positions {
    size_t first;
    size_t last;
  };
  static constexpr size_t kNoCopy = static_cast<size_t>(-1);
  std::unordered_map<ElementId, Positions> positions_;
  std::vector<size_t> next_copy_;
  // Left, bottom, right and top, sorted at the first removal from a selection, and the
  // first bounded entry that may be left.
  std::array<Side, 4> sides_;
  size_t first_bounded_ = 0;
  bool sides_sorted_ = false;
  // A removal left the re-selection owed.
  bool reselect_ = false;
  // What elements() returns while entries removed are still held.
  mutable std::vector<ElementId> live_elements_;
  CancelCallback on_cancel_;
  TapCallback on_tap_;
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<settings::Flags> flags_;
  MultiTouchTracker tracker_;
  TapDetector tap_detector_;
  std::unique_ptr<ElementManipulationToolRendererInterface> renderer_;
  Camera camera_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_H_
