// The root controller's scene requests: element additions, removals and transforms
// on behalf of the document, image rectangles, image export, sequence points and
// deselection on behalf of the page.

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/processing/scene_element_adder.h"
#include "engine/realtime/edit_tool.h"
#include "engine/realtime/tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/baseGL/rect_mesh.h"
#include "engine/rendering/export/image_exporter.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/root_controller.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

// Copies the caller's message into a shared bundle, because the queued task may still need it
// after the caller's reference has gone. Callers that already hold a shared bundle skip this copy
// by using the overload below.
void RootController::AddElementBelow(const proto::ElementBundle& unsafe_bundle,
                                     const SourceDetails& source, const std::string& below_uuid) {
  AddElementBelow(std::make_shared<const proto::ElementBundle>(unsafe_bundle), source, below_uuid);
}

// Resolves the neighbour at once but leaves the conversion and insertion to a queued task, so the
// element is not in the scene when this returns. The bundle must carry a uuid.
void RootController::AddElementBelow(std::shared_ptr<const proto::ElementBundle> unsafe_bundle,
                                     const SourceDetails& source, const std::string& below_uuid) {
  CV_EXPECT(unsafe_bundle->has_uuid());
  ElementId below_id;
  // An empty below_uuid leaves the default id, which means no neighbour, and the element goes on
  // top.
  if (!below_uuid.empty()) below_id = scene_graph_->UuidToElementId(below_uuid);
  SLOG(kLogInfo, "RootController request to add uuid %s, belowUUID: %s",
       unsafe_bundle->uuid().c_str(), below_uuid.c_str());
  // The reference must be taken before the move on the next line, which empties the pointer. The
  // message itself stays put under its new owner, so bundle.uuid() can still be read for the
  // adder.
  const proto::ElementBundle& bundle = *unsafe_bundle;
  auto converter = std::make_unique<BundleProtoConverter>(std::move(unsafe_bundle));
  auto adder = std::make_shared<SceneElementAdder>(std::move(converter), scene_graph_, source,
                                                   bundle.uuid(), below_id);
  task_runner_->PushTask(adder);
}

// An unknown uuid is not filtered out here: its id goes to the scene graph like any other. An
// element whose addition is still queued can be removed too, since its id is already reserved.
void RootController::RemoveElement(const std::string& uuid, const SourceDetails& source) {
  const ElementId id = scene_graph_->UuidToElementId(uuid);
  scene_graph_->RemoveElements(id, source);
}

void RootController::RemoveElements(const std::vector<std::string>& uuids,
                                    const SourceDetails& source) {
  if (uuids.empty()) return;
  // If a callback is flagged for this source, the list is split into single removals, so three
  // uuids make three calls to the scene graph. Otherwise they go as one batch.
  if (scene_graph_->GetElementNotifier()->GetCallbackFlags(source).any) {
    for (const std::string& uuid : uuids) RemoveElement(uuid, source);
    return;
  }
  std::vector<ElementId> ids;
  ids.reserve(uuids.size());
  for (const std::string& uuid : uuids) {
    const ElementId id = scene_graph_->UuidToElementId(uuid);
    // Unknown uuids are dropped from the batch, so one known and one unknown uuid give a list of
    // one id.
    if (id != SceneGraph::kInvalidId) ids.push_back(id);
  }
  // Even with no uuid known the request reaches the scene's listeners, as a removal of
  // one unknown uuid does.
  scene_graph_->RemoveElements(ids, source);
}

std::string RootController::AddImageRect(rect bounds, const std::string& uri,
                                         ElementAttributes attributes, float rotation) {
  Mesh mesh;
  MakeTexturedRectMesh(&mesh, bounds, bounds, uri);
  const glm::vec3 center((bounds.Left() + bounds.Right()) / 2, (bounds.Bottom() + bounds.Top()) / 2,
                         0);
  // The product works from right to left: move the centre to the origin, rotate about z by an
  // angle in radians, move back. With sides 10 to 50 and 10 to 30 the centre is (30, 20), and a
  // quarter turn takes the corner (50, 30) to (20, 40).
  glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
  m = glm::rotate(m, rotation, glm::vec3(0, 0, 1));
  m = glm::translate(m, -center);
  mesh.object_matrix = m;
  auto converter = std::make_unique<MeshConverter>(Textured, mesh, attributes);
  const SourceDetails source = SourceDetails::FromEngine();
  // The uuid is generated here and not in the task, so the caller has it before the element
  // arrives.
  const std::string uuid = scene_graph_->GetUUIDGenerator()->GenerateUUID();
  auto adder = std::make_shared<SceneElementAdder>(std::move(converter), scene_graph_, source, uuid,
                                                   ElementId());
  task_runner_->PushTask(adder);
  return uuid;
}

void RootController::SetTransforms(const std::vector<std::string>& uuids,
                                   const std::vector<glm::mat4>& transforms,
                                   const SourceDetails& source) {
  // Transforms belong to uuids by position, so lists of unequal length are refused whole and
  // nothing is moved.
  if (uuids.size() != transforms.size()) {
    SLOG(kLogError, "SetTransforms expected equal sizes. Actual: %s, %s",
         StringPrintf("%u", static_cast<unsigned>(uuids.size())).c_str(),
         StringPrintf("%u", static_cast<unsigned>(transforms.size())).c_str());
    return;
  }
  std::vector<ElementId> ids;
  ids.reserve(uuids.size());
  // Unknown uuids keep their place in the list, unlike in RemoveElements, because dropping one
  // would shift each later element onto the wrong transform.
  for (const std::string& uuid : uuids) ids.push_back(scene_graph_->UuidToElementId(uuid));
  scene_graph_->TransformElements(ids, transforms, source);
}

void RootController::PlaceAsStored(const std::vector<std::string>& uuids,
                                   const std::vector<StoredTransform>& transforms,
                                   const SourceDetails& source) {
  std::vector<ElementId> ids;
  ids.reserve(uuids.size());
  // Each id stays at its uuid's index, so it still lines up with its stored transform.
  for (const std::string& uuid : uuids) ids.push_back(scene_graph_->UuidToElementId(uuid));
  scene_graph_->PlaceAsStored(ids, transforms, source);
}

bool RootController::ExportImage(uint32_t max_dimension, bool draw_background, ExportedImage* out) {
  // Page bounds take precedence over the extent of the scene. If the chosen rectangle has no area,
  // as with an empty scene, the camera's window is exported instead.
  rect bounds =
      page_bounds_->HasBounds() ? page_bounds_->DisplayBounds() : scene_graph_->GetSceneBounds();
  if (bounds.Area() == 0) bounds = camera_->WorldWindow();
  return ImageExporter::Render(max_dimension, bounds, gl_resources_, page_bounds_, clock_,
                               scene_graph_.get(), frame_state_->GetFrameTime(), draw_background,
                               out);
}

// The point goes through the same task queue as the additions, so it is reported after the
// elements requested before it.
void RootController::AddSequencePoint(int32_t id) {
  task_runner_->PushTask(std::make_shared<SequencePointTask>(id, frame_state_));
}

void RootController::Deselect() {
  tools::EditTool* edit_tool = nullptr;
  // Does nothing when the controller yields no edit tool.
  if (tool_controller_->GetTool<tools::EditTool>(ToolType::Edit, &edit_tool) &&
      edit_tool != nullptr) {
    edit_tool->Deselect();
  }
}

}  // namespace corvane
