// The line tool per input sample, as the page's pen drives it: every sample goes
// through LineTool::OnInput (modeller, extrusion through the brush's modifier, the split
// into the segments mesh every `split_points` points, the prediction rebuilt from the
// live line's back), and one frame per sample draws the tool (segments mesh, both live
// meshes rebuilt and uploaded, the brush outline) on a real GL context. Measured for
// 1,000- and 4,000-sample strokes and each tip: the cost per sample must not grow with
// the stroke's length. The hand-over at pen-up is measured too; the conversion of the
// stroke on the worker is not (it runs between iterations).

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/camera/camera.h"
#include "engine/input/input_data.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/line_tool_definitions.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/spiral_pen_stroke.h"

namespace corvane {
namespace {

constexpr int kScreen = 512;

// Args: stroke length, tip type (1..3).
void BM_LineToolPerSample(benchmark::State& state) {
  testing::ScopedGlContext context(kScreen, kScreen);
  if (!context.IsValid()) {
    state.SkipWithError("no GL context");
    return;
  }
  auto platform = std::make_shared<testing::FakePlatform>();
  auto gl = testing::MakeGlResources(platform);
  auto engine_listener = std::make_shared<testing::RecordingEngineListener>();
  auto frame_state = std::make_shared<FrameState>(platform, engine_listener);
  auto graph = std::make_shared<SceneGraph>(
      gl, std::make_shared<testing::RecordingElementListener>(),
      std::make_shared<testing::FakeSpatialIndexFactory>());
  auto runner = std::make_shared<testing::ManualTaskRunner>();
  auto flags = std::make_shared<settings::Flags>(engine_listener);
  testing::LineToolServices services;
  services.gl = gl;
  services.graph = graph;
  services.frame_state = frame_state;
  services.flags = flags;
  services.sink = std::make_shared<LineToolDataSink>(graph, gl, frame_state, runner);
  auto defs = testing::LineToolDefinitions(services);
  {
    service::Registry registry(std::move(defs));
    LineTool tool(registry);
    BrushParams brush;
    brush.tip_type = static_cast<int32_t>(state.range(1));
    brush.aspect = brush.tip_type == 3 ? 4.0f : 1.0f;
    brush.size = 6.0f;
    tool.SetBrushParams(brush);
    tool.SetColor(glm::vec4(0.2f, 0.3f, 0.9f, 1));

    const int n = static_cast<int>(state.range(0));
    const Camera camera = testing::PixelCamera(kScreen, kScreen);
    const std::vector<InputData> stroke = testing::SpiralPenStroke(camera, n, kScreen);
    int64_t refused = 0;
    for (auto _ : state) {
      for (int i = 0; i < n; ++i) {
        if (tool.OnInput(stroke[i], camera) == input::CaptureResult::kRefuse) ++refused;
        if (i == 0) tool.Update(camera, stroke[i].time);
        tool.Draw(camera, stroke[i].time);
      }
      gl->graphics_manager->Finish();
      // Between strokes: the element lands and leaves again.
      state.PauseTiming();
      runner->RunAll();
      graph->Update(camera);
      graph->RemoveAllElements(SourceDetails::EngineInternal());
      state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations() * n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Samples refused after the stroke met the index limit (then the rest is cheap).
    state.counters["refused"] = static_cast<double>(refused) / state.iterations();
  }
}

BENCHMARK(BM_LineToolPerSample)
    ->ArgNames({"samples", "tip"})
    ->ArgsProduct({{1000, 4000}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
