// Snapshots through the page protocol: "getSnapshot" (the document's snapshot with its
// undo history, serialized into the reply's byte buffer) and "loadFromSnapshot" (the
// page's bytes parsed and a new single-user document built over in-memory storage), for
// documents of 1,000 and 10,000 elements. The engine's replay of the scene is not part
// of these figures.
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "engine/util/stringprintf.h"
#include "platform/kx/var.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/tolm/page_messages.h"
#include "test_support/recording_page_target.h"

namespace corvane {
namespace {

// Messages reach a real single-user document; replies are kept only until the next.
class DocumentTarget : public testing::RecordingPageTarget {
 public:
  DocumentTarget()
      : document(std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>())) {}

  void GetSnapshot(proto::Snapshot* out) override { *out = document->GetSnapshot(false); }
  void LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) override {
    loaded = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(), snapshot);
  }
  void Clear() override {}
  void PostMessage(const kx::Var& message) override { last_reply = message; }

  std::shared_ptr<SingleUserDocument> document;
  std::shared_ptr<SingleUserDocument> loaded;
  kx::Var last_reply;
};

void Fill(SingleUserDocument* document, int count) {
  for (int i = 0; i < count; ++i) {
    proto::ElementBundle bundle;
    bundle.set_uuid(StringPrintf("%08x-5a2b-11ee-9d4f-0242ac120002", i));
    // About the size of a short stored stroke's opaque part.
    bundle.mutable_element()->set_opaque_text(std::string(160, static_cast<char>('a' + i % 26)));
    bundle.mutable_transform()->set_tx(static_cast<float>(i));
    document->Add(bundle, "");
  }
}

kx::Var Message(const char* name, const kx::Var& param = kx::Var()) {
  kx::VarArray message;
  message.Set(0, kx::Var(name));
  message.Set(1, param);
  return message;
}

void BM_GetSnapshot(benchmark::State& state) {
  DocumentTarget target;
  Fill(target.document.get(), static_cast<int>(state.range(0)));
  const kx::Var message = Message("getSnapshot");
  for (auto _ : state) {
    HandlePageMessage(message, &target);
    benchmark::DoNotOptimize(target.last_reply);
  }
  const kx::VarArrayBuffer bytes(kx::VarDictionary(target.last_reply).Get("snapshot"));
  state.counters["snapshot_bytes"] = bytes.ByteLength();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetSnapshot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadFromSnapshot(benchmark::State& state) {
  DocumentTarget target;
  Fill(target.document.get(), static_cast<int>(state.range(0)));
  HandlePageMessage(Message("getSnapshot"), &target);
  const kx::Var load =
      Message("loadFromSnapshot", kx::VarDictionary(target.last_reply).Get("snapshot"));
  for (auto _ : state) {
    HandlePageMessage(load, &target);
    benchmark::DoNotOptimize(target.loaded);
  }
  state.counters["elements"] = target.loaded ? target.loaded->LiveElementCount() : 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadFromSnapshot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
