/*
 * Sets up a scene graph without GL and makes the pointer samples that drive tools on it. Elements
 * added here register a rectangle with the index factory before they enter the graph. Samples come
 * from PointerSample, where the caller gives both positions, or from ToolScene::Sample, which
 * remembers the last one of each pointer. Both use the camera to turn world positions into screen
 * positions.
 */
#include "test_support/tool_scene.h"

#include <algorithm>

#include "test_support/scene_builders.h"

namespace corvane {
namespace testing {

// The graph takes the factory and element listener, the flags the engine listener and the dispatch
// the flags. Members are initialised in declaration order, so the class must declare them in this
// order.
ToolScene::ToolScene()
    : factory(std::make_shared<FakeSpatialIndexFactory>()),
      element_listener(std::make_shared<RecordingElementListener>()),
      engine_listener(std::make_shared<RecordingEngineListener>()),
      graph(std::make_shared<SceneGraph>(nullptr, element_listener, factory)),
      flags(std::make_shared<settings::Flags>(engine_listener)),
      dispatch(std::make_shared<input::InputDispatch>(flags)) {
  graph->AddListener(&recorder);
  camera.SetPpi(2.54f);
  camera.SetWorldWindow(rect(-500, -500, 500, 500));
}

// The graph is shared and may outlive the scene, so it must not keep a pointer to the `recorder`
// member.
ToolScene::~ToolScene() { graph->RemoveListener(&recorder); }

ElementId ToolScene::Add(const std::string& uuid, const rect& shape,
                         const ElementAttributes& attributes) {
  ElementId id;
  // A refused uuid gives a default id, with no shape set and nothing added.
  if (!graph->GetNextPolyId(uuid, &id)) return ElementId();
  factory->SetShape(id, shape);
  graph->AddStroke(MakeLine(id, {1.0f}, glm::mat4(1.0f), attributes), MakeSerialized(uuid, id),
                   ElementId());
  return id;
}

ElementId ToolScene::AddTextured(const std::string& uuid, const rect& shape,
                                 const std::string& texture_uri) {
  ElementId id;
  if (!graph->GetNextPolyId(uuid, &id)) return ElementId();
  factory->SetShape(id, shape);
  auto line = std::make_unique<ProcessedLine>(id);
  line->meshes.push_back(MakeTriangleMesh(glm::vec4(1, 1, 1, 1), Textured, texture_uri));
  line->maxCoveragePercentages.push_back(1.0f);
  graph->AddStroke(std::move(line), MakeSerialized(uuid, id), ElementId());
  return id;
}

InputData PointerSample(const Camera& camera, input::InputType type, uint32_t flags,
                        glm::vec2 world, glm::vec2 last, double time, double last_time) {
  InputData data;
  data.type = type;
  data.id = 1;
  data.flags = flags | input::Primary;
  data.pointers_down = (flags & input::InContact) ? 1 : 0;
  data.world_pos = world;
  data.last_world_pos = last;
  data.screen_pos =
      camera.ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
  data.last_screen_pos =
      camera.ConvertPoint(last, CoordType::kWorldPosition, CoordType::kScreenPosition);
  // Converted as a distance from the screen position; ToolScene::Sample copies the world position
  // instead.
  data.cm_pos =
      camera.ConvertPoint(data.screen_pos, CoordType::kScreenDistance, CoordType::kCentimeters);
  data.last_cm_pos = camera.ConvertPoint(data.last_screen_pos, CoordType::kScreenDistance,
                                         CoordType::kCentimeters);
  data.time = time;
  data.last_time = last_time;
  return data;
}

InputData ToolScene::Sample(uint32_t id, uint32_t flags, glm::vec2 pos, double time,
                            input::InputType type, bool primary, int32_t pointers_down) {
  InputData data;
  data.type = type;
  data.id = id;
  data.flags = flags;
  data.Set(input::Primary, primary);
  data.world_pos = pos;
  data.cm_pos = pos;
  data.screen_pos = camera.ConvertPoint(pos, CoordType::kWorldPosition,
                                        CoordType::kScreenPosition);
  data.time = time;
  // An up does not drop its pointer's entry, so the next down with the same id still gets the
  // position and time of that up as its last.
  auto it = std::find_if(last_.begin(), last_.end(),
                         [id](const InputData& d) { return d.id == id; });
  if (it == last_.end()) {
    data.last_world_pos = data.world_pos;
    data.last_cm_pos = data.cm_pos;
    data.last_screen_pos = data.screen_pos;
    data.last_time = data.time;
    last_.push_back(data);
  } else {
    data.last_world_pos = it->world_pos;
    data.last_cm_pos = it->cm_pos;
    data.last_screen_pos = it->screen_pos;
    data.last_time = it->time;
    *it = data;
  }
  // A negative count is derived from this sample alone, so with two pointers down the caller must
  // pass 2.
  if (pointers_down >= 0) {
    data.pointers_down = pointers_down;
  } else {
    data.pointers_down = data.Get(input::InContact) ? 1 : 0;
  }
  return data;
}

}  // namespace testing
}  // namespace corvane
