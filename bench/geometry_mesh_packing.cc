// Packing finished strokes (worker thread) and unpacking stored ones (document load).

#include <cmath>

#include "benchmark/benchmark.h"
#include "engine/geometry/mesh/mesh.h"

namespace corvane {
namespace {

// Times building an OptimizedMesh from a Mesh and a Mesh from an OptimizedMesh, both on the same
// synthetic wavy strip. Each benchmark reads the shader type from range(0) and the vertex count
// from range(1), the order in which Sizes passes them. The source mesh is made before the timed
// loop, so only the conversion and the freeing of its result are measured.
Mesh MakeStrokeLikeMesh(int num_vertices) {
  Mesh mesh;
  mesh.verts.reserve(num_vertices);
  for (int i = 0; i < num_vertices; ++i) {
    float t = static_cast<float>(i) / 16;
    vertex v(t * 3 + std::sin(t) * 20, std::cos(t * 0.7f) * 40 + (i % 2) * 5);
    v.color = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
    mesh.verts.push_back(v);
  }
  // Each vertex after the second closes a triangle with the two before it, so 1000 vertices give
  // 998 triangles and 2994 indices. The indices are 16-bit and would wrap above 65536 vertices;
  // the largest size here is 60000.
  for (int i = 0; i + 2 < num_vertices; ++i) {
    mesh.idx.push_back(static_cast<uint16_t>(i));
    mesh.idx.push_back(static_cast<uint16_t>(i + 1));
    mesh.idx.push_back(static_cast<uint16_t>(i + 2));
  }
  return mesh;
}

void BM_Pack(benchmark::State& state) {
  const ShaderType type = static_cast<ShaderType>(state.range(0));
  const Mesh mesh = MakeStrokeLikeMesh(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    OptimizedMesh optimized(type, mesh);
    benchmark::DoNotOptimize(optimized.verts.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_Unpack(benchmark::State& state) {
  const ShaderType type = static_cast<ShaderType>(state.range(0));
  const OptimizedMesh optimized(type, MakeStrokeLikeMesh(static_cast<int>(state.range(1))));
  for (auto _ : state) {
    Mesh mesh(optimized);
    benchmark::DoNotOptimize(mesh.verts.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Shader types: SolidColored (x12y12), VertexColored (x11a7r6y11g7b6), Textured
// (uncompressed).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int type : {SolidColored, VertexColored, Textured}) {
    for (int n : {1000, 10000, 60000}) b->Args({type, n});
  }
}

BENCHMARK(BM_Pack)->Apply(Sizes);
BENCHMARK(BM_Unpack)->Apply(Sizes);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
