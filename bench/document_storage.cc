// Document edit latency on a large in-memory storage (each edit kind applied and undone,
// and an applied edit undone and redone, with undo/redo notifications sent to one
// listener), and snapshot write and read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/public/host/ielement_listener.h"
#include "proto/document.pb.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/document/storage/storage_action.h"

namespace corvane {
namespace {

class NullElementListener : public IElementListener {
 public:
  void ElementAdded(const proto::ElementBundle& bundle, const std::string&,
                    const proto::SourceDetails&) override {
    benchmark::DoNotOptimize(bundle.uuid().data());
  }
  void ElementsMutated(const proto::ElementMutation& m, const proto::SourceDetails&) override {
    benchmark::DoNotOptimize(m.uuids_size());
  }
  void ElementsRemoved(const proto::ElementIdList& l, const proto::SourceDetails&) override {
    benchmark::DoNotOptimize(l.uuids_size());
  }
};

std::string Uuid(uint32_t i) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", i);
  return text;
}

// A stroke-sized element: `payload` bytes of opaque data.
proto::ElementBundle Bundle(uint32_t i, size_t payload) {
  proto::ElementBundle bundle;
  bundle.set_uuid(Uuid(i));
  bundle.mutable_element()->set_opaque_text(std::string(payload, static_cast<char>('a' + i % 26)));
  bundle.mutable_transform()->set_tx(static_cast<float>(i));
  return bundle;
}

struct Document {
  explicit Document(uint32_t n, size_t payload = 64)
      : storage(std::make_shared<InMemoryStorage>()),
        elements(std::make_shared<EventDispatch<IElementListener>>()) {
    listener.RegisterOnDispatch(elements);
    for (uint32_t i = 0; i < n; ++i) {
      storage->Add(std::vector<proto::ElementBundle>{Bundle(i, payload)}, std::string());
    }
  }
  std::shared_ptr<InMemoryStorage> storage;
  std::shared_ptr<EventDispatch<IElementListener>> elements;
  NullElementListener listener;
};

enum EditKind : int64_t { kAddOnTop = 0, kAddBelow = 1, kRemoveOne = 2, kTransform100 = 3 };

const char* KindName(int64_t kind) {
  switch (kind) {
    case kAddOnTop:
      return "add on top";
    case kAddBelow:
      return "add below";
    case kRemoveOne:
      return "remove one";
    default:
      return "transform 100";
  }
}

// Applies one edit of `kind` on `doc`; `serial` picks a fresh uuid or a target.
std::unique_ptr<StorageAction> ApplyEdit(Document* doc, int64_t kind, uint32_t n,
                                         uint32_t serial) {
  switch (kind) {
    case kAddOnTop: {
      auto a = std::make_unique<AddAction>(doc->storage, doc->elements);
      a->Apply(Bundle(n + serial, 64), std::string());
      return a;
    }
    case kAddBelow: {
      auto a = std::make_unique<AddAction>(doc->storage, doc->elements);
      a->Apply(Bundle(n + serial, 64), Uuid((serial * 7919u) % n));
      return a;
    }
    case kRemoveOne: {
      auto a = std::make_unique<RemoveAction>(doc->storage, doc->elements);
      a->Apply({Uuid((serial * 7919u) % n)});
      return a;
    }
    default: {
      auto a = std::make_unique<SetTransformAction>(doc->storage, doc->elements);
      std::vector<std::string> uuids;
      std::vector<proto::AffineTransform> transforms;
      for (uint32_t k = 0; k < 100; ++k) {
        uuids.push_back(Uuid((serial * 7919u + k * 97u) % n));
        transforms.emplace_back();
        transforms.back().set_tx(static_cast<float>(serial + k));
      }
      a->Apply(uuids, transforms);
      return a;
    }
  }
}

// One iteration: a new edit applied, then undone (the document keeps its live size).
void BM_EditApplyAndUndo(benchmark::State& state) {
  const uint32_t n = 10000;
  const int64_t kind = state.range(0);
  Document doc(n);
  uint32_t serial = 0;
  for (auto _ : state) {
    auto action = ApplyEdit(&doc, kind, n, serial++);
    if (action->state() != StorageAction::kApplied || !action->Undo()) {
      state.SkipWithError("edit failed");
      break;
    }
  }
  state.SetLabel(KindName(kind));
}
BENCHMARK(BM_EditApplyAndUndo)->DenseRange(0, 3)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// One iteration: an applied edit undone and redone, notifications included.
void BM_EditUndoRedo(benchmark::State& state) {
  const uint32_t n = 10000;
  const int64_t kind = state.range(0);
  Document doc(n);
  auto action = ApplyEdit(&doc, kind, n, 1);
  // Stale caches, as after mixed editing.
  auto stale = ApplyEdit(&doc, kAddBelow, n, 2);
  for (auto _ : state) {
    if (!action->Undo() || !action->Redo()) {
      state.SkipWithError("undo/redo failed");
      break;
    }
  }
  state.SetLabel(KindName(kind));
}
BENCHMARK(BM_EditUndoRedo)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One iteration: the removal of `count` elements scattered over a document of n (a clear
// when `count` is 0), undone and redone: the undo announces every element that comes
// back, each where the storage holds it among the others. One element in five was dead
// before, as after a session of erasing.
void BM_ElementsComingBack(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const uint32_t count = static_cast<uint32_t>(state.range(1));
  Document doc(n);
  std::vector<std::string> dead;
  for (uint32_t i = 0; i < n; i += 5) dead.push_back(Uuid(i));
  doc.storage->SetLiveness(dead, ElementState::kDead);
  std::unique_ptr<StorageAction> action;
  size_t announced = 0;
  if (count == 0) {
    auto clear = std::make_unique<ClearAction>(doc.storage, doc.elements);
    if (!clear->Apply()) state.SkipWithError("clear failed");
    announced = clear->AffectedUuids().size();
    action = std::move(clear);
  } else {
    std::vector<std::string> removed;
    for (uint32_t k = 0; removed.size() < count && k < n; ++k) {
      const uint32_t i = (k * 7919u) % n;
      if (i % 5 != 0) removed.push_back(Uuid(i));
    }
    auto remove = std::make_unique<RemoveAction>(doc.storage, doc.elements);
    if (!remove->Apply(removed)) state.SkipWithError("removal failed");
    announced = removed.size();
    action = std::move(remove);
  }
  for (auto _ : state) {
    if (!action->Undo() || !action->Redo()) {
      state.SkipWithError("undo/redo failed");
      break;
    }
  }
  state.counters["announced"] = static_cast<double>(announced);
}
BENCHMARK(BM_ElementsComingBack)
    ->Args({10000, 1})
    ->Args({10000, 100})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMicrosecond);

std::vector<std::string> Uuids(uint32_t from, uint32_t to) {
  std::vector<std::string> uuids;
  for (uint32_t i = from; i < to; ++i) uuids.push_back(Uuid(i));
  return uuids;
}

// One iteration: every element of a document of n made dead by one action, which `apply`
// builds and applies on the document, every element alive again before it.
template <typename Apply>
void KillEveryElement(benchmark::State& state, Apply apply) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  Document doc(n);
  const std::vector<std::string> all = Uuids(0, n);
  for (auto _ : state) {
    state.PauseTiming();
    doc.storage->SetLiveness(all, ElementState::kAlive);
    state.ResumeTiming();
    if (!apply(doc, all)) {
      state.SkipWithError("the action failed");
      break;
    }
  }
}

// Every element removed in one call (the list bottom first, as a select-all names them),
// against a clear of the same document below.
void BM_RemoveEveryElement(benchmark::State& state) {
  KillEveryElement(state, [](Document& doc, const std::vector<std::string>& all) {
    RemoveAction remove(doc.storage, doc.elements);
    return remove.Apply(all);
  });
}
BENCHMARK(BM_RemoveEveryElement)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_ClearEveryElement(benchmark::State& state) {
  KillEveryElement(state, [](Document& doc, const std::vector<std::string>&) {
    ClearAction clear(doc.storage, doc.elements);
    return clear.Apply();
  });
}
BENCHMARK(BM_ClearEveryElement)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One iteration: n elements added to a document of n, each below the one added before
// (the first below the middle element), each followed by the lookup of the live element
// above it that the document makes to announce an element stored below a dead one.
void BM_AddEachBelowThePrevious(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  Document doc(n);
  uint32_t next = n;
  for (auto _ : state) {
    std::string below = Uuid(n / 2);
    for (uint32_t k = 0; k < n; ++k) {
      const proto::ElementBundle bundle = Bundle(next++, 64);
      AddAction add(doc.storage, doc.elements);
      if (!add.Apply(bundle, below)) {
        state.SkipWithError("add failed");
        return;
      }
      benchmark::DoNotOptimize(
          doc.storage->FindUuidAbove(bundle.uuid(), ElementStateFilter::kAlive));
      below = bundle.uuid();
    }
    // The document keeps its size from one iteration to the next.
    state.PauseTiming();
    const std::vector<std::string> added = Uuids(next - n, next);
    std::vector<const std::string*> erased;
    for (const std::string& uuid : added) erased.push_back(&uuid);
    doc.storage->Remove(erased);
    state.ResumeTiming();
  }
  state.counters["per_add_us"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddEachBelowThePrevious)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One iteration: in a document of n where nine elements in ten are dead (as after a
// session of erasing), a removal of every alive element but the topmost (a selection
// spread over the whole document, n / 10 elements) applied, then undone: the undo
// announces each element below the nearest live one above it.
void BM_RemoveSpreadSelectionAndUndo(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  Document doc(n);
  std::vector<std::string> dead;
  std::vector<std::string> selection;
  for (uint32_t i = 0; i < n; ++i) {
    if (i % 10 != 0) {
      dead.push_back(Uuid(i));
    } else if (i + 10 < n) {
      selection.push_back(Uuid(i));
    }
  }
  doc.storage->SetLiveness(dead, ElementState::kDead);
  for (auto _ : state) {
    RemoveAction remove(doc.storage, doc.elements);
    if (!remove.Apply(selection) || !remove.Undo()) {
      state.SkipWithError("removal or undo failed");
      break;
    }
  }
  state.counters["selected"] = static_cast<double>(selection.size());
}
BENCHMARK(BM_RemoveSpreadSelectionAndUndo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One iteration: in a document of n where only 101 elements are alive, spread evenly, an
// applied removal of the lower 100 of them undone and redone: each element that comes
// back stands below a long run of dead elements.
void BM_UndoRedoRemovalAmongDead(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  Document doc(n);
  const uint32_t spacing = n / 101;
  std::vector<std::string> dead;
  std::vector<std::string> selection;
  for (uint32_t i = 0; i < n; ++i) {
    if (i % spacing != 0 || i / spacing > 100) {
      dead.push_back(Uuid(i));
    } else if (i / spacing < 100) {
      selection.push_back(Uuid(i));
    }
  }
  doc.storage->SetLiveness(dead, ElementState::kDead);
  RemoveAction remove(doc.storage, doc.elements);
  if (!remove.Apply(selection)) state.SkipWithError("removal failed");
  for (auto _ : state) {
    if (!remove.Undo() || !remove.Redo()) {
      state.SkipWithError("undo/redo failed");
      break;
    }
  }
  state.counters["selected"] = static_cast<double>(selection.size());
}
BENCHMARK(BM_UndoRedoRemovalAmongDead)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Documents of n elements of about 2 KB each, one in ten dead.
std::shared_ptr<InMemoryStorage> SnapshotDocument(uint32_t n) {
  Document doc(n, 2048);
  std::vector<std::string> dead;
  for (uint32_t i = 0; i < n; i += 10) dead.push_back(Uuid(i));
  doc.storage->SetLiveness(dead, ElementState::kDead);
  return doc.storage;
}

void BM_SnapshotWrite(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  auto storage = SnapshotDocument(n);
  size_t bytes = 0;
  for (auto _ : state) {
    proto::Snapshot snapshot;
    storage->WriteToSnapshot(&snapshot, false);
    bytes = snapshot.ByteSizeLong();
    benchmark::DoNotOptimize(snapshot.fingerprint());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per_element_us"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SnapshotRead(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  proto::Snapshot snapshot;
  SnapshotDocument(n)->WriteToSnapshot(&snapshot, false);
  for (auto _ : state) {
    InMemoryStorage storage;
    storage.ReadFromSnapshot(snapshot);
    benchmark::DoNotOptimize(storage.IsEmpty());
  }
  state.counters["per_element_us"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SnapshotRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
