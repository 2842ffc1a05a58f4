// Cost of finishing a stroke on the worker: extruding a 1,000-point pen stroke into
// segments of 40 points, then tessellating, refining, colour-smoothing and packing them
// into one element, per input point. Also the path converter on large paths.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_model.h"
#include "engine/processing/element_converters/bezier_path_converter.h"
#include "engine/processing/element_converters/line_converter.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace {

constexpr int kSegmentPoints = 40;

// A wavy pen path with a varying colour, sampled every 2 units.
std::vector<FatLine> ExtrudeStroke(int points) {
  std::vector<FatLine> segments;
  for (int start = 0; start < points; start += kSegmentPoints) {
    segments.emplace_back(glm::vec2(6, 6), 20, kRoundTip);
    FatLine& line = segments.back();
    line.set_vertex_modifier(
        [](const vertex& input, float, double, float, vertex* v, std::vector<vertex>*) {
          v->color = glm::vec4(0.5f + 0.5f * std::sin(input.position.x * 0.01f), 0.2f, 0.6f, 1.0f);
        });
    const int first = start == 0 ? 0 : start - 1;  // Segments share their joint.
    for (int i = first; i < start + kSegmentPoints && i < points; ++i) {
      const float t = static_cast<float>(i);
      line.Extrude(vertex(2.0f * t, 80.0f * std::sin(t * 0.02f) + 10.0f * std::sin(t * 0.3f)),
                   t / 240.0, false, true);
    }
    line.BuildEndCap();
  }
  return segments;
}

void BM_ConvertStroke(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const LineConversionFlags flags{true, true, false};
  for (auto _ : state) {
    std::vector<FatLine> lines = ExtrudeStroke(points);
    LineConverter converter(lines, glm::mat4(1.0f), std::make_unique<InputPoints>(), VertexColored,
                            flags);
    std::unique_ptr<ProcessedLine> line = converter.Convert(ElementId(ElementId::kPoly, 1));
    if (line == nullptr) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(points),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertStroke)->Arg(1000)->Unit(benchmark::kMillisecond);

// Only the worker's conversion, with the segments extruded beforehand.
void BM_ConvertExtrudedStroke(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const std::vector<FatLine> lines = ExtrudeStroke(points);
  for (auto _ : state) {
    LineConverter converter(lines, glm::mat4(1.0f), std::make_unique<InputPoints>(), VertexColored,
                            LineConversionFlags{true, true, false});
    benchmark::DoNotOptimize(converter.Convert(ElementId(ElementId::kPoly, 1)));
  }
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_ConvertExtrudedStroke)->Arg(1000)->Unit(benchmark::kMillisecond);

// The largest paths: 3,000 quadratic curves filled (60,001 flattened points, within the
// 16-bit bound) and 1,000 or 5,000 stroked sub-paths of two points (5,000 outgrow one mesh and are
// refused).
void BM_PathFillOfQuadratics(benchmark::State& state) {
  proto::Path path;
  path.add_segment_types(proto::Path::MOVE_TO);
  path.add_segment_counts(1);
  path.add_segment_types(proto::Path::QUAD_TO);
  path.add_segment_counts(3000);
  for (int i = 0; i <= 6000; ++i) {
    path.add_segment_args(static_cast<double>(i));
    path.add_segment_args(i % 2 == 0 ? 0.0 : 500.0 + static_cast<double>(i % 7));
  }
  path.set_fill_rgba(0x336699ffu);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BezierPathConverter(path).Convert(ElementId(ElementId::kPoly, 1)));
  }
}
BENCHMARK(BM_PathFillOfQuadratics)->Unit(benchmark::kMillisecond);

void BM_PathStrokeOfManySubPaths(benchmark::State& state) {
  const int sub_paths = static_cast<int>(state.range(0));
  proto::Path path;
  path.add_segment_types(proto::Path::MOVE_TO);
  path.add_segment_types(proto::Path::LINE_TO);
  path.add_segment_counts(1);
  path.add_segment_counts(1);
  for (int i = 1; i < sub_paths; ++i) {
    path.add_segment_types(proto::Path::MOVE_TO);
    path.add_segment_types(proto::Path::LINE_TO);
    path.add_segment_counts(1);
    path.add_segment_counts(1);
  }
  for (int i = 0; i < sub_paths; ++i) {
    const double x = (i % 100) * 20.0, y = (i / 100) * 20.0;
    for (double v : {x, y, x + 10.0, y + 5.0}) path.add_segment_args(v);
  }
  path.set_stroke_rgba(0x336699ffu);
  path.set_radius(0.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BezierPathConverter(path).Convert(ElementId(ElementId::kPoly, 1)));
  }
}
BENCHMARK(BM_PathStrokeOfManySubPaths)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
