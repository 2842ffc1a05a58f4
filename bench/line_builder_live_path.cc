// The live path of a pen stroke per input sample, as the line tool runs it: the input
// modeller (smoothing, tip model, prediction), the main builder's extrusion through the
// brush's line modifier, the split into the segments mesh every `split_points` points
// (uploading only the added vertices), the prediction builder restarted from the main
// line's back with the modeller's predicted tail, and one frame per sample: both live
// meshes rebuilt (tessellation; refinement and colour passes where the settings ask)
// and uploaded, then all three meshes drawn on a real GL context. Measured for 1,000-
// and 4,000-sample strokes and each tip (and the airbrush, split every 5 points): the
// cost per sample must not grow with the stroke's length. As in the line tool, the
// stroke's segments mesh is capped at 27000 indices (here: started afresh).

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/brushes/airbrush_modifier.h"
#include "engine/brushes/line_modifier.h"
#include "engine/camera/camera.h"
#include "engine/input/input_data.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_builder.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/spiral_pen_stroke.h"

namespace corvane {
namespace {

constexpr int kScreen = 512;

std::unique_ptr<LineModifier> MakeModifier(bool airbrush) {
  if (airbrush) return std::make_unique<AirbrushModifier>(glm::vec4(0.2f, 0.3f, 0.9f, 1));
  return std::make_unique<LineModifier>(LineMeshSettings(), glm::vec4(0.2f, 0.3f, 0.9f, 1));
}

// Args: stroke length, tip type (1..3), airbrush (0/1), draw the segments mesh every
// frame (0/1). The segments draw grows with the stroke up to the 27000-index cap (on
// the software rasteriser it dominates), so it is measured separately.
void BM_LivePathPerSample(benchmark::State& state) {
  testing::ScopedGlContext context(kScreen, kScreen);
  if (!context.IsValid()) {
    state.SkipWithError("no GL context");
    return;
  }
  auto gl = testing::MakeGlResources();
  MeshRenderer renderer(gl);
  const int n = static_cast<int>(state.range(0));
  BrushParams brush;
  brush.tip_type = static_cast<int32_t>(state.range(1));
  brush.aspect = brush.tip_type == 3 ? 4.0f : 1.0f;
  brush.size = 6.0f;
  const bool airbrush = state.range(2) != 0;
  const bool draw_segments = state.range(3) != 0;
  const Camera camera = testing::PixelCamera(kScreen, kScreen);
  const auto stroke = testing::SpiralPenStroke(camera, n, kScreen);
  input::PhysicsInputModeler modeler(std::make_shared<input::RepeatPredictor>());
  LineBuilder main(nullptr, nullptr, gl, false);
  LineBuilder prediction(nullptr, nullptr, gl, true);
  Mesh segments;
  InputModelParams params;
  params.prediction_horizon_s = 1.0 / 90;
  std::vector<ModeledInput> modeled;
  for (auto _ : state) {
    segments.Clear();
    segments.object_matrix = camera.ScreenToWorld();
    main.Clear();
    prediction.Clear();
    modeler.Reset(camera, params);
    modeler.SetBrushParams(brush.aspect, brush.speed_scale, brush.speed_offset,
                           brush.size_mode, brush.size);
    auto main_modifier = MakeModifier(airbrush);
    auto prediction_modifier = MakeModifier(airbrush);
    prediction_modifier->mutable_mesh_settings()->refine = true;
    prediction_modifier->mutable_mesh_settings()->smooth_all = true;
    main.SetupNewLine(camera, brush, stroke[0].time, input::InputType::Pen,
                      std::move(main_modifier));
    prediction.SetupNewLine(camera, brush, stroke[0].time, input::InputType::Pen,
                            std::move(prediction_modifier));
    for (int i = 0; i < n; ++i) {
      input::InputData d = stroke[i];
      modeler.AddInput(d);
      modeled.clear();
      while (modeler.HasModeled()) modeled.push_back(modeler.PopModeled());
      if (!modeled.empty()) main.AddPoints(camera, modeled, d.Get(input::TUp));
      if (static_cast<int>(main.line().pts().size()) >=
          main.modifier()->mesh_settings().split_points) {
        const Mesh& live = main.BuildMesh();
        if (segments.idx.size() + live.idx.size() > 27000) {
          segments.Clear();
          segments.object_matrix = camera.ScreenToWorld();
        }
        segments.Append(live);
        gl->mesh_vbo_provider->UpdateVBO(&segments, GL_DYNAMIC_DRAW);
        FatLine copy = main.line();
        main.ContinueFrom(copy);
      }
      if (main.line().fwd().size() > 1 && main.line().back().size() > 1) {
        prediction.ContinueFrom(main.line());
        prediction.AddPoints(camera, modeler.Predict(), true);
        prediction.FinishLine();
      }
      // One frame.
      if (draw_segments && !segments.idx.empty()) renderer.Draw(camera, segments, d.time);
      const Mesh& live = main.BuildMesh();
      if (!live.idx.empty()) renderer.Draw(camera, live, d.time);
      const Mesh& tail = prediction.BuildMesh();
      if (!tail.idx.empty()) renderer.Draw(camera, tail, d.time);
    }
    gl->graphics_manager->Finish();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LivePathPerSample)
    ->ArgNames({"samples", "tip", "airbrush", "segments_draw"})
    ->ArgsProduct({{1000, 4000}, {1, 2, 3}, {0}, {0}})
    ->Args({1000, 1, 1, 0})
    ->Args({4000, 1, 1, 0})
    ->Args({1000, 1, 0, 1})
    ->Args({4000, 1, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
