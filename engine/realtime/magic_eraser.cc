/*
 * Turns pointer samples into the removal of whole scene elements. OnInput filters the samples,
 * lets the tap detector tell a tap from a drag, asks the scene graph for hits, hides the erasable
 * ones and collects them in hidden_; the pointer going up removes that set. RestoreHidden is the
 * way back, reached from a cancel and from Enable. The stylus handler owns an eraser of its own
 * and switches it from the read-only flag.
 */
#include "engine/realtime/magic_eraser.h"

#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/realtime/hit_sizes.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/types/source_details.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

std::unique_ptr<MagicEraser> MagicEraser::Create(const service::Registry& registry) {
  return std::make_unique<MagicEraser>(registry.Get<input::InputDispatch>(),
                                       registry.Get<SceneGraph>(), false);
}

MagicEraser::MagicEraser(std::shared_ptr<input::InputDispatch> dispatch,
                         std::shared_ptr<SceneGraph> scene_graph, bool stylus_only)
    : Tool(stylus_only ? kStylusPriority : 0),
      scene_graph_(std::move(scene_graph)),
      stylus_only_(stylus_only) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  RegisterInputHandler(std::move(dispatch));
}

void MagicEraser::Draw(const Camera&, double) {}

void MagicEraser::Enable(bool on) {
  Tool::Enable(on);
  RestoreHidden();
}

void MagicEraser::RestoreHidden() {
  scene_graph_->SetElementVisibility(hidden_, kVisibilityAll);
  hidden_.clear();
}

input::CaptureResult MagicEraser::Decline() const {
  return stylus_only_ ? input::CaptureResult::kNone : input::CaptureResult::kRefuse;
}

input::CaptureResult MagicEraser::OnInput(const InputData& data, const Camera& camera) {
  if (data.Get(input::Cancel)) {
    RestoreHidden();
    return Decline();
  }
  // The cancel check comes first, so a cancel restores the hidden elements even if its sample
  // lacks the Eraser flag.
  if (stylus_only_ && !data.Get(input::Eraser)) return input::CaptureResult::kNone;
  if (!data.Get(input::Primary)) return Decline();

  const TapInfo tap = tap_detector_.OnInput(data);
  if (tap.IsPending()) return input::CaptureResult::kCapture;

  std::vector<ElementId> hits;
  if (tap.IsTap()) {
    const float size = camera.ConvertDistance(TouchRadiusCm(data.type), CoordType::kCentimeters,
                                              CoordType::kWorldDistance);
    // Only the topmost element is asked for. If it is not erasable the filter below drops it, and
    // nothing beneath it is tried.
    ElementId top;
    if (scene_graph_->TopElementInRegion(RegionQuery::Around(data.world_pos, size), &top)) {
      hits.push_back(top);
    }
  } else if (data.last_world_pos != data.world_pos) {
    // The query covers the whole segment since the previous sample, so a fast stroke does not jump
    // over elements lying between two samples.
    const float width = camera.ConvertDistance(StrokeRadiusCm(data.type),
                                               CoordType::kCentimeters, CoordType::kWorldDistance);
    scene_graph_->ElementsInRegion(
        RegionQuery::AlongSegment(data.last_world_pos, data.world_pos, width), &hits);
  }

  std::vector<ElementId> erasable;
  erasable.reserve(hits.size());
  for (ElementId id : hits) {
    if (scene_graph_->GetElementMetadata(id).attributes.erasable) erasable.push_back(id);
  }
  scene_graph_->SetElementVisibility(erasable, kVisibilityNone);
  // A set, because consecutive segments may report the same element again.
  hidden_.insert(erasable.begin(), erasable.end());

  if (data.Get(input::TUp)) {
    // The hits of the up sample itself were added just above, so they leave in the same batch.
    scene_graph_->RemoveElements(hidden_, SourceDetails::FromEngine());
    hidden_.clear();
  }
  return input::CaptureResult::kCapture;
}

MagicEraserStylusHandler::MagicEraserStylusHandler(std::shared_ptr<settings::Flags> flags,
                                                   std::shared_ptr<input::InputDispatch> dispatch,
                                                   std::shared_ptr<SceneGraph> scene_graph)
    : eraser_(std::move(dispatch), std::move(scene_graph), true) {
  CV_EXPECT_NOT_NULL(flags.get());
  flags->AddListener(this);
}

void MagicEraserStylusHandler::OnFlagChanged(settings::Flag flag, bool value) {
  if (flag != settings::Flag::kReadOnlyMode) return;
  // Flags notify on every assignment; a value the eraser already follows changes nothing.
  const bool on = !value;
  // Enable restores hidden elements in either direction, so calling it without a change of state
  // would undo a stroke in progress.
  if (eraser_.Enabled() == on) return;
  eraser_.Enable(on);
}

}  // namespace corvane
