#ifndef CORVANE_TEST_SUPPORT_TOOL_SCENE_H_
#define CORVANE_TEST_SUPPORT_TOOL_SCENE_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_data.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/settings/flags.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace testing {

// Records removals and visibility changes of a scene graph.
class RemovalRecorder : public SceneGraphListener {
 public:
  void OnElementAdded(SceneGraph*, ElementId) override {}
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>& removed) override {
    removals.push_back(removed);
  }
  void OnElementsMutated(SceneGraph*, const std::vector<ElementMutationInfo>& m) override {
    mutation_batches.push_back(m);
  }
  std::vector<std::vector<ElementId>> removals;
  std::vector<std::vector<ElementMutationInfo>> mutation_batches;
};

// One pointer's sample (id 1, primary) at `world` after one at `last`, both world
// positions, with the screen and centimetre positions that `camera` gives them.
InputData PointerSample(const Camera& camera, input::InputType type, uint32_t flags,
                        glm::vec2 world, glm::vec2 last, double time, double last_time);

// What the editing tools work on: a GL-free scene graph whose elements are rectangles
// (through the fake index factory), the flags, an input dispatch and a camera on which one
// world unit is one centimetre (a 1000 x 1000 pixel screen at 2.54 pixels per inch).
class ToolScene {
 public:
  ToolScene();
  ~ToolScene();

  // Adds an element whose hit-test shape is `shape` (world units), on top.
  ElementId Add(const std::string& uuid, const rect& shape,
                const ElementAttributes& attributes = ElementAttributes());
  // The same with a textured mesh showing `texture_uri`.
  ElementId AddTextured(const std::string& uuid, const rect& shape,
                        const std::string& texture_uri);
  ElementVisibility VisibilityOf(ElementId id) const {
    return graph->GetElementMetadata(id).visibility;
  }

  // A sample of pointer `id` at world (and centimetre) position `pos` and `time`, with the
  // previous position and time of the same pointer's last sample made here (or its own
  // when it is the first). Primary is set unless `primary` is false.
  InputData Sample(uint32_t id, uint32_t flags, glm::vec2 pos, double time,
                   input::InputType type = input::InputType::Pen, bool primary = true,
                   int32_t pointers_down = -1);

  std::shared_ptr<FakeSpatialIndexFactory> factory;
  std::shared_ptr<RecordingElementListener> element_listener;
  std::shared_ptr<RecordingEngineListener> engine_listener;
  std::shared_ptr<SceneGraph> graph;
  std::shared_ptr<settings::Flags> flags;
  std::shared_ptr<input::InputDispatch> dispatch;
  RemovalRecorder recorder;
  Camera camera;

 private:
  std::vector<InputData> last_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_TOOL_SCENE_H_
