/*
 * Turns pointer downs into at most one picked element by querying the scene graph, either around a
 * lone finger or along the segment between two. A lone down that finds nothing leaves its position
 * and id behind, and a later second down needs that point as the start of its band. A cancel or a
 * query that finds nothing drops the selection, while moves and lifts leave it as it is.
 */
#include "engine/realtime/pusher_selector.h"

#include <utility>

#include "engine/camera/camera.h"
#include "engine/realtime/hit_sizes.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

PusherSelector::PusherSelector(std::shared_ptr<SceneGraph> scene_graph)
    : scene_graph_(std::move(scene_graph)) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
}

void PusherSelector::Draw(const Camera&, double) {}

std::vector<ElementId> PusherSelector::GetSelection() const {
  if (!HasSelection()) return {};
  return {selected_};
}

void PusherSelector::Reset() {
  has_selection_ = false;
  selected_ = ElementId();
  first_down_pos_ = glm::vec2(0, 0);
  first_down_known_ = false;
  first_down_id_ = 0;
}

input::CaptureResult PusherSelector::OnInput(const InputData& data, const Camera& camera) {
  if (data.Get(input::Cancel)) {
    Reset();
    return input::CaptureResult::kRefuse;
  }
  // The finger whose position the band starts from has left.
  if (data.Get(input::TUp) && first_down_known_ && data.id == first_down_id_) {
    first_down_known_ = false;
  }
  // Moves and lifts stop here, and so does a third pointer, so the current pick survives them even
  // though the answer is kNone.
  if (!data.Get(input::TDown) || data.pointers_down > 2) return input::CaptureResult::kNone;

  const bool single = data.pointers_down == 1;
  RegionQuery query;
  if (single) {
    const float size = camera.ConvertDistance(TouchRadiusCm(data.type), CoordType::kCentimeters,
                                              CoordType::kWorldDistance);
    query = RegionQuery::Around(data.world_pos, size);
  } else {
    // Without the first finger's position the band would start at an unrelated point.
    if (!first_down_known_) {
      return has_selection_ ? input::CaptureResult::kCapture : input::CaptureResult::kNone;
    }
    const float width = camera.ConvertDistance(StrokeRadiusCm(data.type),
                                               CoordType::kCentimeters, CoordType::kWorldDistance);
    query = RegionQuery::AlongSegment(first_down_pos_, data.world_pos, width);
  }
  query.filter = filter_;

  ElementId found;
  if (scene_graph_->TopElementInRegion(query, &found)) {
    selected_ = found;
    has_selection_ = true;
    // A second finger then takes the early return above and keeps this pick, instead of replacing
    // it with whatever a band would find.
    if (single) first_down_known_ = false;
  } else {
    // Reset also forgets the first finger, so it has to run before the position is stored below.
    // After a band that finds nothing, no band is queried again until another lone down misses.
    Reset();
    if (single) {
      first_down_pos_ = data.world_pos;
      first_down_known_ = true;
      first_down_id_ = data.id;
    }
  }
  return has_selection_ ? input::CaptureResult::kCapture : input::CaptureResult::kNone;
}

}  // namespace corvane
