// A long random sequence of host edits, engine page-bounds changes, undos and redos run
// through a single-user document and against a plain reference model, with snapshot
// save and reload at random points (snapshot -> load -> snapshot must give the same
// bytes). After every step the document must agree with the model, its undo/redo and
// emptiness reports must match the model's, and the scene side, fed only by the
// document's relays, must show exactly the live elements in order.

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/log_capture.h"
#include "test_support/scene_replica.h"
#include "test_support/storage_reference_model.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using testing::MakeBundle;

using testing::Bounds;
using testing::Model;
using testing::ModelState;

// Keeps the last undo/redo and emptiness reports.
class StateReports : public IDocumentListener {
 public:
  void UndoRedoStateChanged(bool u, bool r) override {
    can_undo = u;
    can_redo = r;
  }
  void EmptyStatusChanged(bool e) override { is_empty = e; }
  bool can_undo = false;
  bool can_redo = false;
  bool is_empty = true;
};

// Drives the real document and gathers what its listeners hear. The edit methods other than
// SetBounds, and Undo and Redo, return whether something happened, so that the test can compare
// the answer with the model's.
class System {
 public:
  System() { Attach(std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>())); }

  // The scene is deliberately kept when a new document replaces the old one: loading announces no
  // elements, so the scene must already match the reloaded document and go on from there.
  void Attach(std::shared_ptr<SingleUserDocument> document) {
    document_ = std::move(document);
    document_->AddElementListener(&scene_);
    document_->AddDocumentListener(&reports_);
    // As the engine does when it attaches a document.
    document_->NotifyUndoRedoState(document_->CanUndo(), document_->CanRedo());
    document_->NotifyEmptyStatus(document_->IsEmpty());
  }

  bool Add(const std::string& u, const std::string& below, float tx) {
    return Changed([&] { document_->Add(MakeBundle(u, tx), below); });
  }
  bool Remove(const std::vector<std::string>& uuids) {
    return Changed([&] { document_->Remove(uuids); });
  }
  bool Clear() {
    return Changed([&] { document_->RemoveAll(); });
  }
  bool Replace(const std::vector<std::string>& adds, const std::vector<std::string>& removes) {
    std::vector<proto::ElementBundle> bundles;
    for (const auto& u : adds) bundles.push_back(MakeBundle(u));
    return Changed([&] { document_->Replace(bundles, removes); });
  }
  bool Transform(const std::vector<std::string>& uuids, const std::vector<float>& txs) {
    proto::ElementMutation mutation;
    for (size_t i = 0; i < uuids.size(); ++i) {
      mutation.add_uuids(uuids[i]);
      *mutation.add_transforms() = testing::Translation(txs[i]);
    }
    return Changed([&] { document_->ApplyMutation(mutation); });
  }
  void SetBounds(float max_x) {
    proto::SourceDetails engine;
    // The origin matters: bounds marked as coming from the host would be dropped on this path,
    // while the engine's are stored and become undoable.
    engine.set_origin(proto::SourceDetails::ENGINE);
    document_->PageBoundsChanged(Bounds(max_x), engine);
  }
  bool Undo() {
    // Asking first gives the same yes or no as the model and avoids the error logged for an undo
    // with nothing to undo.
    if (!document_->CanUndo()) return false;
    document_->Undo();
    return true;
  }
  bool Redo() {
    if (!document_->CanRedo()) return false;
    document_->Redo();
    return true;
  }
  void Reload() {
    const std::string bytes = document_->GetSnapshot(false).SerializeAsString();
    proto::Snapshot parsed;
    // A failure here leaves just this function; the test loop notices it through HasFatalFailure.
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    Attach(std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(), parsed));
    EXPECT_EQ(document_->GetSnapshot(false).SerializeAsString(), bytes);
  }

  SingleUserDocument* document() { return document_.get(); }
  testing::SceneReplica& scene() { return scene_; }
  const StateReports& reports() const { return reports_; }

 private:
  // Whether the edit was stored: the undo list grew or the redo list was cleared.
  template <typename Edit>
  bool Changed(Edit edit) {
    // Takes the full snapshot with both lists, so that an edit shows even when the live elements
    // look the same afterwards. A refused edit must leave the bytes identical.
    const std::string before = document_->GetSnapshot(false).SerializeAsString();
    edit();
    return document_->GetSnapshot(false).SerializeAsString() != before;
  }

  std::shared_ptr<SingleUserDocument> document_;
  testing::SceneReplica scene_;
  StateReports reports_;
};

// Compares three views with the model: the snapshot's content, the document's own answers and what
// the listeners were told. `step` just labels failures; -1 and -2 mark the final undo and redo
// runs.
void ExpectAgree(const Model& model, System* system, int step) {
  SCOPED_TRACE(step);
  const ModelState& m = model.now;
  const proto::Snapshot snapshot = system->document()->GetSnapshot(false);
  std::vector<std::string> order;
  std::map<std::string, const proto::ElementBundle*> by_uuid;
  for (const auto& b : snapshot.alive_elements()) by_uuid[b.uuid()] = &b;
  for (const auto& b : snapshot.dead_elements()) by_uuid[b.uuid()] = &b;
  int alive_at = 0, dead_at = 0;
  // The snapshot keeps live and dead elements in separate lists, and the state index tells how to
  // interleave them. States alive, dead, alive with live a, c and dead b rebuild the order a, b,
  // c.
  for (int state : snapshot.element_state_index()) {
    const proto::ElementBundle& b = state == proto::Snapshot::ALIVE
                                        ? snapshot.alive_elements(alive_at++)
                                        : snapshot.dead_elements(dead_at++);
    order.push_back(b.uuid());
    EXPECT_EQ(state == proto::Snapshot::ALIVE, m.elements.at(b.uuid()).alive) << b.uuid();
    // Exact comparison is fine here: the random offsets are whole numbers from 0 to 49, which a
    // float holds exactly.
    EXPECT_EQ(b.transform().tx(), m.elements.at(b.uuid()).tx) << b.uuid();
  }
  ASSERT_EQ(order, m.order);
  EXPECT_EQ(snapshot.page_properties().has_page_bounds(), m.has_bounds);
  if (m.has_bounds) {
    EXPECT_EQ(snapshot.page_properties().page_bounds().max_x(), m.bounds_max_x);
  }

  SingleUserDocument* d = system->document();
  EXPECT_EQ(d->CanUndo(), !model.undo.empty());
  EXPECT_EQ(d->CanRedo(), !model.redo.empty());
  // The last reports are checked besides the direct answers, since a missing or stale notification
  // would not show in CanUndo or CanRedo.
  EXPECT_EQ(system->reports().can_undo, !model.undo.empty());
  EXPECT_EQ(system->reports().can_redo, !model.redo.empty());
  EXPECT_EQ(d->IsEmpty(), m.AliveOrder().empty());
  EXPECT_EQ(system->reports().is_empty, m.AliveOrder().empty());

  testing::SceneReplica& scene = system->scene();
  // The scene knows live elements only, so it is held against the model's live order rather than
  // the full one.
  ASSERT_EQ(scene.order, m.AliveOrder());
  for (const auto& u : scene.order) {
    EXPECT_EQ(scene.transforms[u], testing::Translation(m.elements.at(u).tx).SerializeAsString())
        << u;
  }
  // The message calls front() on the list, which is fine because it is evaluated only when the
  // assertion fails, that is, when the list has an entry.
  ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
}

class SingleUserDocumentModelTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SingleUserDocumentModelTest, RandomSequenceAgreesWithModel) {
  // The generator's numbers are fixed by the seed, so a failing run can be repeated. std::shuffle
  // may use them differently in another standard library, so the sequence of edits can differ
  // between platforms.
  std::mt19937 rng(GetParam());
  // Gives 0 to n - 1. `n` must be positive, so callers check for an empty list first.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<std::string> pool;
  // Few names for many steps, so adds often hit a uuid that is already in use, alive or dead.
  for (int i = 0; i < 24; ++i) pool.push_back("e" + std::to_string(i));
  auto any_uuid = [&]() { return pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))]; };
  // Distinct live uuids, as the page names the elements it sees; now and then an unknown
  // one alone (refused without a relay).
  auto live_uuids = [&](const Model& m, int max) {
    std::vector<std::string> alive = m.now.AliveOrder();
    if (alive.empty() || pick(10) == 0) return std::vector<std::string>{"abc"};
    std::shuffle(alive.begin(), alive.end(), rng);
    // Keeps between 1 and `max` elements, but no more than there are: with five alive and a `max`
    // of 3, a pick of 2 keeps three; with one alive it keeps that one.
    alive.resize(std::min<size_t>(alive.size(), static_cast<size_t>(1 + pick(max))));
    return alive;
  };
  auto below = [&](const Model& m) -> std::string {
    const std::vector<std::string> alive = m.now.AliveOrder();
    // An empty uuid means the top of the stack.
    if (alive.empty() || pick(3) == 0) return std::string();
    if (pick(10) == 0) return "fff";  // Unknown: refused.
    return alive[static_cast<size_t>(pick(static_cast<int>(alive.size())))];
  };

  Model model;
  System system;
  testing::LogCapture quiet;
  const int kSteps = 800;
  for (int step = 0; step < kSteps; ++step) {
    // Out of 100: 30 adds, 10 removals, 2 clears, 10 replaces, 10 transforms, 4 bounds changes, 15
    // undos, 13 redos and 6 reloads. Clears are rare so that the document has time to fill up.
    const int op = pick(100);
    if (op < 30) {
      // Drawn into locals first, so that document and model get the same values and the order of
      // the draws is fixed.
      const std::string u = any_uuid();
      const std::string b = below(model);
      const float tx = static_cast<float>(pick(50));
      ASSERT_EQ(system.Add(u, b, tx), model.Add(u, b, tx)) << step << " add " << u;
    } else if (op < 40) {
      const auto uuids = live_uuids(model, 3);
      ASSERT_EQ(system.Remove(uuids), model.Remove(uuids)) << step;
    } else if (op < 42) {
      ASSERT_EQ(system.Clear(), model.Clear()) << step;
    } else if (op < 52) {
      std::vector<std::string> adds = {any_uuid()};
      // The second uuid may equal the first or be in use already; document and model must then
      // agree on whether to refuse.
      if (pick(2) == 0) adds.push_back(any_uuid());
      const auto removes = live_uuids(model, 3);
      ASSERT_EQ(system.Replace(adds, removes), model.Replace(adds, removes)) << step;
    } else if (op < 62) {
      const auto uuids = live_uuids(model, 3);
      std::vector<float> txs;
      for (size_t i = 0; i < uuids.size(); ++i) txs.push_back(static_cast<float>(pick(50)));
      ASSERT_EQ(system.Transform(uuids, txs), model.Transform(uuids, txs)) << step;
    } else if (op < 66) {
      const float max_x = static_cast<float>(1 + pick(100));
      system.SetBounds(max_x);
      model.Bounds(max_x);
    } else if (op < 81) {
      ASSERT_EQ(system.Undo(), model.Undo()) << step;
    } else if (op < 94) {
      ASSERT_EQ(system.Redo(), model.Redo()) << step;
    } else {
      system.Reload();
    }
    ExpectAgree(model, &system, step);
    // An ASSERT inside a helper ends only the helper, so without this check the loop would run on
    // after the first disagreement.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Undoes the whole remaining history. Elements came in through recorded edits only, so the
  // document must end up empty.
  while (model.Undo()) {
    ASSERT_TRUE(system.Undo());
    ExpectAgree(model, &system, -1);
  }
  EXPECT_TRUE(system.document()->IsEmpty());
  // Reloading at this point puts the entire history on the redo list, which must survive the save
  // and then replay step by step.
  system.Reload();
  while (model.Redo()) {
    ASSERT_TRUE(system.Redo());
    ExpectAgree(model, &system, -2);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SingleUserDocumentModelTest,
                         ::testing::Values(1u, 2u, 3u, 20261217u));

}  // namespace
}  // namespace corvane
