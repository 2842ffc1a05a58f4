// A long random sequence of edits, undos and redos, run against the storage with its
// actions and against a plain reference model; after every step both must agree, and
// the scene side, fed only by the edits' relays and the undo/redo notifications, must
// show exactly the storage's live elements in its order.

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/document/storage/storage_action.h"
#include "test_support/log_capture.h"
#include "test_support/recording_page_properties_listener.h"
#include "test_support/scene_replica.h"
#include "test_support/storage_reference_model.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using testing::HostSourceForTest;
using testing::MakeBundle;

using testing::Bounds;
using testing::Model;
using testing::ModelState;

// The storage, its actions on two stacks, and the scene side fed by relays.
class System {
 public:
  // The scene is registered on the element dispatch before any action exists, so no undo or redo
  // notification can be missed. A first Apply reaches the scene through the explicit relay in each
  // edit method below.
  System()
      : storage_(std::make_shared<InMemoryStorage>()),
        elements_(std::make_shared<EventDispatch<IElementListener>>()),
        pages_(std::make_shared<EventDispatch<IPagePropertiesListener>>()) {
    scene_.RegisterOnDispatch(elements_);
    pages_recorder_.RegisterOnDispatch(pages_);
  }

  // A refused edit returns before the relay and the push, so the scene and both stacks stay as
  // they were. The caller compares the returned bool with the model's answer.
  bool Add(const std::string& u, const std::string& below, float tx) {
    auto action = std::make_unique<AddAction>(storage_, elements_);
    const proto::ElementBundle bundle = MakeBundle(u, tx);
    if (!action->Apply(bundle, below)) return false;
    // The scene holds only live elements: the relay names the nearest live element above
    // the new one (the given below uuid may be dead).
    scene_.ElementAdded(bundle, storage_->FindUuidAbove(u, ElementStateFilter::kAlive),
                        HostSourceForTest());
    return Push(std::move(action));
  }
  // The caller's list may repeat a uuid or name a dead or unknown one, so the scene is told the
  // uuids the action reports as affected, not the argument.
  bool Remove(const std::vector<std::string>& uuids) {
    auto action = std::make_unique<RemoveAction>(storage_, elements_);
    if (!action->Apply(uuids)) return false;
    RelayRemoved(action->AffectedUuids());
    return Push(std::move(action));
  }
  bool Clear() {
    auto action = std::make_unique<ClearAction>(storage_, elements_);
    if (!action->Apply()) return false;
    RelayRemoved(action->AffectedUuids());
    return Push(std::move(action));
  }
  bool Replace(const std::vector<std::string>& adds, const std::vector<std::string>& removes) {
    auto action = std::make_unique<ReplaceAction>(storage_, elements_);
    std::vector<proto::ElementBundle> bundles;
    for (const auto& u : adds) bundles.push_back(MakeBundle(u));
    if (!action->Apply(bundles, removes)) return false;
    RelayRemoved(removes);
    // Removals are relayed first, then each bundle with the same element above it. With adds e1
    // and e2, e1 goes directly below that element and e2 then goes between the two.
    for (const auto& b : bundles) scene_.ElementAdded(b, action->BelowUuid(), HostSourceForTest());
    return Push(std::move(action));
  }
  bool Transform(const std::vector<std::string>& uuids, const std::vector<float>& txs) {
    auto action = std::make_unique<SetTransformAction>(storage_, elements_);
    std::vector<proto::AffineTransform> transforms;
    for (float tx : txs) transforms.push_back(testing::Translation(tx));
    if (!action->Apply(uuids, transforms)) return false;
    proto::SourceDetails source = HostSourceForTest();
    proto::ElementMutation mutation;
    std::vector<proto::ElementBundle> now;
    // The values are read back from the storage instead of taken from txs: a uuid given twice, say
    // e3 with 5 and then 9, has one stored transform, and that is the one the scene must show.
    storage_->GetBundlesForUuids(action->AffectedUuids(), BundlePartFlags::TransformOnly(),
                                 ElementStateFilter::kAlive, &now);
    for (const auto& b : now) {
      // Uuids and transforms are parallel lists, so both must be added in the same turn of the
      // loop.
      mutation.add_uuids(b.uuid());
      *mutation.add_transforms() = b.transform();
    }
    scene_.ElementsMutated(mutation, source);
    return Push(std::move(action));
  }
  // ASSERT_TRUE returns from the enclosing function without a value, so this edit is void where
  // the others return bool. Bounds are no element, so nothing is relayed to the scene.
  void SetBounds(float max_x) {
    auto action = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
    ASSERT_TRUE(action->Apply(Bounds(max_x)));
    Push(std::move(action));
  }
  bool Undo() {
    if (undo_.empty()) return false;
    // False from this method means only that the stack was empty. An action that fails to undo is
    // a test failure, yet it still moves to the other stack.
    EXPECT_TRUE(undo_.back()->Undo());
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return true;
  }
  bool Redo() {
    if (redo_.empty()) return false;
    // The action runs while its stack still owns it; then the pointer is moved across and the
    // emptied slot popped.
    EXPECT_TRUE(redo_.back()->Redo());
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return true;
  }

  // Saves the storage and both stacks into a snapshot, then builds everything anew from
  // it; a second snapshot must equal the first byte for byte.
  void Reload() {
    proto::Snapshot snapshot;
    storage_->WriteToSnapshot(&snapshot, false);
    for (const auto& a : undo_) a->SaveToProto(snapshot.add_undo_actions());
    for (const auto& a : redo_) a->SaveToProto(snapshot.add_redo_actions());
    const std::string bytes = snapshot.SerializeAsString();

    // Parsing the bytes, rather than reusing the first message, puts the encoded form through the
    // round trip as well.
    proto::Snapshot parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    // The new storage must be in place before FromProto runs, since each action is built with the
    // current storage_. The dispatches and the scene are kept, so the scene must still match the
    // storage afterwards without being told anything.
    storage_ = std::make_shared<InMemoryStorage>();
    storage_->ReadFromSnapshot(parsed);
    undo_.clear();
    redo_.clear();
    // Restored actions are not run again. The state says which side of the history each one is on:
    // applied for the undo stack, undone for the redo stack.
    for (const auto& p : parsed.undo_actions()) undo_.push_back(FromProto(p, StorageAction::kApplied));
    for (const auto& p : parsed.redo_actions()) redo_.push_back(FromProto(p, StorageAction::kUndone));

    proto::Snapshot again;
    storage_->WriteToSnapshot(&again, false);
    for (const auto& a : undo_) a->SaveToProto(again.add_undo_actions());
    for (const auto& a : redo_) a->SaveToProto(again.add_redo_actions());
    EXPECT_EQ(again.SerializeAsString(), bytes);
  }

  // Reload replaces the storage, so a pointer fetched before it refers to the old one; fetch it
  // anew for each check.
  std::shared_ptr<InMemoryStorage> storage() { return storage_; }
  testing::SceneReplica& scene() { return scene_; }

 private:
  // Builds an empty action of the kind the entry holds and lets it restore itself. The last branch
  // takes whatever is left as page bounds, which holds because the entries were saved from this
  // class's own stacks.
  std::unique_ptr<StorageAction> FromProto(const proto::StorageAction& p,
                                           StorageAction::State state) {
    std::unique_ptr<StorageAction> a;
    if (p.has_add_action()) {
      a = std::make_unique<AddAction>(storage_, elements_);
    } else if (p.has_remove_action()) {
      a = std::make_unique<RemoveAction>(storage_, elements_);
    } else if (p.has_clear_action()) {
      a = std::make_unique<ClearAction>(storage_, elements_);
    } else if (p.has_replace_action()) {
      a = std::make_unique<ReplaceAction>(storage_, elements_);
    } else if (p.has_set_transform_action()) {
      a = std::make_unique<SetTransformAction>(storage_, elements_);
    } else {
      a = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
    }
    a->RestoreFromProto(p, state);
    return a;
  }
  // A new edit ends the chance to redo. The constant true lets each edit method finish by
  // returning this call.
  bool Push(std::unique_ptr<StorageAction> action) {
    undo_.push_back(std::move(action));
    redo_.clear();
    return true;
  }
  void RelayRemoved(const std::vector<std::string>& uuids) {
    proto::ElementIdList list;
    for (const auto& u : uuids) list.add_uuids(u);
    scene_.ElementsRemoved(list, HostSourceForTest());
  }

  std::shared_ptr<InMemoryStorage> storage_;
  std::shared_ptr<EventDispatch<IElementListener>> elements_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> pages_;
  testing::SceneReplica scene_;
  testing::RecordingPagePropertiesListener pages_recorder_;
  // Newest at the back in both stacks. They are saved and reloaded front to back, which keeps that
  // order.
  std::vector<std::unique_ptr<StorageAction>> undo_;
  std::vector<std::unique_ptr<StorageAction>> redo_;
};

// The ASSERT checks leave only this function, so the caller has to ask for a fatal failure itself.
// Size and uuid are fatal because the comparisons after them would pair up different elements; the
// others let one step report several differences.
void ExpectAgree(const Model& model, System* system, int step) {
  SCOPED_TRACE(step);
  const ModelState& m = model.now;
  std::vector<proto::ElementBundle> all;
  // Dead elements are fetched too, so the places they keep in the order are checked along with the
  // live ones.
  system->storage()->GetBundles(BundlePartFlags::TransformOnly(), ElementStateFilter::kAll, &all);
  ASSERT_EQ(all.size(), m.order.size());
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].uuid(), m.order[i]);
    EXPECT_EQ(system->storage()->IsAlive(m.order[i]), m.elements.at(m.order[i]).alive);
    // Exact float comparison holds here: the offsets are small whole numbers, which a float stores
    // exactly.
    EXPECT_EQ(all[i].transform().tx(), m.elements.at(m.order[i]).tx) << m.order[i];
  }
  // Empty means without live elements; a storage that holds only dead ones must still say it is
  // empty.
  EXPECT_EQ(system->storage()->IsEmpty(), m.AliveOrder().empty());
  const proto::PageProperties properties = system->storage()->GetPageProperties();
  EXPECT_EQ(properties.has_page_bounds(), m.has_bounds);
  if (m.has_bounds) {
    EXPECT_EQ(properties.page_bounds().max_x(), m.bounds_max_x);
  }

  // The scene side shows exactly the live elements, in order, with their transforms.
  testing::SceneReplica& scene = system->scene();
  // Fatal, because the loop looks up each scene uuid in the model, and at() throws for one the
  // model does not know.
  ASSERT_EQ(scene.order, m.AliveOrder());
  for (const auto& u : scene.order) {
    EXPECT_EQ(scene.transforms[u], testing::Translation(m.elements.at(u).tx).SerializeAsString())
        << u;
  }
  // The message is built only when the check fails, so front() is never called on an empty list.
  ASSERT_TRUE(scene.errors.empty()) << scene.errors.front();
}

class StorageModelTest : public ::testing::TestWithParam<uint32_t> {};

// Each step draws one operation, gives the same arguments to both sides, compares their answers
// and then their whole state. The parameter seeds the generator, so a failing seed and step can be
// run again exactly.
TEST_P(StorageModelTest, RandomSequenceAgreesWithModel) {
  std::mt19937 rng(GetParam());
  // Gives 0 to n - 1 and needs n above zero. The standard fixes the output of mt19937 but not that
  // of its distributions, so the plain remainder gives the same run with every standard library.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  // A small pool of uuids, so that edits often name stored, dead or unknown elements.
  std::vector<std::string> pool;
  for (int i = 0; i < 24; ++i) pool.push_back("e" + std::to_string(i));
  // Draws 1 to max uuids with repeats allowed, so an edit may name the same element twice.
  auto some = [&](int max) {
    std::vector<std::string> out;
    const int n = 1 + pick(max);
    for (int i = 0; i < n; ++i) out.push_back(pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))]);
    return out;
  };
  auto below = [&](const Model& m) -> std::string {
    // With elements stored, a third of the draws give no uuid, a tenth of the rest an unknown one,
    // and the remaining 60 percent a stored one, dead or alive.
    if (m.now.order.empty() || pick(3) == 0) return std::string();
    if (pick(10) == 0) return "fff";  // Unknown.
    return m.now.order[static_cast<size_t>(pick(static_cast<int>(m.now.order.size())))];
  };

  Model model;
  System system;
  testing::LogCapture quiet;  // Refusals log; they are part of the run.
  const int kSteps = 1500;
  for (int step = 0; step < kSteps; ++step) {
    // Out of 100 draws, about 30 add, 12 remove, 2 clear, 10 replace, 10 transform, 4 set bounds,
    // 16 undo, 13 redo and 3 reload. Clear is rare so that the storage has time to fill.
    const int op = pick(100);
    if (op < 30) {
      const std::string u = pool[static_cast<size_t>(pick(static_cast<int>(pool.size())))];
      const std::string b = below(model);
      const float tx = static_cast<float>(pick(50));
      ASSERT_EQ(system.Add(u, b, tx), model.Add(u, b, tx)) << step << " add " << u << " below " << b;
    } else if (op < 42) {
      const auto uuids = some(3);
      ASSERT_EQ(system.Remove(uuids), model.Remove(uuids)) << step;
    } else if (op < 44) {
      ASSERT_EQ(system.Clear(), model.Clear()) << step;
    } else if (op < 54) {
      const auto adds = some(2);
      const auto removes = some(3);
      ASSERT_EQ(system.Replace(adds, removes), model.Replace(adds, removes)) << step;
    } else if (op < 64) {
      const auto uuids = some(3);
      std::vector<float> txs;
      for (size_t i = 0; i < uuids.size(); ++i) txs.push_back(static_cast<float>(pick(50)));
      ASSERT_EQ(system.Transform(uuids, txs), model.Transform(uuids, txs)) << step;
    } else if (op < 68) {
      const float max_x = static_cast<float>(1 + pick(100));
      system.SetBounds(max_x);
      model.Bounds(max_x);
    } else if (op < 84) {
      ASSERT_EQ(system.Undo(), model.Undo()) << step;
    } else if (op < 97) {
      ASSERT_EQ(system.Redo(), model.Redo()) << step;
    } else {
      // The model has no matching call: a reload must change nothing that the check below can see.
      system.Reload();
    }
    ExpectAgree(model, &system, step);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Everything undone gives the empty start; everything redone the end state again.
  while (model.Undo()) {
    ASSERT_TRUE(system.Undo());
    ExpectAgree(model, &system, -1);
  }
  EXPECT_TRUE(system.storage()->IsEmpty());
  // This also redoes the actions that were still undone when the random part ended, so it can go
  // beyond the state of the last random step.
  while (model.Redo()) {
    ASSERT_TRUE(system.Redo());
    ExpectAgree(model, &system, -2);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StorageModelTest, ::testing::Values(1u, 2u, 3u, 20261217u));

}  // namespace
}  // namespace corvane
