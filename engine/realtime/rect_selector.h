#ifndef CORVANE_ENGINE_REALTIME_RECT_SELECTOR_H_
#define CORVANE_ENGINE_REALTIME_RECT_SELECTOR_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"
#include "engine/realtime/selector.h"
#include "engine/realtime/tap_detector.h"
#include "engine/rendering/shapes/shape.h"
#include "engine/rendering/shapes/shape_drawer.h"

namespace corvane {

class SceneGraph;

namespace service {
class Registry;
}  // namespace service

// The rubber band: the user drags a rectangle in the world, drawn as a translucent fill
// with a one-dp border inside it; when the last pointer of the drag goes up, every
// element the rectangle touches is selected (bottom first in z-order). A tap selects the
// elements within a fingertip square around it, or only the topmost of them when the
// owner asks for that. Main thread only.
class RectSelector : public Selector {
 public:
  // The fill is `color` with its alpha times 0.3, the border `color` itself.
  RectSelector(const service::Registry& registry, const glm::vec4& color,
               bool select_top_on_tap);

  void Draw(const Camera& camera, double time) override;
  // Refuses a cancel, captures everything else.
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;
  bool HasSelection() const override { return !selection_.empty(); }
  std::vector<ElementId> GetSelection() const override { return selection_; }
  void Reset() override;

  // Replaces the selection by the elements in `r`, widened to at least a fingertip of
  // `type` on each axis; only the topmost of them when `top_only`.
  void SelectInRect(input::InputType type, const rect& r, const Camera& camera, bool top_only);

  const Shape& shape() const { return shape_; }
  bool dragging() const { return dragging_; }

 private:
  std::shared_ptr<SceneGraph> scene_graph_;
  std::vector<ElementId> selection_;
  Shape shape_;
  ShapeDrawer shape_drawer_;
  glm::vec2 drag_start_{0, 0};
  bool dragging_ = false;
  TapDetector tap_detector_;
  bool select_top_on_tap_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_RECT_SELECTOR_H_
