/*
 * Turns a drag or tap into a tool event that describes the elements found. OnInput notes where the
 * gesture began, lets the selector update its band and selection, and on a pointer-up passes that
 * selection to SendQueryResult, which looks each id up in the scene graph and gives the finished
 * event to the engine listener.
 */
#include "engine/realtime/query_tool.h"

#include <string>

#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect_proto.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "proto/vengine.pb.h"

namespace corvane {

namespace {

// The selector multiplies the alpha by 0.3 for the fill, so the fill has alpha 0.06 and the border
// 0.2.
const glm::vec4 kQueryColor(0.259f, 0.259f, 0.259f, 0.2f);

void SetPoint(proto::Point* point, glm::vec2 p) {
  point->set_x(p.x);
  point->set_y(p.y);
}

}  // namespace

QueryTool::QueryTool(const service::Registry& registry)
    : Tool(0),
      selector_(registry, kQueryColor, false),
      engine_listener_(registry.Get<IEngineListener>()),
      scene_graph_(registry.Get<SceneGraph>()) {
  CV_EXPECT_NOT_NULL(engine_listener_.get());
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  RegisterInputHandler(registry.Get<input::InputDispatch>());
}

QueryTool::~QueryTool() { SLOG(kLogTasks, "QueryTool dtor"); }

void QueryTool::Draw(const Camera& camera, double time) { selector_.Draw(camera, time); }

void QueryTool::Enable(bool on) {
  Tool::Enable(on);
  selector_.Reset();
}

input::CaptureResult QueryTool::OnInput(const InputData& data, const Camera& camera) {
  // A further finger that is neither primary nor the only one down leaves the start point alone.
  if (data.Get(input::TDown) && (data.Get(input::Primary) || data.pointers_down == 1)) {
    query_start_ = data.world_pos;
  }
  // Has to run before the selection is read, since the selector fills it on the very sample that
  // ends the gesture.
  const input::CaptureResult result = selector_.OnInput(data, camera);
  // Sent even when nothing was selected: after a cancelled up the selector has just been reset, so
  // the event carries both points and no items.
  if (data.Get(input::TUp)) {
    SendQueryResult(selector_.GetSelection(), query_start_, data.world_pos, camera);
  }
  return result;
}

void QueryTool::SendQueryResult(const std::vector<ElementId>& ids, glm::vec2 start,
                                glm::vec2 end, const Camera& camera) {
  proto::ToolEvent event;
  proto::ElementQueryData* data = event.mutable_element_query_data();
  for (ElementId id : ids) {
    // The scene may have changed since the selection was made.
    if (!scene_graph_->IsElementInScene(id)) continue;
    proto::ElementQueryItem* item = data->add_items();
    item->set_uuid(scene_graph_->GetElementMetadata(id).uuid);
    util::WriteToProto(item->mutable_bounds(), scene_graph_->GetBounds({id}));
    OptimizedMesh* mesh = nullptr;
    // An element without a textured mesh keeps its item; only the uri stays unset.
    if (scene_graph_->GetMesh(id, camera, &mesh) && mesh != nullptr && mesh->texture) {
      item->set_texture_uri(mesh->texture->uri);
    }
  }
  SetPoint(data->mutable_end_position(), end);
  SetPoint(data->mutable_start_position(), start);
  engine_listener_->ToolEventEmitted(event);
}

}  // namespace corvane
