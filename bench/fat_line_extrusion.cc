// Stroke extrusion cost per accepted input point, for each tip on fixed pen paths,
// with the heap allocations per accepted point in steady state (the line is reused
// between strokes, as the line tool reuses its line).

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/geometry/line/fat_line.h"
#include "test_support/pen_paths.h"

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace corvane {
namespace {

void BM_ExtrudePerAcceptedPoint(benchmark::State& state) {
  const int tip = static_cast<int>(state.range(0));
  const testing::PenPath& path = testing::PenPaths()[static_cast<size_t>(state.range(1))];
  FatLine line(glm::vec2(30, 30), 20, tip);
  line.set_min_dist(1.0f);
  long long accepted = 0;
  long long allocations = 0;
  // One stroke first, so the lists have grown to their steady size.
  for (int warm = 0; warm < 2; ++warm) {
    line.ClearSides();
    for (const testing::PenSample& s : path.samples) {
      line.set_radius(glm::vec2(s.radius, s.corner));
      line.set_orientation(s.orientation);
      line.Extrude(vertex(s.x, s.y), s.time, false, true);
    }
  }
  for (auto _ : state) {
    line.ClearSides();
    const long long before = g_allocations.load(std::memory_order_relaxed);
    for (const testing::PenSample& s : path.samples) {
      line.set_radius(glm::vec2(s.radius, s.corner));
      line.set_orientation(s.orientation);
      accepted += line.Extrude(vertex(s.x, s.y), s.time, false, true) ? 1 : 0;
    }
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(line.fwd().data());
    benchmark::DoNotOptimize(line.back().data());
  }
  state.SetItemsProcessed(accepted);
  state.SetLabel(path.name);
  // Seconds per accepted point (printed with an SI prefix, u for microseconds).
  state.counters["time_per_point"] = benchmark::Counter(
      static_cast<double>(accepted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_point"] =
      accepted > 0 ? static_cast<double>(allocations) / static_cast<double>(accepted) : 0.0;
}

BENCHMARK(BM_ExtrudePerAcceptedPoint)
    ->ArgNames({"tip", "path"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}});

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
