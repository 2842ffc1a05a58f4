// Moving a selection of 1,000 strokes with the element manipulation tool on the machine's
// GL (Mesa llvmpipe through EGL): the cost of making the selection (the selection picture
// drawn off-screen at once), and the cost of one frame of the drag (one pointer sample,
// the renderer's update with its frame and veil rebuilds, and the draw of veil, frames
// and the picture as one textured quad).

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/realtime/element_manipulation_tool.h"
#include "engine/realtime/element_manipulation_tool_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/time/wall_clock.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

constexpr int kStrokes = 1000;
constexpr int kSize = 512;

struct Setup {
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<testing::RecordingEngineListener> listener =
      std::make_shared<testing::RecordingEngineListener>();
  std::shared_ptr<GLResourceManager> gl;
  std::shared_ptr<FrameState> frame_state;
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory;
  std::shared_ptr<SceneGraph> graph;
  std::unique_ptr<service::Registry> registry;
  std::vector<ElementId> ids;

  Setup() {
    gl = testing::MakeGlResources(platform);
    frame_state = std::make_shared<FrameState>(platform, listener);
    factory = std::make_shared<testing::FakeSpatialIndexFactory>();
    graph = std::make_shared<SceneGraph>(gl, std::make_shared<testing::RecordingElementListener>(),
                                         factory);
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int s = 0; s < kStrokes; ++s) {
      ElementId id;
      graph->GetNextPolyId("s" + std::to_string(s), &id);
      const float x = 100 + next() * 250, y = 100 + next() * 250;
      const rect r(x, y, x + 5 + next() * 20, y + 2 + next() * 6);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(testing::RectMesh(r, glm::vec4(0.2f, 0.3f, 0.8f, 1)), VertexColored, 1.0f);
      factory->SetShape(id, r.Transform(glm::inverse(line->transform)));
      graph->AddStroke(std::move(line), testing::MakeSerialized("s" + std::to_string(s), id),
                       ElementId());
      ids.push_back(id);
    }
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(graph);
    definitions->Provide<FrameState>(frame_state);
    definitions->Provide<GLResourceManager>(gl);
    definitions->Provide<WallClockInterface>(std::make_shared<WallClock>());
    definitions->Provide<settings::Flags>(std::make_shared<settings::Flags>(listener));
    definitions->Provide<SceneGraphRenderer>(std::make_shared<DirectRenderer>(graph, frame_state, gl));
    registry = std::make_unique<service::Registry>(std::move(definitions));
  }
};

InputData Sample(const Camera& camera, uint32_t flags, glm::vec2 world, double time) {
  InputData data;
  data.type = input::InputType::Touch;
  data.id = 1;
  data.flags = flags | input::Primary;
  data.pointers_down = (flags & input::InContact) ? 1 : 0;
  data.world_pos = world;
  data.screen_pos =
      camera.ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
  data.cm_pos =
      camera.ConvertPoint(data.screen_pos, CoordType::kScreenDistance, CoordType::kCentimeters);
  data.time = time;
  return data;
}

void BM_SelectThousandStrokes(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Setup setup;
  const Camera camera = testing::PixelCamera(kSize, kSize);
  tools::ElementManipulationTool tool(
      *setup.registry, false, nullptr, nullptr,
      std::make_unique<tools::ElementManipulationToolRenderer>(*setup.registry));
  orel::gfx::GraphicsManager* gm = setup.gl->graphics_manager.Get();
  for (auto _ : state) {
    tool.Enable(true);
    tool.SetElements(camera, setup.ids);
    gm->Finish();
  }
}

void BM_DragFrameThousandStrokes(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Setup setup;
  const Camera camera = testing::PixelCamera(kSize, kSize);
  tools::ElementManipulationTool tool(
      *setup.registry, false, nullptr, nullptr,
      std::make_unique<tools::ElementManipulationToolRenderer>(*setup.registry));
  tool.Enable(true);
  tool.SetElements(camera, setup.ids);
  orel::gfx::GraphicsManager* gm = setup.gl->graphics_manager.Get();
  glm::vec2 pos(200, 200);
  double time = 0;
  tool.OnInput(Sample(camera, input::InContact | input::TDown, pos, time), camera);
  for (auto _ : state) {
    time += 1.0 / 60;
    pos += glm::vec2(((static_cast<int>(time * 60) / 100) % 2) ? -2.0f : 2.0f, 1.0f);
    tool.OnInput(Sample(camera, input::InContact, pos, time), camera);
    tool.Update(camera, time);
    gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm->Viewport(0, 0, kSize, kSize);
    gm->Clear(GL_COLOR_BUFFER_BIT);
    tool.Draw(camera, time);
    gm->Finish();
  }
  state.counters["manipulating"] = tool.manipulating() ? 1 : 0;
}

BENCHMARK(BM_SelectThousandStrokes)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DragFrameThousandStrokes)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
