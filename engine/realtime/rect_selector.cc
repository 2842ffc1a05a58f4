/*
 * Turns pointer samples into a visible band and, when the gesture ends, into a list of element
 * ids. OnInput deals with a cancel first, then updates the band, then asks the tap detector about
 * the sample; the last pointer going up or a tap leads to SelectInRect, which clears the drag
 * state and queries the scene.
 */
#include "engine/realtime/rect_selector.h"

#include "engine/camera/camera.h"
#include "engine/realtime/hit_sizes.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

RectSelector::RectSelector(const service::Registry& registry, const glm::vec4& color,
                           bool select_top_on_tap)
    : scene_graph_(registry.Get<SceneGraph>()),
      shape_(kRectangle),
      shape_drawer_(registry),
      select_top_on_tap_(select_top_on_tap) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  shape_.SetFillColor(glm::vec4(color.r, color.g, color.b, color.a * 0.3f));
  shape_.SetBorderColor(color);
}

void RectSelector::Draw(const Camera& camera, double time) {
  shape_drawer_.Draw(camera, shape_, time);
}

void RectSelector::Reset() {
  selection_.clear();
  shape_.SetVisible(false);
  dragging_ = false;
}

input::CaptureResult RectSelector::OnInput(const InputData& data, const Camera& camera) {
  if (data.Get(input::Cancel)) {
    Reset();
    return input::CaptureResult::kRefuse;
  }
  if (data.Get(input::InContact) && (data.Get(input::Primary) || data.pointers_down == 1)) {
    // The drag begins with the first accepted contact sample, whether or not that sample is
    // flagged as a down.
    if (!dragging_) {
      drag_start_ = data.world_pos;
      selection_.clear();
      shape_.SetVisible(true);
      dragging_ = true;
    }
    // Converted anew for each sample, so the border follows the camera's current scale.
    const glm::vec2 border =
        camera.ConvertPoint(glm::vec2(1, 1), CoordType::kDp, CoordType::kWorldDistance);
    rect band(drag_start_, data.world_pos);
    shape_.SetRectAndBorder(band, border, true);
  }
  const TapInfo tap = tap_detector_.OnInput(data);
  const bool top = select_top_on_tap_ && tap.IsTap();
  // Without a drag, having no pointer down selects nothing, so a hovering pointer is harmless. A
  // tap counts even while other pointers are still down.
  if ((dragging_ && data.pointers_down == 0) || tap.IsTap()) {
    SelectInRect(data.type, rect(drag_start_, data.world_pos), camera, top);
  }
  return input::CaptureResult::kCapture;
}

void RectSelector::SelectInRect(input::InputType type, const rect& r, const Camera& camera,
                                bool top_only) {
  // Ends the drag and empties the old ids; otherwise the topmost hit would be appended to them.
  Reset();
  // A still tap gives a rectangle without extent, so the query needs this minimum. With a size of
  // 0.3, a tap at (3.1, 3.1) covers 2.95 to 3.25 and reaches a corner at (3, 3).
  const float size = camera.ConvertDistance(TouchRadiusCm(type), CoordType::kCentimeters,
                                            CoordType::kWorldDistance);
  RegionQuery query = RegionQuery::CenteredOn(r, size);
  query.filter = filter_;
  if (top_only) {
    ElementId top;
    if (scene_graph_->TopElementInRegion(query, &top)) selection_.push_back(top);
  } else {
    scene_graph_->ElementsInRegion(query, &selection_);
  }
}

}  // namespace corvane
