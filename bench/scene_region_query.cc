// The scene graph's region queries over large scenes against a peer on the same data: a
// Boost.Geometry R-tree (bulk loaded) over the elements' world bounds, whose candidates
// are refined by the same per-element triangle trees and put in z-order. Strokes are
// 94-triangle ribbons about 400 units long, turned at random, spread so that the
// density stays the same at every size. Queries: a point (a tap, 1 unit square) for the
// top element and for every element, and a 1,000-unit square region. Then the listing of
// a view that shows the whole scene, as the renderer's back starts, beside a bounds query
// of the same view.
//
//   build/x86-64/scene_region_query
//
// The counter "mismatches" counts queries on which the two answers differ (must be 0).
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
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
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/element_bounds_index.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/stringprintf.h"
#include "glm/gtc/matrix_transform.hpp"
#include "proto/document.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// A ribbon of `ntris` triangles along a wavy path, packed.
OptimizedMesh Ribbon(int ntris, int variant) {
  return OptimizedMesh(SolidColored, testing::WavyRibbon(ntris, variant));
}

// Hands out shared triangle trees: by default one of eight ribbons by the element's
// serial, else the tree given for the element.
class SharedTreeFactory : public spatial::SpatialIndexFactoryInterface {
 public:
  SharedTreeFactory() {
    for (int i = 0; i < 8; ++i) trees_.push_back(std::make_shared<spatial::RTree>(Ribbon(94, i)));
  }
  void SetSceneGraph(SceneGraph*) override {}
  std::shared_ptr<spatial::SpatialIndex> CreateIndex(const ProcessedLine& line) override {
    if (next_) return std::move(next_);
    return trees_[line.id.Serial() % 8];
  }
  // The tree of the next element created.
  void GiveNext(std::shared_ptr<spatial::SpatialIndex> tree) { next_ = std::move(tree); }

 private:
  std::vector<std::shared_ptr<spatial::SpatialIndex>> trees_;
  std::shared_ptr<spatial::SpatialIndex> next_;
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
  std::vector<glm::mat4> transforms;  // While the scene is made.
  bgi::rtree<PeerValue, bgi::quadratic<16>> peer;
  std::vector<glm::vec2> tap_points;
  std::vector<rect> regions;
  // The elements the bounds index hands to every query.
  size_t walked = 0;
  // A bounds index given what the scene gives its own.
  std::unique_ptr<ElementBoundsIndex> probe;
  // The side of the square the elements are spread over.
  float side = 0;
};

Box ToBox(const rect& r) {
  return Box(Point(r.Left(), r.Bottom()), Point(r.Right(), r.Top()));
}

// The peer's tree, the queries and the count of walked elements of a scene whose
// elements are in place, spread over [0, side]^2.
void Finish(float side, std::mt19937* rng, Scene* scene) {
  Scene& s = *scene;
  std::uniform_real_distribution<float> pos(0, side);
  std::vector<PeerValue> values;
  // The bounds index on its own, given what the scene gives it: a query far from every
  // element lists the elements it walks.
  s.probe = std::make_unique<ElementBoundsIndex>();
  ElementBoundsIndex& probe = *s.probe;
  s.side = side;
  for (size_t i = 0; i < s.ids.size(); ++i) {
    const glm::mat4& t = s.transforms[i];
    s.inverses.push_back(glm::inverse(t));
    values.emplace_back(ToBox(s.graph->GetBounds({s.ids[i]})), static_cast<uint32_t>(i));
    const rect index_bounds = s.indices[i]->Bounds(glm::mat4(1.0f));
    probe.Set(s.ids[i], index_bounds, s.indices[i]->Bounds(t), t, s.inverses[i],
              s.indices[i]->HitsOnlyOnShape(), s.indices[i]->HitsWhenCovered());
  }
  std::vector<ElementId> walked;
  probe.Query(rect::CreateAtPoint(glm::vec2(-1e7f, -1e7f), 1, 1), true, &walked);
  s.walked = walked.size();
  s.transforms.clear();
  s.peer = bgi::rtree<PeerValue, bgi::quadratic<16>>(values.begin(), values.end());
  // Half of the taps at an element's centre (mostly hits), half anywhere.
  for (int i = 0; i < 256; ++i) {
    if (i % 2 == 0) {
      s.tap_points.push_back(s.graph->GetBounds({s.ids[(*rng)() % s.ids.size()]}).Center());
    } else {
      s.tap_points.push_back(glm::vec2(pos(*rng), pos(*rng)));
    }
    s.regions.push_back(rect::CreateAtPoint(glm::vec2(pos(*rng), pos(*rng)), 1000, 1000));
  }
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
  std::uniform_real_distribution<float> pos(0, side), angle(0, 6.28f);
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
    s.transforms.push_back(t);
  }
  Finish(side, &rng, &s);
  return slot.get();
}

// ---- Loaded scenes

constexpr int kDrawings = 512;

// The stored bundles of the drawings: ribbons drawn near the origin at random angles and
// sizes, as a stroke drawn there is stored (its transform unpacks its packed positions).
const std::vector<proto::ElementBundle>& Drawings() {
  static const std::vector<proto::ElementBundle> drawings = [] {
    std::vector<proto::ElementBundle> out;
    std::mt19937 rng(451);
    std::uniform_real_distribution<float> angle(0, 6.2831853f), unit(0, 1);
    for (int k = 0; k < kDrawings; ++k) {
      Mesh mesh = testing::WavyRibbon(94, 0.37 * k);
      const float size = 0.6f * std::pow(40.0f, unit(rng));
      const glm::mat4 m = glm::scale(glm::rotate(glm::mat4(1.0f), angle(rng), glm::vec3(0, 0, 1)),
                                     glm::vec3(size, size, 1));
      for (vertex& v : mesh.verts) {
        v.position = glm::vec2(m * glm::vec4(v.position, 0, 1));
        v.color = glm::vec4(0.2f, 0.3f, 0.6f, 1.0f);
      }
      ProcessedLine line(ElementId(ElementId::kPoly, 1));
      line.AddLod(mesh, VertexColored, 1.0f);
      CallbackFlags flags;
      flags.any = flags.flag_1 = true;
      SerializedElement serialized("drawing", ElementId(ElementId::kPoly, 1),
                                   SourceDetails::FromEngine(), flags);
      Serialize(&serialized, line);
      out.push_back(*serialized.bundle);
    }
    return out;
  }();
  return drawings;
}

// The snapshot bytes of `n` strokes spread over [0, side]^2, each one of the drawings;
// `drawing_of` receives each stroke's drawing by uuid.
std::string LoadedSnapshotBytes(int n, float side,
                                std::unordered_map<std::string, int>* drawing_of) {
  SingleUserDocument document(std::make_shared<InMemoryStorage>());
  std::mt19937 rng(static_cast<uint32_t>(n) + 7);
  std::uniform_real_distribution<float> pos(0, side), angle(0, 6.2831853f), unit(0, 1);
  for (int i = 0; i < n; ++i) {
    const int k = static_cast<int>(rng() % kDrawings);
    proto::ElementBundle bundle = Drawings()[k];
    const std::string uuid = StringPrintf("%08x-5a2b-11ee-9d4f-0242ac120002", i);
    bundle.set_uuid(uuid);
    (*drawing_of)[uuid] = k;
    glm::mat4 stored(1.0f);
    util::ReadFromProto(bundle.transform(), &stored);
    // Drawn elsewhere; a quarter turned and scaled as a whole afterwards.
    glm::mat4 place = glm::translate(glm::mat4(1.0f), glm::vec3(pos(rng), pos(rng), 0));
    if (i % 4 == 0) {
      place = glm::rotate(place, angle(rng), glm::vec3(0, 0, 1));
      const float scale = 0.05f * std::pow(100.0f, unit(rng));
      place = glm::scale(place, glm::vec3(scale, scale, 1));
    }
    util::WriteToProto(bundle.mutable_transform(), place * stored);
    document.Add(bundle, "");
  }
  return document.GetSnapshot(true).SerializeAsString();
}

// A scene of `n` strokes loaded from a snapshot: each stored bundle converted as a load
// converts it, its transform given to the scene with its drawing's tree.
Scene* GetLoadedScene(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& slot = scenes[n];
  if (slot) return slot.get();
  slot = std::make_unique<Scene>();
  Scene& s = *slot;
  s.graph = std::make_unique<SceneGraph>(nullptr, nullptr, s.factory);
  const float side = 300.0f * std::sqrt(static_cast<float>(n));
  std::unordered_map<std::string, int> drawing_of;
  proto::Snapshot snapshot;
  if (!snapshot.ParseFromString(LoadedSnapshotBytes(n, side, &drawing_of))) return nullptr;
  std::vector<std::shared_ptr<spatial::SpatialIndex>> trees(kDrawings);
  for (const proto::ElementBundle& stored : snapshot.alive_elements()) {
    ElementId id;
    if (!s.graph->GetNextPolyId(stored.uuid(), &id)) return nullptr;
    std::unique_ptr<ProcessedLine> line =
        BundleProtoConverter(std::make_shared<const proto::ElementBundle>(stored)).Convert(id);
    if (line == nullptr || line->meshes.size() != 1) return nullptr;
    std::shared_ptr<spatial::SpatialIndex>& tree = trees[drawing_of.at(stored.uuid())];
    if (!tree) tree = std::make_shared<spatial::RTree>(*line->meshes.front());
    s.factory->GiveNext(tree);
    s.graph->AddStroke(testing::MakeLine(id, {1.0f}, line->transform),
                       testing::MakeSerialized(stored.uuid(), id, SourceDetails::FromEngine(),
                                               false),
                       ElementId());
    s.ids.push_back(id);
    s.indices.push_back(tree);
    s.transforms.push_back(line->transform);
  }
  std::mt19937 rng(static_cast<uint32_t>(n));
  Finish(side, &rng, &s);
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
void RunQueries(benchmark::State& state, Kind kind, bool loaded = false) {
  const int n = static_cast<int>(state.range(0));
  Scene* s = loaded ? GetLoadedScene(n) : GetScene(n);
  if (s == nullptr) {
    state.SkipWithError("the snapshot did not load");
    return;
  }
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
  if (!kPeer) {
    state.counters["mismatches"] = Mismatches(s);
    state.counters["walked"] = static_cast<double>(s->walked);
  }
}

void BM_TapTop(benchmark::State& state) { RunQueries<false>(state, kTop); }
void BM_TapTop_Peer(benchmark::State& state) { RunQueries<true>(state, kTop); }
void BM_TapAll(benchmark::State& state) { RunQueries<false>(state, kTapAll); }
void BM_TapAll_Peer(benchmark::State& state) { RunQueries<true>(state, kTapAll); }
void BM_Region(benchmark::State& state) { RunQueries<false>(state, kRegion); }
void BM_Region_Peer(benchmark::State& state) { RunQueries<true>(state, kRegion); }

void BM_LoadedTapTop(benchmark::State& state) { RunQueries<false>(state, kTop, true); }
void BM_LoadedTapTop_Peer(benchmark::State& state) { RunQueries<true>(state, kTop, true); }
void BM_LoadedTapAll(benchmark::State& state) { RunQueries<false>(state, kTapAll, true); }
void BM_LoadedTapAll_Peer(benchmark::State& state) { RunQueries<true>(state, kTapAll, true); }
void BM_LoadedRegion(benchmark::State& state) { RunQueries<false>(state, kRegion, true); }
void BM_LoadedRegion_Peer(benchmark::State& state) { RunQueries<true>(state, kRegion, true); }

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
#define LOADED_SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_TapTop) SIZES;
BENCHMARK(BM_TapTop_Peer) SIZES;
BENCHMARK(BM_TapAll) SIZES;
BENCHMARK(BM_TapAll_Peer) SIZES;
BENCHMARK(BM_Region) SIZES;
BENCHMARK(BM_Region_Peer) SIZES;
BENCHMARK(BM_LoadedTapTop) LOADED_SIZES;
BENCHMARK(BM_LoadedTapTop_Peer) LOADED_SIZES;
BENCHMARK(BM_LoadedTapAll) LOADED_SIZES;
BENCHMARK(BM_LoadedTapAll_Peer) LOADED_SIZES;
BENCHMARK(BM_LoadedRegion) LOADED_SIZES;
BENCHMARK(BM_LoadedRegion_Peer) LOADED_SIZES;

// ---- The start of a back: listing the view

// The view the renderer's back lists when it starts: the whole scene with a margin, with
// the visibility drawing asks for.
RegionQuery WholeView(const Scene& s) {
  RegionQuery query = Query(rect(-500, -500, s.side + 500, s.side + 500));
  query.visibility = kVisibilityRenderer;
  return query;
}

void BM_ViewListing(benchmark::State& state) {
  Scene* s = GetScene(static_cast<int>(state.range(0)));
  const RegionQuery query = WholeView(*s);
  std::vector<ElementId> listed;
  for (auto _ : state) {
    listed.clear();
    s->graph->ElementsInRegion(query, &listed);
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["listed"] = static_cast<double>(listed.size());
}

// The bounds query of the same view, on a bounds index given what the scene's is given.
void BM_ViewBoundsQuery(benchmark::State& state) {
  Scene* s = GetScene(static_cast<int>(state.range(0)));
  const RegionQuery query = WholeView(*s);
  const rect world = ElementBoundsIndex::Grow(query.region);
  const bool clear_area = ElementBoundsIndex::HasClearArea(query.region, world);
  const ElementBoundsIndex::Enclosure enclosure =
      ElementBoundsIndex::Enclosure::Of(query.region, query.transform);
  std::vector<ElementId> found, enclosed;
  for (auto _ : state) {
    found.clear();
    enclosed.clear();
    s->probe->Query(world, clear_area, &enclosure, &found, &enclosed);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["found"] = static_cast<double>(found.size() + enclosed.size());
}

BENCHMARK(BM_ViewListing) SIZES;
BENCHMARK(BM_ViewBoundsQuery) SIZES;

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
