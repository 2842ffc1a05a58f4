// Per-element hit-test indices: building a triangle R-tree for a stroke, point and
// segment queries on one tree, and the scene's region query over many elements.
//
//   build/x86-64/spatial_index
//
// Strokes are ribbons (triangle strips) along a wavy path, packed as solid-colour
// meshes, as the line converter makes them. Query times are per query.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/spatial/rtree.h"
#include "engine/geometry/spatial/spatial_index_factory.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/settings/flags.h"
#include "glm/gtc/matrix_transform.hpp"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace spatial {
namespace {

// A ribbon of `ntris` triangles (ntris + 2 vertices) along a wavy path.
OptimizedMesh Stroke(int ntris) {
  return OptimizedMesh(SolidColored, testing::WavyRibbon(ntris));
}

void BM_RTreeBuild(benchmark::State& state) {
  const OptimizedMesh mesh = Stroke(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    RTree tree(mesh);
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));  // Triangles per second.
}
BENCHMARK(BM_RTreeBuild)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Point-sized squares at random places in the stroke's packed square (most of them miss
// the thin ribbon after the box filter; hits stop at the first triangle).
void BM_RTreePointQuery(benchmark::State& state) {
  RTree tree(Stroke(static_cast<int>(state.range(0))));
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(0, 4095);
  std::vector<rect> queries;
  for (int i = 0; i < 1024; ++i) queries.push_back(rect::CreateAtPoint({pos(rng), pos(rng)}, 2, 2));
  const glm::mat4 id(1);
  size_t i = 0, hits = 0;
  for (auto _ : state) hits += tree.Intersects(queries[i++ & 1023], id);
  benchmark::DoNotOptimize(hits);
  state.counters["hit_ratio"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_RTreePointQuery)->Arg(100)->Arg(20000);

// Rotated rectangles along a segment, as the eraser queries: 300 x 8 units, random
// angle, centred on the ribbon's path.
void BM_RTreeSegmentQuery(benchmark::State& state) {
  const OptimizedMesh mesh = Stroke(static_cast<int>(state.range(0)));
  RTree tree(mesh);
  const Mesh unpacked(mesh);
  std::mt19937 rng(2);
  std::uniform_int_distribution<size_t> vert(0, unpacked.verts.size() - 1);
  std::uniform_real_distribution<float> angle(0, 6.28f);
  std::vector<glm::mat4> matrices;
  for (int i = 0; i < 1024; ++i) {
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(unpacked.verts[vert(rng)].position, 0));
    matrices.push_back(glm::rotate(m, angle(rng), glm::vec3(0, 0, 1)));
  }
  const rect query = rect::CreateAtPoint(glm::vec2(0), 300, 8);
  size_t i = 0, hits = 0;
  for (auto _ : state) hits += tree.Intersects(query, matrices[i++ & 1023]);
  benchmark::DoNotOptimize(hits);
  state.counters["hit_ratio"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_RTreeSegmentQuery)->Arg(100)->Arg(20000);

// The scene's region test over every element: each element's index is asked with
// inverse(element transform) x query transform. 10,000 strokes of 200 triangles spread
// over a 100,000-unit world; one query is a 50-unit square (a tap) or a 5,000-unit one
// (a lasso-sized region).
void BM_SceneRegionQuery(benchmark::State& state) {
  struct Element {
    std::shared_ptr<SpatialIndex> index;
    glm::mat4 inverse_transform;
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0, 100000), angle(0, 6.28f);
  std::vector<OptimizedMesh> shapes;
  for (int i = 0; i < 8; ++i) shapes.push_back(Stroke(200));
  std::vector<Element> elements;
  for (int i = 0; i < 10000; ++i) {
    // Packed space 0..4095 mapped onto a stroke about 400 units long.
    glm::mat4 t = glm::translate(glm::mat4(1), glm::vec3(pos(rng), pos(rng), 0));
    t = glm::rotate(t, angle(rng), glm::vec3(0, 0, 1));
    t = glm::scale(t, glm::vec3(0.1f, 0.1f, 1));
    elements.push_back({std::make_shared<RTree>(shapes[i % 8]), glm::inverse(t)});
  }
  const float size = static_cast<float>(state.range(0));
  std::vector<rect> queries;
  for (int i = 0; i < 256; ++i) queries.push_back(rect::CreateAtPoint({pos(rng), pos(rng)}, size, size));
  const glm::mat4 query_transform(1);
  size_t q = 0, hits = 0;
  for (auto _ : state) {
    const rect& query = queries[q++ & 255];
    for (const Element& e : elements) {
      hits += e.index->Intersects(query, e.inverse_transform * query_transform);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits_per_query"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_SceneRegionQuery)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same scene and queries through the scene graph, with the trees the index factory
// built and handed over: adds the graph's visibility, transform and z-order lookups.
void BM_SceneGraphRegionQuery(benchmark::State& state) {
  auto listener = std::make_shared<testing::RecordingEngineListener>();
  auto flags = std::make_shared<settings::Flags>(listener);
  auto runner = std::make_shared<testing::ManualTaskRunner>();
  auto factory = std::make_shared<SpatialIndexFactory>(flags, runner, nullptr);
  SceneGraph graph(nullptr, nullptr, factory);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0, 100000), angle(0, 6.28f);
  std::vector<OptimizedMesh> shapes;
  for (int i = 0; i < 8; ++i) shapes.push_back(Stroke(200));
  for (int i = 0; i < 10000; ++i) {
    glm::mat4 t = glm::translate(glm::mat4(1), glm::vec3(pos(rng), pos(rng), 0));
    t = glm::rotate(t, angle(rng), glm::vec3(0, 0, 1));
    t = glm::scale(t, glm::vec3(0.1f, 0.1f, 1));
    const std::string uuid = "e" + std::to_string(i);
    ElementId id;
    graph.GetNextPolyId(uuid, &id);
    auto line = std::make_unique<ProcessedLine>(id);
    line->meshes.push_back(std::make_unique<OptimizedMesh>(shapes[i % 8]));
    line->maxCoveragePercentages.push_back(1.0f);
    line->transform = t;
    graph.AddStroke(std::move(line),
                    testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                    ElementId());
  }
  runner->RunAll();  // Every element gets its triangle tree.
  const float size = static_cast<float>(state.range(0));
  std::vector<RegionQuery> queries(256);
  for (RegionQuery& query : queries) {
    query.region = rect::CreateAtPoint({pos(rng), pos(rng)}, size, size);
  }
  size_t q = 0, hits = 0;
  std::vector<ElementId> found;
  for (auto _ : state) {
    found.clear();
    graph.ElementsInRegion(queries[q++ & 255], &found);
    hits += found.size();
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits_per_query"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_SceneGraphRegionQuery)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spatial
}  // namespace corvane

BENCHMARK_MAIN();
