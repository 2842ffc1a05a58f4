// The scene graph's region queries over large scenes against a peer on the same data: a
// Boost.Geometry R-tree (bulk loaded) over the elements' world bounds, whose candidates
// are refined by the same per-element triangle trees and put in z-order. Strokes are
// 94-triangle ribbons about 400 units long, turned at random, spread so that the
// density stays the same at every size. Queries: a point (a tap, 1 unit square) for the
// top element and for every element, and a 1,000-unit square region.
//
//   build/x86-64/scene_region_query
//
// The counter "mismatches" counts queries on which the two answers differ (must be 0).
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/spatial/rtree.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// A ribbon of `ntris` triangles along a wavy path, packed.
OptimizedMesh Ribbon(int ntris, int variant) {
  return OptimizedMesh(SolidColored, testing::WavyRibbon(ntris, variant));
}

// Hands out one of eight shared triangle trees, by the element's serial.
class SharedTreeFactory : public spatial::SpatialIndexFactoryInterface {
 public:
  SharedTreeFactory() {
    for (int i = 0; i < 8; ++i) trees_.push_back(std::make_shared<spatial::RTree>(Ribbon(94, i)));
  }
  void SetSceneGraph(SceneGraph*) override {}
  std::shared_ptr<spatial::SpatialIndex> CreateIndex(const ProcessedLine& line) override {
    return trees_[line.id.Serial() % 8];
  }

 private:
  std::vector<std::shared_ptr<spatial::SpatialIndex>> trees_;
};

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using PeerValue = std::pair<Box, uint32_t>;  // World bounds, z position.

struct Scene {
  std::shared_ptr<SharedTreeFactory> factory = std::make_shared<SharedTreeFactory>();
  std::unique_ptr<SceneGraph> graph;
  // The peer's data: by z position, the id, its index and inverse transform.
  std::vector<ElementId> ids;
  std::vector<std::shared_ptr<spatial::SpatialIndex>> indices;
  std::vector<glm::mat4> inverses;
  bgi::rtree<PeerValue, bgi::quadratic<16>> peer;
  std::vector<glm::vec2> tap_points;
  std::vector<rect> regions;
};

Box ToBox(const rect& r) {
  return Box(Point(r.Left(), r.Bottom()), Point(r.Right(), r.Top()));
}

Scene* GetScene(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& slot = scenes[n];
  if (slot) return slot.get();
  slot = std::make_unique<Scene>();
  Scene& s = *slot;
  s.graph = std::make_unique<SceneGraph>(nullptr, nullptr, s.factory);
  const float side = 300.0f * std::sqrt(static_cast<float>(n));
  std::mt19937 rng(static_cast<uint32_t>(n));
  std::uniform_real_distribution<float> pos(0, side), angle(0, 6.28f), unit(0, 1);
  std::vector<PeerValue> values;
  for (int i = 0; i < n; ++i) {
    // Packed space 0..4095 mapped onto a stroke about 400 units long.
    glm::mat4 t = glm::translate(glm::mat4(1), glm::vec3(pos(rng), pos(rng), 0));
    t = glm::rotate(t, angle(rng), glm::vec3(0, 0, 1));
    t = glm::scale(t, glm::vec3(0.1f, 0.1f, 1));
    const std::string uuid = "e" + std::to_string(i);
    ElementId id;
    s.graph->GetNextPolyId(uuid, &id);
    s.graph->AddStroke(testing::MakeLine(id, {1.0f}, t),
                       testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                       ElementId());
    s.ids.push_back(id);
    s.indices.push_back(s.factory->CreateIndex(ProcessedLine(id)));
    s.inverses.push_back(glm::inverse(t));
    values.emplace_back(ToBox(s.graph->GetBounds({id})), static_cast<uint32_t>(i));
  }
  s.peer = bgi::rtree<PeerValue, bgi::quadratic<16>>(values.begin(), values.end());
  // Half of the taps at an element's centre (mostly hits), half anywhere.
  for (int i = 0; i < 256; ++i) {
    if (i % 2 == 0) {
      s.tap_points.push_back(s.graph->GetBounds({s.ids[rng() % s.ids.size()]}).Center());
    } else {
      s.tap_points.push_back(glm::vec2(pos(rng), pos(rng)));
    }
    s.regions.push_back(rect::CreateAtPoint(glm::vec2(pos(rng), pos(rng)), 1000, 1000));
  }
  return slot.get();
}

RegionQuery Query(const rect& region) {
  RegionQuery query;
  query.region = region;
  return query;
}

RegionQuery Tap(glm::vec2 p) { return Query(rect::CreateAtPoint(p, 1, 1)); }

// The peer: candidates by world bounds, refined by the element's tree, in z-order.
void PeerElementsInRegion(const Scene& s, const RegionQuery& query, std::vector<ElementId>* out) {
  std::vector<uint32_t> hits;
  s.peer.query(bgi::intersects(ToBox(query.region.Transform(query.transform))),
               boost::make_function_output_iterator([&](const PeerValue& v) {
                 if (s.indices[v.second]->Intersects(query.region,
                                                     s.inverses[v.second] * query.transform)) {
                   hits.push_back(v.second);
                 }
               }));
  std::sort(hits.begin(), hits.end());
  for (uint32_t z : hits) out->push_back(s.ids[z]);
}

bool PeerTopElementInRegion(const Scene& s, const RegionQuery& query, ElementId* out) {
  std::vector<uint32_t> candidates;
  s.peer.query(bgi::intersects(ToBox(query.region.Transform(query.transform))),
               boost::make_function_output_iterator(
                   [&](const PeerValue& v) { candidates.push_back(v.second); }));
  std::sort(candidates.begin(), candidates.end());
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (s.indices[*it]->Intersects(query.region, s.inverses[*it] * query.transform)) {
      *out = s.ids[*it];
      return true;
    }
  }
  return false;
}

// Queries on which the scene graph and the peer disagree.
int Mismatches(Scene* s) {
  int mismatches = 0;
  for (size_t i = 0; i < s->tap_points.size(); ++i) {
    for (const RegionQuery& q : {Tap(s->tap_points[i]), Query(s->regions[i])}) {
      std::vector<ElementId> a, b;
      s->graph->ElementsInRegion(q, &a);
      PeerElementsInRegion(*s, q, &b);
      ElementId ta, tb;
      const bool fa = s->graph->TopElementInRegion(q, &ta);
      const bool fb = PeerTopElementInRegion(*s, q, &tb);
      if (a != b || fa != fb || (fa && ta != tb)) ++mismatches;
    }
  }
  return mismatches;
}

enum Kind { kTop, kTapAll, kRegion };

template <bool kPeer>
void RunQueries(benchmark::State& state, Kind kind) {
  Scene* s = GetScene(static_cast<int>(state.range(0)));
  size_t i = 0, hits = 0;
  std::vector<ElementId> found;
  for (auto _ : state) {
    const size_t k = i++ & 255;
    found.clear();
    if (kind == kTop) {
      ElementId top;
      const RegionQuery q = Tap(s->tap_points[k]);
      hits += kPeer ? PeerTopElementInRegion(*s, q, &top) : s->graph->TopElementInRegion(q, &top);
      continue;
    }
    const RegionQuery q = kind == kTapAll ? Tap(s->tap_points[k]) : Query(s->regions[k]);
    if (kPeer) {
      PeerElementsInRegion(*s, q, &found);
    } else {
      s->graph->ElementsInRegion(q, &found);
    }
    hits += found.size();
  }
  state.counters["hits_per_query"] = static_cast<double>(hits) / state.iterations();
  if (!kPeer) state.counters["mismatches"] = Mismatches(s);
}

void BM_TapTop(benchmark::State& state) { RunQueries<false>(state, kTop); }
void BM_TapTop_Peer(benchmark::State& state) { RunQueries<true>(state, kTop); }
void BM_TapAll(benchmark::State& state) { RunQueries<false>(state, kTapAll); }
void BM_TapAll_Peer(benchmark::State& state) { RunQueries<true>(state, kTapAll); }
void BM_Region(benchmark::State& state) { RunQueries<false>(state, kRegion); }
void BM_Region_Peer(benchmark::State& state) { RunQueries<true>(state, kRegion); }

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_TapTop) SIZES;
BENCHMARK(BM_TapTop_Peer) SIZES;
BENCHMARK(BM_TapAll) SIZES;
BENCHMARK(BM_TapAll_Peer) SIZES;
BENCHMARK(BM_Region) SIZES;
BENCHMARK(BM_Region_Peer) SIZES;

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
