// Whole-document snapshots of a single-user document with 10,000 elements and an undo
// history (10,000 adds, 2,000 removes, 1,000 transform changes, 500 of them undone):
// GetSnapshot with and without the history, loading a document from each, serializing
// and parsing, and the page's mutation-packet extraction over the full snapshot.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "proto/document.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"

namespace corvane {
namespace {

// Times snapshot, load, serialization and undo work against one document that all the benchmarks
// share. It is built on the first call to SharedDocument, which each benchmark makes before its
// timed loop, so the build is not measured. Because the document is shared, a benchmark that
// changes it has to put it back, or the ones that run later measure something else.
constexpr int kElements = 10000;

std::string Uuid(uint32_t i) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", i);
  return text;
}

// A stroke-sized element: 256 bytes of opaque data.
proto::ElementBundle Bundle(uint32_t i) {
  proto::ElementBundle bundle;
  bundle.set_uuid(Uuid(i));
  bundle.mutable_element()->set_opaque_text(std::string(256, static_cast<char>('a' + i % 26)));
  bundle.mutable_transform()->set_tx(static_cast<float>(i));
  return bundle;
}

std::shared_ptr<SingleUserDocument> BuildDocument() {
  auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
  for (uint32_t i = 0; i < kElements; ++i) document->Add(Bundle(i), "");
  // Removes elements 0, 5, ... 9995, which leaves 8,000 alive. The transform changes below go to
  // elements 1, 6, ... 4996, so they never name a removed one.
  for (uint32_t i = 0; i < 2000; ++i) document->Remove({Uuid(i * 5)});
  for (uint32_t i = 0; i < 1000; ++i) {
    proto::ElementMutation mutation;
    mutation.add_uuids(Uuid(i * 5 + 1));
    mutation.add_transforms()->set_ty(static_cast<float>(i));
    document->ApplyMutation(mutation);
  }
  // Leaves both applied and undone steps in the history: 500 of the 13,000 edits are undone and
  // 12,500 stay applied.
  for (int i = 0; i < 500; ++i) document->Undo();
  return document;
}

const std::shared_ptr<SingleUserDocument>& SharedDocument() {
  // A function-local static is initialized once, on first use. The benchmark library may call a
  // benchmark function several times while it settles the iteration count, and none of those calls
  // rebuilds the document.
  static const std::shared_ptr<SingleUserDocument> document = BuildDocument();
  return document;
}

void BM_GetSnapshot(benchmark::State& state) {
  const bool without_undo = state.range(0) != 0;
  SingleUserDocument* document = SharedDocument().get();
  size_t bytes = 0;
  for (auto _ : state) {
    proto::Snapshot snapshot = document->GetSnapshot(without_undo);
    // The size is computed inside the loop, so its cost is part of the measured time.
    bytes = snapshot.ByteSizeLong();
    benchmark::DoNotOptimize(snapshot.fingerprint());
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetSnapshot)->Arg(0)->Arg(1)->ArgName("without_undo")->Unit(benchmark::kMillisecond);

void BM_LoadFromSnapshot(benchmark::State& state) {
  const proto::Snapshot snapshot = SharedDocument()->GetSnapshot(state.range(0) != 0);
  for (auto _ : state) {
    // New storage in every iteration makes each load start from nothing; destroying the loaded
    // document is timed too.
    SingleUserDocument loaded(std::make_shared<InMemoryStorage>(), snapshot);
    benchmark::DoNotOptimize(loaded.IsEmpty());
  }
}
BENCHMARK(BM_LoadFromSnapshot)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("without_undo")
    ->Unit(benchmark::kMillisecond);

void BM_SnapshotSerializeAndParse(benchmark::State& state) {
  const proto::Snapshot snapshot = SharedDocument()->GetSnapshot(false);
  for (auto _ : state) {
    const std::string bytes = snapshot.SerializeAsString();
    proto::Snapshot parsed;
    benchmark::DoNotOptimize(parsed.ParseFromString(bytes));
  }
  // The message size is counted once per iteration, although the bytes are both written and
  // parsed.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(snapshot.ByteSizeLong()));
}
BENCHMARK(BM_SnapshotSerializeAndParse)->Unit(benchmark::kMillisecond);

void BM_ExtractMutationPacket(benchmark::State& state) {
  const proto::Snapshot snapshot = SharedDocument()->GetSnapshot(false);
  for (auto _ : state) {
    proto::MutationPacket packet;
    benchmark::DoNotOptimize(ExtractMutationPacket(snapshot, &packet));
  }
}
BENCHMARK(BM_ExtractMutationPacket)->Unit(benchmark::kMillisecond);

void BM_UndoRedoOnLargeDocument(benchmark::State& state) {
  SingleUserDocument* document = SharedDocument().get();
  for (auto _ : state) {
    // Undo comes first and Redo reapplies the same step, so each iteration hands the shared
    // document back as it found it.
    document->Undo();
    document->Redo();
  }
}
BENCHMARK(BM_UndoRedoOnLargeDocument);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
