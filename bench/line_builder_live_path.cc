// The live path of a pen stroke per input sample: the main builder extrudes the sample
// through the brush's line modifier and rebuilds its mesh (tessellation, and for
// refined brushes refinement and colour passes), the live line is split into the
// segments mesh every `split_points` points, and the prediction builder is restarted
// from the main line's back and rebuilt with a short predicted tail. Measured for
// 1,000- and 4,000-sample strokes and each tip: the cost per sample must not grow with
// the stroke's length.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/brushes/airbrush_modifier.h"
#include "engine/brushes/line_modifier.h"
#include "engine/camera/camera.h"
#include "engine/realtime/line_builder.h"

namespace corvane {
namespace {

// A 240 Hz stroke over a 1000 x 1000 screen: a slow spiral with a wobble, sizes in
// world units of the default camera (one unit per pixel).
std::vector<ModeledInput> Stroke(int n) {
  std::vector<ModeledInput> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / 240.0;
    const double a = 0.02 * i;
    const double r = 80 + 0.08 * i + 6 * std::sin(0.37 * i);
    ModeledInput s;
    s.position = glm::vec2(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    s.time = 1.0 + t;
    const float size = 6.0f + 2.0f * static_cast<float>(std::sin(0.05 * i));
    s.size = glm::vec2(size, size * 0.4f);
    s.pressure = 0.5f;
    s.orientation = 0.7f;
    out.push_back(s);
  }
  return out;
}

std::unique_ptr<LineModifier> MakeModifier(bool airbrush) {
  if (airbrush) return std::make_unique<AirbrushModifier>(glm::vec4(0.2f, 0.3f, 0.9f, 1));
  return std::make_unique<LineModifier>(LineMeshSettings(), glm::vec4(0.2f, 0.3f, 0.9f, 1));
}

// Args: stroke length, tip type (1..3), airbrush (0/1).
void BM_LivePathPerSample(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BrushParams brush;
  brush.tip_type = static_cast<int32_t>(state.range(1));
  const bool airbrush = state.range(2) != 0;
  const auto stroke = Stroke(n);
  const Camera camera;
  LineBuilder main(nullptr, nullptr, nullptr, false);
  LineBuilder prediction(nullptr, nullptr, nullptr, true);
  Mesh segments;
  for (auto _ : state) {
    segments.Clear();
    main.Clear();
    prediction.Clear();
    main.SetupNewLine(camera, brush, stroke[0].time, input::InputType::Pen,
                      MakeModifier(airbrush));
    for (int i = 0; i < n; ++i) {
      main.AddPoints(camera, {stroke[i]}, false);
      const Mesh& live = main.BuildMesh();
      if (static_cast<int>(main.line().pts().size()) >=
          main.modifier()->mesh_settings().split_points) {
        if (segments.verts.size() + live.verts.size() > Mesh::kMaxVertices) segments.Clear();
        segments.Append(live);
        FatLine copy = main.line();
        main.ContinueFrom(copy);
      }
      // The predicted tail: three samples along the last movement.
      auto modifier = std::make_unique<LineModifier>(*main.modifier());
      modifier->mutable_mesh_settings()->refine = true;
      modifier->mutable_mesh_settings()->smooth_all = true;
      prediction.SetupNewLine(camera, brush, stroke[0].time, input::InputType::Pen,
                              std::move(modifier));
      prediction.ContinueFrom(main.line());
      std::vector<ModeledInput> tail;
      const glm::vec2 step = i > 0 ? stroke[i].position - stroke[i - 1].position : glm::vec2(1, 0);
      for (int k = 1; k <= 3; ++k) {
        ModeledInput p = stroke[i];
        p.position += step * static_cast<float>(k);
        p.time += k / 240.0;
        tail.push_back(p);
      }
      prediction.AddPoints(camera, tail, true);
      prediction.FinishLine();
      benchmark::DoNotOptimize(prediction.BuildMesh().idx.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["us_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LivePathPerSample)
    ->ArgNames({"samples", "tip", "airbrush"})
    ->ArgsProduct({{1000, 4000}, {1, 2, 3}, {0}})
    ->Args({1000, 1, 1})
    ->Args({4000, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
