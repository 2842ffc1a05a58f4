/*
 * Joins a selector and a manipulation tool into one push gesture and reports it to the engine
 * listener. While nothing is held, samples go to the selector; once it has a pick, the
 * manipulation tool is enabled and gets that same down and the samples after it. Each frame end
 * reports the pointers in contact, and when manipulation stops, Reset commits the move, sends an
 * update without points and forgets the element. The order inside Reset matters, because reports
 * are sent only while the tool is enabled and the selector still has its pick.
 */
#include "engine/realtime/pusher_tool.h"

#include <utility>
#include <vector>

#include "engine/geometry/primitives/rect_proto.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/realtime/element_manipulation_tool_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"

namespace corvane {
namespace tools {

namespace {

// Reads the element's attribute flags; an element the scene does not know has neither
// pushable flag and is rejected.
Selector::Filter DefaultFilter(std::shared_ptr<SceneGraph> graph) {
  return [graph](const ElementId& id) {
    return graph->GetElementMetadata(id).attributes.pushable_a;
  };
}

Selector::Filter ParamsFilter(std::shared_ptr<SceneGraph> graph,
                              const proto::PusherToolParams& params) {
  // The parameters are captured by value, so the filter does not depend on the caller's message
  // staying alive or unchanged.
  return [graph, params](const ElementId& id) {
    const ElementAttributes attributes = graph->GetElementMetadata(id).attributes;
    return (params.include_pushable_a() && attributes.pushable_a) ||
           (params.include_pushable_b() && attributes.pushable_b);
  };
}

}  // namespace

// Members are initialised in the order the header declares them: selector_ is built from
// scene_graph_, which must already be set.
PusherTool::PusherTool(const service::Registry& registry)
    : Tool(kInputPriority),
      scene_graph_(registry.Get<SceneGraph>()),
      engine_listener_(registry.Get<IEngineListener>()),
      selector_(scene_graph_),
      manipulation_tool_(
          registry, false, [this] { Reset(); },
          [this](const Camera& camera) {
            // The query has to go out before Reset, which clears the selection that the query
            // reads.
            SendElementQuery(camera);
            Reset();
          },
          std::make_unique<SingleElementManipulationToolRenderer>(registry)) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  CV_EXPECT_NOT_NULL(engine_listener_.get());
  selector_.filter_ = DefaultFilter(scene_graph_);
  // The selector has just picked the element under the pointer.
  manipulation_tool_.set_start_inside_check(false);
  RegisterInputHandler(registry.Get<input::InputDispatch>());
  std::shared_ptr<FrameState> frame_state = registry.Get<FrameState>();
  CV_EXPECT_NOT_NULL(frame_state.get());
  frame_state->AddListener(this);
}

PusherTool::~PusherTool() = default;

void PusherTool::Draw(const Camera& camera, double time) {
  (void)camera;
  (void)time;
}

void PusherTool::DrawOverlay(const Camera& camera, double time) {
  manipulation_tool_.Draw(camera, time);
}

void PusherTool::Update(const Camera& camera, double time) {
  manipulation_tool_.Update(camera, time);
}

void PusherTool::Enable(bool on) {
  // Must precede the base call: once the tool is disabled, SendPositionUpdate returns early and
  // the final report would be lost.
  Reset();
  Tool::Enable(on);
}

input::CaptureResult PusherTool::OnInput(const InputData& data, const Camera& camera) {
  input::CaptureResult result = input::CaptureResult::kNone;
  // While an element is held the selector sees no samples, so further downs cannot replace the
  // pick.
  if (!manipulation_tool_.Enabled()) {
    result = selector_.OnInput(data, camera);
    if (selector_.HasSelection()) {
      manipulation_tool_.Enable(true);
      manipulation_tool_.SetElements(camera, selector_.GetSelection());
    }
  }
  // Also the down that has just picked the element.
  if (manipulation_tool_.Enabled()) {
    if (data.Get(input::InContact)) {
      pointer_positions_[data.id] = data.screen_pos;
    } else {
      pointer_positions_.erase(data.id);
    }
    // Replaces the selector's answer, so the down that picks an element returns what the
    // manipulation tool decides.
    result = manipulation_tool_.OnInput(data, camera);
    // If a callback has already reset the tool during the call above, this second Reset finds no
    // selection and sends nothing more.
    if (!manipulation_tool_.manipulating()) Reset();
  }
  return result;
}

void PusherTool::OnFrameEnd() { SendPositionUpdate(); }

void PusherTool::SetPusherToolParams(const proto::PusherToolParams& params) {
  selector_.filter_ = ParamsFilter(scene_graph_, params);
}

void PusherTool::Reset() {
  // Commits a move in progress.
  manipulation_tool_.Enable(false);
  // Emptied before the report, so that the last update of a push carries no points.
  pointer_positions_.clear();
  // The final report, while the tool is enabled and still holds the element.
  SendPositionUpdate();
  selector_.Reset();
}

void PusherTool::SendPositionUpdate() {
  if (!Enabled() || !selector_.HasSelection()) return;
  const ElementId id = selector_.GetSelection().front();
  // An element that has just left the scene ends the push without a report naming it.
  if (!scene_graph_->IsElementInScene(id)) return;
  proto::ToolEvent event;
  proto::PusherPositionUpdate* update = event.mutable_pusher_position_update();
  update->set_uuid(scene_graph_->ElementIdToUuid(id));
  // The map is unordered, so the order of the points says nothing about which pointer is which.
  for (const auto& entry : pointer_positions_) {
    proto::Point* point = update->add_positions();
    point->set_x(entry.second.x);
    point->set_y(entry.second.y);
  }
  engine_listener_->ToolEventEmitted(event);
}

void PusherTool::SendElementQuery(const Camera& camera) {
  if (!selector_.HasSelection()) return;
  const ElementId id = selector_.GetSelection().front();
  proto::ToolEvent event;
  proto::ElementQueryItem* item = event.mutable_element_query_data()->add_items();
  item->set_uuid(scene_graph_->ElementIdToUuid(id));
  OptimizedMesh* mesh = nullptr;
  // Without a mesh or a texture the URI is left unset, while the uuid and bounds are still
  // reported.
  if (scene_graph_->GetMesh(id, camera, &mesh) && mesh != nullptr && mesh->texture) {
    item->set_texture_uri(mesh->texture->uri);
  }
  util::WriteToProto(item->mutable_bounds(), scene_graph_->GetBounds(std::vector<ElementId>{id}));
  engine_listener_->ToolEventEmitted(event);
}

}  // namespace tools
}  // namespace corvane
