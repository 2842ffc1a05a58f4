#include "engine/realtime/line_tool_data_sink.h"

#include <string>
#include <utility>

#include "engine/processing/runner/task_runner.h"
#include "engine/processing/scene_element_adder.h"
#include "engine/rendering/renderers/mesh_scene_drawable.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/types/source_details.h"

namespace corvane {

LineToolDataSink::LineToolDataSink(std::shared_ptr<SceneGraph> scene_graph,
                                   std::shared_ptr<GLResourceManager> gl_resources,
                                   std::shared_ptr<FrameState> frame_state,
                                   std::shared_ptr<ITaskRunner> task_runner)
    : scene_graph_(std::move(scene_graph)),
      gl_resources_(std::move(gl_resources)),
      frame_state_(std::move(frame_state)),
      task_runner_(std::move(task_runner)) {}

LineToolDataSink::~LineToolDataSink() = default;

void LineToolDataSink::Accept(const std::vector<FatLine>& lines,
                              std::unique_ptr<InputPoints> points, std::unique_ptr<Mesh> mesh,
                              ShaderType shader_type, LineConversionFlags flags) {
  const glm::mat4 object_matrix = mesh->object_matrix;
  const std::string uuid = scene_graph_->GetUUIDGenerator()->GenerateUUID();
  std::unique_ptr<IElementConverter> converter = std::make_unique<LineConverter>(
      lines, object_matrix, std::move(points), shader_type, flags);
  auto adder = std::make_shared<SceneElementAdder>(std::move(converter), scene_graph_,
                                                   SourceDetails::FromEngine(), uuid,
                                                   SceneGraph::kInvalidId);
  // The adder's id, not the uuid's mapping: when the id could not be reserved the uuid
  // may belong to another element, which the placeholder must not stand in for.
  const ElementId id = adder->element_id();
  if (id != SceneGraph::kInvalidId) {
    // Keeps the stroke drawn until its element is in the scene. Without an id no element
    // ever arrives, and the placeholder would stay forever.
    MeshSceneDrawable::Create(id, *mesh, scene_graph_, gl_resources_, frame_state_);
  }
  task_runner_->PushTask(std::move(adder));
}

}  // namespace corvane
