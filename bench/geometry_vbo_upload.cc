// The per-frame upload of a stroke being drawn: its vertex vector grows by a few
// vertices a frame and its buffer takes only the new tail, except when the storage
// doubles. Counters: bytes sent to GL and storage allocations per stroke.

#include <vector>

#include "benchmark/benchmark.h"
#include "engine/geometry/mesh/gl/vbo.h"
#include "engine/geometry/mesh/vertex.h"
#include "test_support/fake_gl.h"

namespace corvane {
namespace {

void BM_GrowingStrokeUpload(benchmark::State& state) {
  const int num_vertices = static_cast<int>(state.range(0));
  const int per_frame = static_cast<int>(state.range(1));
  testing::FakeGlContext context;
  orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
  std::vector<vertex> verts;
  verts.reserve(num_vertices);
  double bytes = 0;
  double allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    context.gl().ClearCalls();
    verts.assign(per_frame, vertex(1, 2));
    state.ResumeTiming();
    VBO vbo(gm, verts, GL_DYNAMIC_DRAW, VBO::kArrayBuffer);
    while (static_cast<int>(verts.size()) + per_frame <= num_vertices) {
      verts.insert(verts.end(), per_frame, vertex(3, 4));
      vbo.SetData(verts);
    }
    state.PauseTiming();
    for (const testing::GlCall& call : context.gl().calls()) {
      if (call.name == "BufferData") {
        ++allocations;
        bytes += static_cast<double>(call.data.size());
      } else if (call.name == "BufferSubData") {
        bytes += static_cast<double>(call.ints[2]);
      }
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_stroke"] =
      benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  state.counters["allocations_per_stroke"] =
      benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
  state.counters["bytes_of_stroke"] = static_cast<double>(num_vertices * sizeof(vertex));
}

BENCHMARK(BM_GrowingStrokeUpload)->Args({1000, 4})->Args({10000, 4})->Args({60000, 16});

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
