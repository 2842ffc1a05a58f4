// The scene graph's per-frame paths: reading the z-order after a stream of additions on
// top, one removal per frame, region queries over many elements (candidates from the
// scene's bounds index, or a walk of every element when most of them are candidates) and
// transform batches of whole selections. Then edits whose cost must follow what they
// touch, not the size of the scene: additions each below the one before with a query in
// between, a chain of pending elements landing where they were placed, and a stack of
// elements removed in one batch, or a tenth of it (the scene, and the bounds index alone).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/scene/graph/element_bounds_index.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/types/element_index.h"
#include "glm/gtc/matrix_transform.hpp"
#include "test_support/fake_spatial_index.h"
#include "proto/elements.pb.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

ElementId Id(uint32_t serial) { return ElementId(ElementId::kPoly, serial); }

// One frame: an element added on top, then the whole z-order read.
void BM_GetIdsAfterAddToTop(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  ElementIndex<ElementId> index;
  for (uint32_t i = 1; i <= n; ++i) index.AddToTop(Id(i));
  uint32_t next = n + 1;
  for (auto _ : state) {
    index.AddToTop(Id(next++));
    benchmark::DoNotOptimize(index.GetIds().data());
  }
  state.counters["rebuilds"] = static_cast<double>(index.id_cache_rebuilds());
}
BENCHMARK(BM_GetIdsAfterAddToTop)->Arg(10000)->Arg(100000);

// One frame: one element removed (and another added, keeping the size), then the whole
// z-order read, which rebuilds the cache once.
void BM_GetIdsAfterRemove(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  ElementIndex<ElementId> index;
  for (uint32_t i = 1; i <= n; ++i) index.AddToTop(Id(i));
  uint32_t oldest = 1;
  uint32_t next = n + 1;
  for (auto _ : state) {
    index.Remove(Id(oldest++));
    index.AddToTop(Id(next++));
    benchmark::DoNotOptimize(index.GetIds().data());
  }
}
BENCHMARK(BM_GetIdsAfterRemove)->Arg(10000)->Arg(100000);

// The position cache after a removal, as the triple-buffered renderer sorts by it.
void BM_RefreshPositionCacheAfterRemove(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  ElementIndex<ElementId> index;
  for (uint32_t i = 1; i <= n; ++i) index.AddToTop(Id(i));
  uint32_t oldest = 1;
  uint32_t next = n + 1;
  for (auto _ : state) {
    index.Remove(Id(oldest++));
    index.AddToTop(Id(next++));
    index.RefreshPositionCache();
    benchmark::DoNotOptimize(index.position_cache().size());
  }
}
BENCHMARK(BM_RefreshPositionCacheAfterRemove)->Arg(10000)->Arg(100000);

// Hears every change and keeps nothing.
class NullElementListener : public IElementListener {
 public:
  void ElementAdded(const proto::ElementBundle&, const std::string&,
                    const proto::SourceDetails&) override {}
  void ElementsMutated(const proto::ElementMutation&, const proto::SourceDetails&) override {}
  void ElementsRemoved(const proto::ElementIdList&, const proto::SourceDetails&) override {}
};

// A scene of unit squares; `hit_percent` of them lie under the origin, the rest far away.
class Scene {
 public:
  Scene(int n, int hit_percent)
      : factory_(std::make_shared<testing::FakeSpatialIndexFactory>()),
        listener_(std::make_shared<NullElementListener>()),
        graph_(nullptr, listener_, factory_) {
    const int hits = n * hit_percent / 100;
    for (int i = 0; i < n; ++i) {
      const std::string uuid = "e" + std::to_string(i);
      ElementId id;
      graph_.GetNextPolyId(uuid, &id);
      const float offset = i < hits ? 0.0f : 100.0f + static_cast<float>(i);
      const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(offset, offset, 0));
      graph_.AddStroke(testing::MakeLine(id, {1.0f}, t),
                       testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false),
                       ElementId());
      ids_.push_back(id);
    }
  }
  SceneGraph& graph() { return graph_; }
  const std::vector<ElementId>& ids() const { return ids_; }

 private:
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory_;
  std::shared_ptr<NullElementListener> listener_;
  SceneGraph graph_;
  std::vector<ElementId> ids_;
};

RegionQuery PointQuery() {
  RegionQuery query;
  query.region = rect::CreateAtPoint(glm::vec2(0.5f, 0.5f), 0.1f, 0.1f);
  return query;
}

// Args: elements, percentage of them hit.
void BM_ElementsInRegion(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const RegionQuery query = PointQuery();
  std::vector<ElementId> out;
  for (auto _ : state) {
    out.clear();
    scene.graph().ElementsInRegion(query, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["hits"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ElementsInRegion)->Args({10000, 1})->Args({10000, 50})->Unit(benchmark::kMicrosecond);

// A segment query along a rotated region, as the eraser makes on each move.
void BM_SegmentQuery(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RegionQuery query;
  query.region = rect(-2, -0.1f, 2, 0.1f);
  query.transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0)), 0.7f,
                                glm::vec3(0, 0, 1));
  std::vector<ElementId> out;
  for (auto _ : state) {
    out.clear();
    scene.graph().ElementsInRegion(query, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["hits"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SegmentQuery)->Args({10000, 1})->Args({10000, 50})->Unit(benchmark::kMicrosecond);

void BM_TopElementInRegion(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const RegionQuery query = PointQuery();
  for (auto _ : state) {
    ElementId top;
    benchmark::DoNotOptimize(scene.graph().TopElementInRegion(query, &top));
  }
}
BENCHMARK(BM_TopElementInRegion)->Args({10000, 1})->Args({10000, 50})->Unit(benchmark::kMicrosecond);

// A selection of 1,000 elements moved in one batch (records, snapshots, notification).
void BM_TransformElements(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n, 100);
  std::vector<glm::mat4> matrices(static_cast<size_t>(n));
  float dx = 0;
  for (auto _ : state) {
    dx += 1.0f;
    for (auto& m : matrices) m = glm::translate(glm::mat4(1.0f), glm::vec3(dx, 0, 0));
    scene.graph().TransformElements(scene.ids(), matrices, SourceDetails::FromEngine());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformElements)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A scene graph built and edited by one row, with the elements it adds made beforehand
// (outside the timing): unit squares, element i at `at(i)`.
class EditedScene {
 public:
  template <typename At>
  EditedScene(int n, At at)
      : factory_(std::make_shared<testing::FakeSpatialIndexFactory>()),
        listener_(std::make_shared<NullElementListener>()),
        graph_(nullptr, listener_, factory_) {
    for (int i = 0; i < n; ++i) {
      const std::string uuid = "e" + std::to_string(i);
      ElementId id;
      graph_.GetNextPolyId(uuid, &id);
      const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(at(i), 0));
      ids_.push_back(id);
      lines_.push_back(testing::MakeLine(id, {1.0f}, t));
      serialized_.push_back(testing::MakeSerialized(uuid, id, SourceDetails::FromEngine(), false));
    }
  }

  ElementId id(int i) const { return ids_[static_cast<size_t>(i)]; }
  const std::vector<ElementId>& ids() const { return ids_; }
  // Puts element i directly below `below` (or on top).
  void Land(int i, ElementId below) {
    graph_.AddStroke(std::move(lines_[static_cast<size_t>(i)]),
                     std::move(serialized_[static_cast<size_t>(i)]), below);
  }
  SceneGraph& graph() { return graph_; }

 private:
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory_;
  std::shared_ptr<NullElementListener> listener_;
  SceneGraph graph_;
  std::vector<ElementId> ids_;
  std::vector<std::unique_ptr<ProcessedLine>> lines_;
  std::vector<std::unique_ptr<SerializedElement>> serialized_;
};

// Runs `edit` on a scene made by `make` for each iteration; only `edit` is timed.
template <typename Make, typename Edit>
void TimeEdits(benchmark::State& state, Make make, Edit edit) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<EditedScene> scene = make();
    state.ResumeTiming();
    edit(scene.get());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

glm::vec2 OnALine(int i) { return glm::vec2(2.0f * static_cast<float>(i), 0); }

// n + 1 elements along a line, the first of them landed.
std::unique_ptr<EditedScene> LineWithFirstLanded(int n) {
  auto scene = std::make_unique<EditedScene>(n + 1, OnALine);
  scene->Land(0, ElementId());
  return scene;
}

// Elements spread along a line, each landing directly below the one landed before it
// (`below_previous`) or on top, with a query of a small region between two landings (as a
// tool asks while a document sends elements back one by one).
void AddEachWithQueries(benchmark::State& state, bool below_previous) {
  const int n = static_cast<int>(state.range(0));
  const RegionQuery query = PointQuery();
  std::vector<ElementId> out;
  TimeEdits(
      state,
      [n] { return LineWithFirstLanded(n); },
      [n, below_previous, &query, &out](EditedScene* scene) {
        for (int i = 1; i <= n; ++i) {
          scene->Land(i, below_previous ? scene->id(i - 1) : ElementId());
          out.clear();
          scene->graph().ElementsInRegion(query, &out);
        }
        benchmark::DoNotOptimize(out.data());
      });
}

void BM_AddEachBelowThePreviousWithQueries(benchmark::State& state) {
  AddEachWithQueries(state, true);
}
BENCHMARK(BM_AddEachBelowThePreviousWithQueries)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The same with each element added on top, which never moved other elements' places: how
// the scene's own work per element (its maps, the bounds index's tree) grows with its
// size on this machine, to read the rows around it by.
void BM_AddEachOnTopWithQueries(benchmark::State& state) { AddEachWithQueries(state, false); }
BENCHMARK(BM_AddEachOnTopWithQueries)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// N pending elements placed each directly below the one placed before (all pending at
// once, as an undo that puts back a run of neighbours), then landing in the order they
// were placed.
void BM_PendingChainLandingInOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TimeEdits(
      state,
      [n] { return LineWithFirstLanded(n); },
      [n](EditedScene* scene) {
        SceneGraph& graph = scene->graph();
        for (int i = 1; i <= n; ++i) graph.PlacePending(scene->id(i), scene->id(i - 1));
        for (int i = 1; i <= n; ++i) scene->Land(i, graph.LandingBelow(scene->id(i), ElementId()));
      });
}
BENCHMARK(BM_PendingChainLandingInOrder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// N elements stacked exactly over each other among N others spread out, all filed by a
// query; then the stack is removed in one batch and the next query asks where it was.
void BM_RemoveStackInOneBatch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RegionQuery query = PointQuery();
  std::vector<ElementId> out;
  TimeEdits(
      state,
      [n, &query, &out] {
        // Even elements are stacked under the query, odd ones spread out.
        auto scene = std::make_unique<EditedScene>(
            2 * n, [](int i) { return i % 2 == 0 ? glm::vec2(0, 0) : OnALine(i + 10); });
        for (int i = 0; i < 2 * n; ++i) scene->Land(i, ElementId());
        out.clear();
        scene->graph().ElementsInRegion(query, &out);
        return scene;
      },
      [n, &query, &out](EditedScene* scene) {
        std::vector<ElementId> stack;
        stack.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) stack.push_back(scene->id(2 * i));
        scene->graph().RemoveElements(stack, SourceDetails::FromEngine());
        out.clear();
        scene->graph().ElementsInRegion(query, &out);
        benchmark::DoNotOptimize(out.data());
      });
}
BENCHMARK(BM_RemoveStackInOneBatch)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A tenth of a stack of n elements (exactly over each other), spread over its z-order,
// removed in one batch, and the next query where the stack is; beside it the same with
// the whole stack (a clear).
void RemoveFromStack(benchmark::State& state, int every) {
  const int n = static_cast<int>(state.range(0));
  const RegionQuery query = PointQuery();
  std::vector<ElementId> out;
  TimeEdits(
      state,
      [n, &query, &out] {
        auto scene = std::make_unique<EditedScene>(n, [](int) { return glm::vec2(0, 0); });
        for (int i = 0; i < n; ++i) scene->Land(i, ElementId());
        out.clear();
        scene->graph().ElementsInRegion(query, &out);
        return scene;
      },
      [n, every, &query, &out](EditedScene* scene) {
        std::vector<ElementId> removed;
        for (int i = 0; i < n; i += every) removed.push_back(scene->id(i));
        scene->graph().RemoveElements(removed, SourceDetails::FromEngine());
        out.clear();
        scene->graph().ElementsInRegion(query, &out);
        benchmark::DoNotOptimize(out.data());
      });
}
void BM_RemoveTenthOfStack(benchmark::State& state) { RemoveFromStack(state, 10); }
void BM_RemoveWholeStack(benchmark::State& state) { RemoveFromStack(state, 1); }
BENCHMARK(BM_RemoveTenthOfStack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveWholeStack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bounds index alone: n identical boxes (and, for the second row, n more spread along
// a line) filed by a query, then a tenth of the stack (spread over the order they were
// set in) or all of it removed, and the next query.
void RemoveFromIndexedStack(benchmark::State& state, int every, bool spread) {
  const int n = static_cast<int>(state.range(0));
  const glm::mat4 identity(1.0f);
  const rect box(0, 0, 1, 1);
  const rect near(0.4f, 0.4f, 0.6f, 0.6f);
  std::vector<ElementId> out;
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<ElementBoundsIndex>();
    for (int i = 0; i < n; ++i) index->Set(Id(static_cast<uint32_t>(i + 1)), box, box, identity, identity, true);
    for (int i = 0; spread && i < n; ++i) {
      const rect far = box.Transform(glm::translate(identity, glm::vec3(OnALine(i + 10), 0)));
      index->Set(Id(static_cast<uint32_t>(n + i + 1)), far, far, identity, identity, true);
    }
    out.clear();
    index->Query(near, true, &out);
    state.ResumeTiming();
    for (int i = 0; i < n; i += every) index->Remove(Id(static_cast<uint32_t>(i + 1)));
    out.clear();
    index->Query(near, true, &out);
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    index.reset();
    state.ResumeTiming();
  }
  state.counters["left"] = static_cast<double>(out.size());
}
void BM_BoundsIndexRemoveTenthOfStack(benchmark::State& state) {
  RemoveFromIndexedStack(state, 10, false);
}
void BM_BoundsIndexRemoveStackAmongSpread(benchmark::State& state) {
  RemoveFromIndexedStack(state, 1, true);
}
BENCHMARK(BM_BoundsIndexRemoveTenthOfStack)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundsIndexRemoveStackAmongSpread)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
