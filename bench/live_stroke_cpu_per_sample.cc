// The CPU share of a live pen stroke per input sample, as the line tool runs it, without
// any GL: the input modeller (with the line tool's model parameters), the main builder's
// extrusion, the split into the segments mesh every `split_points` points (the segments
// mesh started afresh at the line tool's index cap), the prediction builder restarted
// from the main line's back with the modeller's predicted tail, and both live meshes
// rebuilt per sample (the prediction refined and colour-smoothed). Measured for 250-,
// 1,000- and 4,000-sample strokes: the cost per sample must not grow with the length.
//
// The peer, perfect-freehand recomputing its outline per sample in node, runs outside
// the build (bench/peers/README.md). `--export_samples=FILE` writes the 4,000 samples
// of the stroke as JSON for it ([x, y, pressure] in screen pixels) before measuring.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/brushes/line_modifier.h"
#include "engine/camera/camera.h"
#include "engine/input/input_data.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_builder.h"
#include "engine/realtime/line_tool.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/spiral_pen_stroke.h"

namespace corvane {
namespace {

constexpr int kScreen = 512;
constexpr int kLongest = 4000;
constexpr float kBrushSize = 6.0f;

// The line tool's model parameters for a pen.
InputModelParams PenModelParams() {
  InputModelParams params;
  params.num_interpolation_pts = 3;
  params.max_sample_hz = 80.0;
  params.prediction_horizon_s = 1.0 / 90;
  params.speed_mod_for_stroke_end = 0.75f;
  params.max_points_after_up = 20;
  params.drag = 0.4f;
  params.mass = 11.0f;
  params.smoothing_window_samples = 2.4f;
  params.smoothing_slow_speed = 1.31f;
  params.smoothing_fast_speed = 1.44f;
  return params;
}

bool ExportSamples(const char* path) {
  const Camera camera = testing::PixelCamera(kScreen, kScreen);
  const std::vector<input::InputData> stroke =
      testing::SpiralPenStroke(camera, kLongest, kScreen);
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  std::fprintf(f, "{\"size\": %.9g, \"points\": [", 2 * kBrushSize);
  for (size_t i = 0; i < stroke.size(); ++i) {
    std::fprintf(f, "%s[%.9g, %.9g, %.9g]", i == 0 ? "" : ",\n",
                 static_cast<double>(stroke[i].screen_pos.x),
                 static_cast<double>(stroke[i].screen_pos.y),
                 static_cast<double>(stroke[i].pressure));
  }
  std::fprintf(f, "]}\n");
  return std::fclose(f) == 0;
}

// Args: stroke length.
void BM_LiveStrokeCpuPerSample(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BrushParams brush;
  brush.size = kBrushSize;
  const Camera camera = testing::PixelCamera(kScreen, kScreen);
  const auto stroke = testing::SpiralPenStroke(camera, n, kScreen);
  input::PhysicsInputModeler modeler(std::make_shared<input::RepeatPredictor>());
  LineBuilder main(nullptr, nullptr, nullptr, false);
  LineBuilder prediction(nullptr, nullptr, nullptr, true);
  Mesh segments;
  std::vector<ModeledInput> modeled;
  size_t indices = 0;
  for (auto _ : state) {
    segments.Clear();
    main.Clear();
    prediction.Clear();
    modeler.Reset(camera, PenModelParams());
    modeler.SetBrushParams(brush.aspect, brush.speed_scale, brush.speed_offset,
                           brush.size_mode, brush.size);
    auto main_modifier =
        std::make_unique<LineModifier>(LineMeshSettings(), glm::vec4(0.2f, 0.3f, 0.9f, 1));
    auto prediction_modifier =
        std::make_unique<LineModifier>(LineMeshSettings(), glm::vec4(0.2f, 0.3f, 0.9f, 1));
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
        if (segments.idx.size() + live.idx.size() > LineTool::kMaxIndices) segments.Clear();
        segments.Append(live);
        FatLine copy = main.line();
        main.ContinueFrom(copy);
      }
      if (main.line().fwd().size() > 1 && main.line().back().size() > 1) {
        prediction.ContinueFrom(main.line());
        prediction.AddPoints(camera, modeler.Predict(), true);
        prediction.FinishLine();
      }
      // The frame's two live meshes.
      indices += main.BuildMesh().idx.size();
      indices += prediction.BuildMesh().idx.size();
    }
  }
  benchmark::DoNotOptimize(indices);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LiveStrokeCpuPerSample)
    ->ArgNames({"samples"})
    ->Arg(250)
    ->Arg(1000)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  std::vector<char*> args;
  const char kExport[] = "--export_samples=";
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kExport, sizeof(kExport) - 1) == 0) {
      if (!corvane::ExportSamples(argv[i] + sizeof(kExport) - 1)) {
        std::fprintf(stderr, "cannot write %s\n", argv[i] + sizeof(kExport) - 1);
        return 1;
      }
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
