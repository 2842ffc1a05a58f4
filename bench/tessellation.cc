// Tessellation and constrained-Delaunay refinement against outline size.
//
//   build/dev/tessellation --benchmark_filter=Tessellate
//
// Outlines are stroke-like ribbons of n vertices: a wavy one that never crosses itself
// and a looping one whose loops overlap (the self-crossing case of a live stroke).
// The largest refinements reach the iteration cap and log "unbounded interations in
// CDR!": their time is that of the capped run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/tess/cdrefinement.h"
#include "engine/geometry/tess/color_linearizer.h"
#include "engine/geometry/tess/robust_predicates.h"
#include "engine/geometry/tess/tessellator.h"

namespace corvane {
namespace {

// A ribbon of half-width `radius` around a centre path, as one closed contour of n
// vertices: the forward side, then the backward side reversed.
std::vector<vertex> Ribbon(int n, bool looping) {
  const int per_side = n / 2;
  std::vector<vertex> fwd, back;
  const float radius = 6.0f;
  for (int i = 0; i < per_side; ++i) {
    const double t = 0.05 * i;
    double x, y, dx, dy;
    if (looping) {
      // A trochoid: the path loops back over itself once per turn.
      x = 8 * t + 30 * std::cos(t);
      y = 30 * std::sin(t);
      dx = 8 - 30 * std::sin(t);
      dy = 30 * std::cos(t);
    } else {
      x = 10 * t;
      y = 40 * std::sin(0.3 * t);
      dx = 10;
      dy = 12 * std::cos(0.3 * t);
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / len * radius, ny = dx / len * radius;
    vertex a(static_cast<float>(x + nx), static_cast<float>(y + ny));
    vertex b(static_cast<float>(x - nx), static_cast<float>(y - ny));
    a.color = glm::vec4(1, 0, 0, 1);
    b.color = glm::vec4(0, 0, 1, 1);
    fwd.push_back(a);
    back.push_back(b);
  }
  std::vector<vertex> contour(fwd);
  contour.insert(contour.end(), back.rbegin(), back.rend());
  return contour;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {100, 300, 1000, 3000, 10000, 20000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

template <bool kLooping>
void BM_Tessellate(benchmark::State& state) {
  const std::vector<vertex> contour = Ribbon(static_cast<int>(state.range(0)), kLooping);
  Tessellator tess;  // one long-lived instance, as for the live stroke
  size_t triangles = 0;
  for (auto _ : state) {
    tess.Clear();
    if (!tess.Tessellate(contour)) state.SkipWithError("tessellation failed");
    triangles = tess.mesh().idx.size() / 3;
    benchmark::DoNotOptimize(tess.mesh().idx.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["combined"] = static_cast<double>(tess.mesh().combined_idx.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_Tessellate, false)->Apply(Sizes)->Name("Tessellate/wavy");
BENCHMARK_TEMPLATE(BM_Tessellate, true)->Apply(Sizes)->Name("Tessellate/looping");

template <bool kLooping>
void BM_Refine(benchmark::State& state) {
  Tessellator tess;
  tess.Tessellate(Ribbon(static_cast<int>(state.range(0)), kLooping));
  const Mesh tessellated = tess.mesh();
  Mesh mesh;
  for (auto _ : state) {
    state.PauseTiming();
    mesh.verts = tessellated.verts;
    mesh.idx = tessellated.idx;
    state.ResumeTiming();
    CDR cdr(&mesh);
    cdr.Refine();
    benchmark::DoNotOptimize(mesh.idx.data());
  }
  state.counters["triangles"] = static_cast<double>(tessellated.idx.size() / 3);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_TEMPLATE(BM_Refine, false)->Apply(Sizes)->Name("Refine/wavy");
BENCHMARK_TEMPLATE(BM_Refine, true)->Apply(Sizes)->Name("Refine/looping");

void BM_LinearizeAll(benchmark::State& state) {
  Tessellator tess;
  tess.Tessellate(Ribbon(static_cast<int>(state.range(0)), true));
  const Mesh tessellated = tess.mesh();
  Mesh mesh = tessellated;
  for (auto _ : state) {
    state.PauseTiming();
    mesh.verts = tessellated.verts;
    state.ResumeTiming();
    ColorLinearizer linearizer(&mesh);
    linearizer.LinearizeAll();
    benchmark::DoNotOptimize(mesh.verts.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LinearizeAll)->Apply(Sizes)->Name("LinearizeAll/looping");

// The in-circle test on clearly decided points (the float fast path) and on exactly
// cocircular points with rounded differences (every stage).
void BM_InCircle(benchmark::State& state) {
  RobustPredicates::Init();
  const bool degenerate = state.range(0) != 0;
  const float s = 1.0f + std::ldexp(1.0f, -20), t = 1000.0f + 0.125f;
  const float a[2] = {-s, 0.3f}, b[2] = {s, 0.3f}, c[2] = {t, -700.5f};
  const float inside[2] = {0.1f, 0.2f}, on[2] = {-t, -700.5f};
  const float* d = degenerate ? on : inside;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RobustPredicates::incircle(a, b, c, d));
  }
}
BENCHMARK(BM_InCircle)->Arg(0)->Arg(1)->ArgName("cocircular");

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
