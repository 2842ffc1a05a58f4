// Loading a large document: the page's snapshot bytes parsed, handed to a single-user
// document and set on the engine, until the scene holds every element with its vertex
// buffers, against a bare parse of the same bytes (the peer). Each stroke is stored with
// one 96-vertex level of detail and 48 input points. Also reports the longest frame of
// the load and the number of frames it took. Frames are drawn either back to back or
// one every 1/60 s, as a host showing the page draws them; back to back, the software
// GL driver's threads draw all the time and take cores from the engine's worker.
// BM_ConvertStoredStrokes times the worker's half alone: every stored bundle of the
// 10,000-stroke snapshot converted into a drawable line on one thread, as the worker
// converts them during the load.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/public/vengine.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/stringprintf.h"
#include "glm/gtc/matrix_transform.hpp"
#include "proto/document.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/engine_fixture.h"

namespace corvane {
namespace {

constexpr int kStrokeVertices = 96;
constexpr int kInputPoints = 48;

// A wavy ribbon of 48 vertex pairs (96 vertices, 94 triangles) in the stroke's own
// space, with 48 input points along its middle.
std::unique_ptr<ProcessedLine> RibbonLine(ElementId id, int variant) {
  Mesh mesh;
  const int pairs = kStrokeVertices / 2;
  for (int i = 0; i < pairs; ++i) {
    const float x = 4.0f * static_cast<float>(i);
    const float y = 10.0f * std::sin(0.2f * static_cast<float>(i + variant));
    for (float side : {-2.0f, 2.0f}) {
      vertex v;
      v.position = glm::vec2(x, y + side);
      v.color = glm::vec4(0.2f, 0.3f, 0.6f, 1.0f);
      mesh.verts.push_back(v);
    }
  }
  for (int i = 0; i + 1 < pairs; ++i) {
    const auto a = static_cast<uint16_t>(2 * i);
    mesh.idx.insert(mesh.idx.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                     static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                                     static_cast<uint16_t>(a + 2)});
  }
  auto line = std::make_unique<ProcessedLine>(id);
  line->AddLod(mesh, VertexColored, 1.0f);
  line->transform = line->meshes.front()->object_matrix;
  for (int i = 0; i < kInputPoints; ++i) {
    const float x = 4.0f * static_cast<float>(i) * static_cast<float>(pairs) / kInputPoints;
    line->input_points.AddInputSample(
        glm::vec2(x, 10.0f * std::sin(0.2f * static_cast<float>(i + variant))), 0.01 * i);
  }
  return line;
}

// The stored bundle of stroke `i`, placed on a grid of 100 columns.
proto::ElementBundle StrokeBundle(int i) {
  const std::string uuid = StringPrintf("%08x-5a2b-11ee-9d4f-0242ac120002", i);
  CallbackFlags flags;
  flags.any = flags.flag_1 = flags.flag_3 = true;
  SerializedElement serialized(uuid, ElementId(ElementId::kPoly, 1), SourceDetails::FromEngine(),
                               flags);
  Serialize(&serialized, *RibbonLine(ElementId(ElementId::kPoly, 1), i % 31));
  proto::ElementBundle bundle = *serialized.bundle;
  proto::AffineTransform* transform = bundle.mutable_transform();
  transform->set_tx(transform->tx() + 200.0f * static_cast<float>(i % 100));
  transform->set_ty(transform->ty() + 30.0f * static_cast<float>(i / 100));
  return bundle;
}

// The snapshot bytes of a document of `n` strokes, as the page would send them.
const std::string& SnapshotBytes(int n) {
  static std::string bytes[2];
  std::string& slot = bytes[n > 1000 ? 1 : 0];
  if (slot.empty()) {
    SingleUserDocument document(std::make_shared<InMemoryStorage>());
    for (int i = 0; i < n; ++i) document.Add(StrokeBundle(i), "");
    slot = document.GetSnapshot(true).SerializeAsString();
  }
  return slot;
}

constexpr std::chrono::microseconds kFrameInterval(16667);

size_t SceneElementCount(VEngine& engine) {
  return engine.GetService<SceneGraph>()->element_index()->size();
}

void BM_SnapshotToReadyScene(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool paced = state.range(1) != 0;
  const std::string& bytes = SnapshotBytes(n);
  double longest_frame_ms = 0;
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto fixture = std::make_unique<testing::EngineFixture>(800, 600);
    if (!fixture->IsValid()) {
      state.SkipWithError("no GL context");
      return;
    }
    fixture->engine().Draw();
    state.ResumeTiming();

    // As the page's load message does: the parsed snapshot is given up to the document.
    proto::Snapshot snapshot;
    if (!snapshot.ParseFromString(bytes)) state.SkipWithError("parse failed");
    fixture->engine().SetDocument(std::make_shared<SingleUserDocument>(
        std::make_shared<InMemoryStorage>(), std::move(snapshot)));
    int frame = 0;
    while (SceneElementCount(fixture->engine()) < static_cast<size_t>(n)) {
      const auto start = std::chrono::steady_clock::now();
      fixture->engine().Draw();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longest_frame_ms = std::max(longest_frame_ms, took.count());
      if (++frame > 1000000) {
        state.SkipWithError("the scene never filled");
        break;
      }
      // The worker converts while the main thread is between frames.
      if (paced) {
        std::this_thread::sleep_until(start + kFrameInterval);
      } else {
        std::this_thread::yield();
      }
    }
    frames = frame;

    state.PauseTiming();
    fixture.reset();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest_frame_ms;
  state.counters["frames"] = frames;
  state.counters["snapshot_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SnapshotToReadyScene)
    ->ArgNames({"strokes", "paced"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ConvertStoredStrokes(benchmark::State& state) {
  proto::Snapshot snapshot;
  if (!snapshot.ParseFromString(SnapshotBytes(static_cast<int>(state.range(0))))) {
    state.SkipWithError("parse failed");
    return;
  }
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
    bundles.push_back(std::make_shared<const proto::ElementBundle>(bundle));
  }
  std::vector<std::unique_ptr<ProcessedLine>> lines(bundles.size());
  for (auto _ : state) {
    for (size_t i = 0; i < bundles.size(); ++i) {
      lines[i] = BundleProtoConverter(bundles[i]).Convert(ElementId(ElementId::kPoly, 1));
      if (lines[i] == nullptr) state.SkipWithError("a stroke did not convert");
    }
    // The lines live until all are made, as they do in the scene; freeing them is not timed.
    state.PauseTiming();
    for (std::unique_ptr<ProcessedLine>& line : lines) line.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bundles.size()));
}
BENCHMARK(BM_ConvertStoredStrokes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peer: a bare parse of the same bytes.
void BM_ParseSnapshotBytes(benchmark::State& state) {
  const std::string& bytes = SnapshotBytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    proto::Snapshot snapshot;
    benchmark::DoNotOptimize(snapshot.ParseFromString(bytes));
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseSnapshotBytes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
