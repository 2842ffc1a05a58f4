/*
 * Runs undoable storage actions on an in-memory storage and checks which elements are alive and in
 * what order, what the listeners hear, and what the saved proto holds. Apply changes the storage
 * silently, so tests that compare the scene replica first bring it up to date by hand; undo and
 * redo then reach it through the dispatcher, and its order must equal the live order of the
 * storage. Several tests also restore a fresh action from a proto. They pass in the state that
 * fits the storage at that moment, because the proto does not carry one.
 */
#include "public/document/storage/storage_action.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_page_properties_listener.h"
#include "test_support/scene_replica.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::MakeBundle;
using testing::MakeBundles;
using testing::Translation;

// A storage holding the given uuids bottom first, its element dispatcher with a recording
// listener and a scene replica that starts equal to the storage.
class ActionTest : public ::testing::Test {
 protected:
  // The recorder and the scene replica listen on the same element dispatcher, so both get what an
  // action announces there. The recorder also logs its calls to `calls_`, which shows the order
  // between additions and removals; its separate `added` and `removed` lists cannot show that.
  ActionTest()
      : storage_(std::make_shared<InMemoryStorage>()),
        elements_(std::make_shared<EventDispatch<IElementListener>>()),
        pages_(std::make_shared<EventDispatch<IPagePropertiesListener>>()) {
    recorder_.set_log(&calls_);
    recorder_.RegisterOnDispatch(elements_);
    scene_.RegisterOnDispatch(elements_);
    pages_recorder_.RegisterOnDispatch(pages_);
  }

  // Adds on top of whatever the storage holds and appends the same uuids to the replica, which
  // hears nothing of a direct change to the storage. A failed ASSERT here leaves only this helper,
  // not the test that called it.
  void Fill(const std::vector<std::string>& uuids) {
    ASSERT_TRUE(storage_->Add(MakeBundles(uuids), ""));
    scene_.order.insert(scene_.order.end(), uuids.begin(), uuids.end());
  }

  // Live uuids, bottom first. Dead elements stay in the storage but are filtered out, so the
  // result can be compared directly with `scene_.order`.
  std::vector<std::string> AliveOrder() {
    std::vector<proto::ElementBundle> bundles;
    storage_->GetBundles(BundlePartFlags::UuidOnly(), ElementStateFilter::kAlive, &bundles);
    std::vector<std::string> out;
    for (const auto& b : bundles) out.push_back(b.uuid());
    return out;
  }

  // Binds the action to the storage that `storage_` points to at the time of the call. Tests that
  // swap in a new storage for each case must therefore make their actions after the swap.
  // SetPageBoundsAction needs a third constructor argument and is built directly instead.
  template <typename A>
  std::unique_ptr<A> Make() {
    return std::make_unique<A>(storage_, elements_);
  }

  // The scene replica after undo/redo agrees with the storage.
  void ExpectSceneAgrees() {
    // Comparing whole orders also catches a wrong below uuid, which would leave the right elements
    // in the wrong places. The test must already have relayed its Apply to the replica, or the
    // orders differ even when undo and redo are right.
    EXPECT_EQ(scene_.order, AliveOrder());
    EXPECT_THAT(scene_.errors, IsEmpty());
  }

  std::shared_ptr<InMemoryStorage> storage_;
  std::shared_ptr<EventDispatch<IElementListener>> elements_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> pages_;
  // Declared before `recorder_`, which is given its address: members are destroyed in reverse
  // order, so the log outlives the recorder.
  std::vector<std::string> calls_;
  testing::RecordingElementListener recorder_;
  testing::SceneReplica scene_;
  testing::RecordingPagePropertiesListener pages_recorder_;
};

std::vector<std::string> Ids(const proto::ElementIdList& list) {
  return std::vector<std::string>(list.uuids().begin(), list.uuids().end());
}

// Walks through the states: undo and redo are both refused before Apply, redo is refused while
// applied, and undo is refused while undone. A refused call returns false, logs one error and
// leaves the state as it was, which is why the valid call after it still succeeds.
TEST_F(ActionTest, GuardedTransitions) {
  Fill({"a"});
  auto action = Make<RemoveAction>();
  {
    testing::LogCapture log;
    EXPECT_FALSE(action->Undo());
    EXPECT_FALSE(action->Redo());
    auto errors = log.Messages(orel::base::kError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("Attempted undo() while in state kUninitialized"));
    EXPECT_THAT(errors[1], HasSubstr("Attempted redo() while in state kUninitialized"));
    EXPECT_THAT(errors[0], ::testing::StartsWith("invalid state transition for "));
  }
  ASSERT_TRUE(action->Apply({"a"}));
  EXPECT_EQ(action->state(), StorageAction::kApplied);
  testing::LogCapture log;
  EXPECT_FALSE(action->Redo());
  EXPECT_TRUE(action->Undo());
  EXPECT_FALSE(action->Undo());
  EXPECT_TRUE(action->Redo());
  auto errors = log.Messages(orel::base::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("Attempted redo() while in state kApplied"));
  EXPECT_THAT(errors[1], HasSubstr("Attempted undo() while in state kUndone"));
  // Five calls were made after the storage was filled: Apply, two refused ones, one undo and one
  // redo. Only the last two may announce anything, so exactly two entries are expected.
  EXPECT_THAT(calls_, ElementsAre("ElementAdded a", "ElementsRemoved"));

  // A restored action goes straight to the given state.
  proto::StorageAction saved;
  action->SaveToProto(&saved);
  auto restored = Make<RemoveAction>();
  restored->RestoreFromProto(saved, StorageAction::kUndone);
  EXPECT_FALSE(restored->Undo());
  EXPECT_TRUE(restored->Redo());  // Marks dead again; the storage does not mind.
  EXPECT_EQ(restored->AffectedUuids(), action->AffectedUuids());
}

TEST_F(ActionTest, TextForms) {
  auto pages = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
  EXPECT_EQ(Make<AddAction>()->ToString(), "<AddAction>");
  EXPECT_EQ(Make<RemoveAction>()->ToString(), "<RemoveAction>");
  EXPECT_EQ(Make<ClearAction>()->ToString(), "<ClearAction>");
  EXPECT_EQ(Make<ReplaceAction>()->ToString(), "<ReplaceAction>");
  EXPECT_EQ(Make<SetTransformAction>()->ToString(), "<SetTransformAction>");
  EXPECT_EQ(pages->ToString(), "<SetPageBoundsAction>");
  // The enum has a fixed underlying type, so casting 7 to it is well defined even though no
  // enumerator has that value. StateName must still return text for it.
  EXPECT_EQ(StorageAction::StateName(static_cast<StorageAction::State>(7)), std::string("UNKNOWN"));
  // Only the max corner is set. The unset min fields read as 0 and are printed like the others,
  // with six decimals.
  proto::Rect rect;
  rect.set_max_x(100);
  rect.set_max_y(100);
  EXPECT_EQ(RectToString(rect),
            "<proto::Rect from (0.000000, 0.000000) to (100.000000, 100.000000)>");
}

TEST_F(ActionTest, AddUndoRedo) {
  auto add_a = Make<AddAction>();
  ASSERT_TRUE(add_a->Apply(MakeBundle("a", 3), ""));
  // Apply told nobody, so the replica gets the element by hand. Without this, the undo below would
  // announce the removal of an element that the replica does not hold.
  scene_.order.push_back("a");
  EXPECT_THAT(add_a->AffectedUuids(), ElementsAre("a"));
  ASSERT_TRUE(add_a->Undo());
  ASSERT_EQ(recorder_.removed.size(), 1u);
  EXPECT_THAT(Ids(recorder_.removed[0].removed), ElementsAre("a"));
  EXPECT_EQ(recorder_.removed[0].source.origin(), proto::SourceDetails::HOST);
  EXPECT_FALSE(recorder_.removed[0].source.has_host_data());
  ASSERT_TRUE(add_a->Redo());
  ASSERT_EQ(recorder_.added.size(), 1u);
  EXPECT_EQ(recorder_.added[0].below_uuid, "");
  // The action itself keeps just two uuids. The text and the transform announced on redo come from
  // the element in the storage, which undo made dead but did not erase.
  EXPECT_EQ(recorder_.added[0].bundle.element().opaque_text(), "element a");
  EXPECT_EQ(recorder_.added[0].bundle.transform().tx(), 3.0f);
  ExpectSceneAgrees();

  auto add_b = Make<AddAction>();
  ASSERT_TRUE(add_b->Apply(MakeBundle("b"), "a"));
  // "b" goes below "a", which is the bottom element, so it lands at the front of the bottom-first
  // order.
  scene_.order.insert(scene_.order.begin(), "b");
  ASSERT_TRUE(add_b->Undo());
  ASSERT_TRUE(add_b->Redo());
  EXPECT_EQ(recorder_.added.back().below_uuid, "a");
  EXPECT_THAT(AliveOrder(), ElementsAre("b", "a"));
  ExpectSceneAgrees();

  proto::StorageAction saved;
  add_b->SaveToProto(&saved);
  EXPECT_TRUE(saved.add_action().has_uuid());
  EXPECT_EQ(saved.add_action().below_uuid(), "a");
  Make<AddAction>()->SaveToProto(&saved);
  EXPECT_TRUE(saved.add_action().has_below_uuid());

  testing::LogCapture log;
  // The bundle names itself as the element to lie below, which the storage refuses. The state
  // stays uninitialized, so a later undo would be refused as well.
  auto self = Make<AddAction>();
  EXPECT_FALSE(self->Apply(MakeBundle("c"), "c"));
  EXPECT_EQ(self->state(), StorageAction::kUninitialized);
  EXPECT_THAT(self->AffectedUuids(), ElementsAre("c"));  // Recorded before the storage said no.
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("cannot add, below_id cannot refer to an element in bundles"));
  EXPECT_THAT(AliveOrder(), ElementsAre("b", "a"));
}

TEST_F(ActionTest, RemoveSkipsDeadAndRefusesWhenNothingIsAlive) {
  Fill({"a", "b", "x"});
  // "x" is in the storage but dead, while "zz" further down was never added. Both get the same
  // warning. One live uuid is enough for the action to go ahead with that one alone; with none
  // alive, Apply returns false after a final warning.
  storage_->SetLiveness(std::vector<std::string>{"x"}, ElementState::kDead);
  testing::LogCapture log;
  auto remove = Make<RemoveAction>();
  ASSERT_TRUE(remove->Apply({"a", "x"}));
  EXPECT_THAT(remove->AffectedUuids(), ElementsAre("a"));
  auto none = Make<RemoveAction>();
  EXPECT_FALSE(none->Apply({"x", "zz"}));
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("skipping already-dead x", "skipping already-dead x",
                          "skipping already-dead zz",
                          "cowardly refusing to remove elements that are already not alive"));
  EXPECT_THAT(AliveOrder(), ElementsAre("b"));
}

// Undo of a removal puts every element back in its old place in the scene.
TEST_F(ActionTest, RemoveUndoRestoresPlaces) {
  // The recorded neighbour skips elements removed in the same action, whatever their order in the
  // list. Removing {d, a, b} from a, b, c, d, e records e for d, and c for both a and b, since b
  // goes too and cannot serve as a mark for a. An empty string means that no surviving element
  // lies above.
  const struct {
    std::vector<std::string> start;
    std::vector<std::string> remove;
    std::vector<std::string> below;  // was-below uuid of each removed one, in removal order
  } kCases[] = {
      {{"a", "b", "d"}, {"b"}, {"d"}},
      {{"a", "b", "d"}, {"a", "d"}, {"b", ""}},
      {{"a", "b", "c", "d"}, {"c", "b"}, {"d", "d"}},
      {{"a", "b", "c", "d", "e"}, {"d", "a", "b"}, {"e", "c", "c"}},
      {{"a", "b", "d"}, {"a", "b", "d"}, {"", "", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.remove));
    storage_ = std::make_shared<InMemoryStorage>();
    scene_.order.clear();
    scene_.errors.clear();
    Fill(c.start);
    auto remove = Make<RemoveAction>();
    ASSERT_TRUE(remove->Apply(c.remove));
    // Relays the removal to the replica directly, because Apply announces nothing. The replica
    // must have lost the elements before undo announces them again.
    scene_.ElementsRemoved([&] {
      proto::ElementIdList l;
      for (const auto& u : c.remove) l.add_uuids(u);
      return l;
    }(), testing::HostSourceForTest());
    proto::StorageAction saved;
    remove->SaveToProto(&saved);
    EXPECT_THAT(std::vector<std::string>(saved.remove_action().was_below_uuids().begin(),
                                         saved.remove_action().was_below_uuids().end()),
                ::testing::ElementsAreArray(c.below));
    recorder_.added.clear();
    ASSERT_TRUE(remove->Undo());
    EXPECT_EQ(scene_.order, c.start);
    ExpectSceneAgrees();
    ASSERT_TRUE(remove->Redo());
    ExpectSceneAgrees();
    // Redo reports the uuids in the order in which they were first removed, not in their stacking
    // order.
    EXPECT_THAT(Ids(recorder_.removed.back().removed), ::testing::ElementsAreArray(c.remove));

    // A restored copy undoes the same way.
    auto restored = Make<RemoveAction>();
    // The redo above left the storage as it was after Apply, so kApplied is the state that fits.
    // The proto was saved before the first undo, which makes no difference to the recorded places.
    restored->RestoreFromProto(saved, StorageAction::kApplied);
    ASSERT_TRUE(restored->Undo());
    EXPECT_EQ(scene_.order, c.start);
    ExpectSceneAgrees();
  }
}

TEST_F(ActionTest, RemoveRestoreWithUnequalListsIsEmpty) {
  Fill({"a"});
  // Two uuids with one recorded place cannot be paired up, so restoring drops the whole list
  // instead of keeping the part that matches. The state is still set to kApplied: undo is allowed,
  // succeeds and changes nothing. Saving the emptied action then writes no remove_action at all.
  proto::StorageAction proto;
  proto.mutable_remove_action()->add_uuids("a");
  proto.mutable_remove_action()->add_uuids("b");
  proto.mutable_remove_action()->add_was_below_uuids("");
  auto remove = Make<RemoveAction>();
  testing::LogCapture log;
  remove->RestoreFromProto(proto, StorageAction::kApplied);
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("remove action cannot be restored from proto having 2 uuids and 1 "
                          "was_below_uuids"));
  EXPECT_THAT(remove->AffectedUuids(), IsEmpty());
  EXPECT_TRUE(remove->Undo());
  EXPECT_TRUE(storage_->IsAlive("a"));
  proto::StorageAction saved;
  remove->SaveToProto(&saved);
  EXPECT_FALSE(saved.has_remove_action());
}

TEST_F(ActionTest, ClearUndoRedo) {
  Fill({"a", "b", "d"});
  auto clear = Make<ClearAction>();
  ASSERT_TRUE(clear->Apply());
  scene_.order.clear();
  EXPECT_THAT(clear->AffectedUuids(), ElementsAre("a", "b", "d"));
  EXPECT_TRUE(storage_->IsEmpty());
  ASSERT_TRUE(clear->Undo());
  EXPECT_THAT(calls_, ElementsAre("ElementAdded a", "ElementAdded b", "ElementAdded d"));
  // Elements come back bottom first, and an announcement names only neighbours that the listeners
  // already hold. When "a" is announced the scene is empty, and "b" and "d" each arrive above
  // everything present, so the below uuid is empty each time.
  for (const auto& added : recorder_.added) EXPECT_EQ(added.below_uuid, "");
  ExpectSceneAgrees();
  ASSERT_TRUE(clear->Redo());
  EXPECT_THAT(Ids(recorder_.removed.back().removed), ElementsAre("a", "b", "d"));
  ExpectSceneAgrees();

  testing::LogCapture log;
  // The redo has just made all the elements dead again. They are still stored, but a clear counts
  // only live ones, so it has nothing to do and fails.
  EXPECT_FALSE(Make<ClearAction>()->Apply());
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("Clear action failed. No elements found in storage."));
  proto::StorageAction saved;
  // Unlike an empty removal, a clear without uuids is still written as a present clear_action.
  Make<ClearAction>()->SaveToProto(&saved);
  EXPECT_TRUE(saved.has_clear_action());
}

TEST_F(ActionTest, ReplaceFixtures) {
  // `below` is the live neighbour above the topmost removed element, and `removed_below` holds the
  // neighbour above each removed one at its turn in the list. From a, b, d, removing {a, b}
  // records b for a, because b is still alive then, and d for b. Removing {b, a} records d for
  // both, because b is already gone when a's turn comes.
  const struct {
    std::vector<std::string> remove;
    std::vector<std::string> add;
    std::vector<std::string> order;
    std::string below;
    std::vector<std::string> removed_below;
  } kCases[] = {
      {{"b"}, {"e1", "e2"}, {"a", "e1", "e2", "d"}, "d", {"d"}},
      {{"d"}, {"e"}, {"a", "b", "e"}, "", {""}},
      {{"a", "b"}, {"e"}, {"e", "d"}, "d", {"b", "d"}},
      {{"b", "a"}, {"e"}, {"e", "d"}, "d", {"d", "d"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.remove));
    storage_ = std::make_shared<InMemoryStorage>();
    scene_.order.clear();
    Fill({"a", "b", "d"});
    auto replace = Make<ReplaceAction>();
    ASSERT_TRUE(replace->Apply(MakeBundles(c.add), c.remove));
    EXPECT_EQ(AliveOrder(), c.order);
    EXPECT_EQ(replace->BelowUuid(), c.below);
    // Affected uuids list the added elements first, then the removed ones, each group in the order
    // given to Apply.
    std::vector<std::string> affected = c.add;
    affected.insert(affected.end(), c.remove.begin(), c.remove.end());
    EXPECT_EQ(replace->AffectedUuids(), affected);
    proto::StorageAction saved;
    replace->SaveToProto(&saved);
    EXPECT_EQ(std::vector<std::string>(saved.replace_action().was_below_uuids().begin(),
                                       saved.replace_action().was_below_uuids().end()),
              c.removed_below);
    // The field is written even when the uuid is empty, as in the second case, where the
    // replacement lies on top.
    EXPECT_TRUE(saved.replace_action().has_below_uuid());

    // The scene as the document relays it: removals, then each bundle below BelowUuid.
    proto::ElementIdList removed;
    for (const auto& u : c.remove) removed.add_uuids(u);
    scene_.ElementsRemoved(removed, testing::HostSourceForTest());
    // Adding each bundle below the same element keeps their order: e1 below d gives a, e1, d, and
    // then e2 below d gives a, e1, e2, d.
    for (const auto& u : c.add) scene_.ElementAdded(MakeBundle(u), c.below, testing::HostSourceForTest());
    ExpectSceneAgrees();

    calls_.clear();
    ASSERT_TRUE(replace->Undo());
    EXPECT_THAT(AliveOrder(), ElementsAre("a", "b", "d"));
    ExpectSceneAgrees();
    ASSERT_TRUE(replace->Redo());
    EXPECT_EQ(AliveOrder(), c.order);
    ExpectSceneAgrees();

    auto restored = Make<ReplaceAction>();
    restored->RestoreFromProto(saved, StorageAction::kApplied);
    ASSERT_TRUE(restored->Undo());
    EXPECT_THAT(AliveOrder(), ElementsAre("a", "b", "d"));
    ExpectSceneAgrees();
  }
}

// Undo first takes out the added elements, then brings back the removed ones, last removed first.
// The order matters because a's recorded neighbour is b, which was removed with it: b must return
// below d before a can be placed below b. Redo runs the other way, adding "e" before it announces
// the removal.
TEST_F(ActionTest, ReplaceUndoAnnouncesInReverse) {
  Fill({"a", "b", "d"});
  auto replace = Make<ReplaceAction>();
  ASSERT_TRUE(replace->Apply(MakeBundles({"e"}), {"a", "b"}));
  ASSERT_TRUE(replace->Undo());
  EXPECT_THAT(calls_, ElementsAre("ElementsRemoved", "ElementAdded b", "ElementAdded a"));
  EXPECT_EQ(recorder_.added[0].below_uuid, "d");
  EXPECT_EQ(recorder_.added[1].below_uuid, "b");
  calls_.clear();
  ASSERT_TRUE(replace->Redo());
  EXPECT_THAT(calls_, ElementsAre("ElementAdded e", "ElementsRemoved"));
}

// A replace that cannot be made whole changes nothing at all.
TEST_F(ActionTest, ReplaceRefusalsLeaveStorageUntouched) {
  // A bundle without a uuid, used as the second of two bundles below, so that the valid first one
  // must not slip into the storage before the fault is found.
  proto::ElementBundle no_uuid = MakeBundle("f");
  no_uuid.clear_uuid();
  // Two empty-list cases give warnings, the others errors. A uuid listed twice for removal is
  // reported as not in the scene, since its first mention already accounts for it. A dead element
  // still owns its uuid, so a bundle reusing "c" is refused just like one reusing the live "d".
  const struct {
    const char* name;
    std::vector<proto::ElementBundle> add;
    std::vector<std::string> remove;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  } kCases[] = {
      {"no bundles", {}, {"a"}, {}, {"bundles_to_add was empty. Required to have >=1 bundle."}},
      {"no uuids", MakeBundles({"e"}), {}, {}, {"uuids_to_remove was empty. Required to have >=1 UUID."}},
      {"bad second uuid",
       MakeBundles({"e"}),
       {"a", "zz"},
       {"Tried to remove element that wasn't in scene. UUID:zz"},
       {}},
      {"dead uuid",
       MakeBundles({"e"}),
       {"b", "c"},
       {"Tried to remove element that wasn't in scene. UUID:c"},
       {}},
      {"uuid twice",
       MakeBundles({"e"}),
       {"a", "b", "a"},
       {"Tried to remove element that wasn't in scene. UUID:a"},
       {}},
      {"bundle without uuid", {MakeBundle("e"), no_uuid}, {"a"}, {"missing uuid"}, {}},
      {"bundle twice", MakeBundles({"e", "e"}), {"a"}, {"cannot add, not all ids are unique"}, {}},
      {"bundle of an alive uuid", MakeBundles({"d"}), {"a"}, {"cannot add id d, it already exists"}, {}},
      {"bundle of a dead uuid", MakeBundles({"c"}), {"a"}, {"cannot add id c, it already exists"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    storage_ = std::make_shared<InMemoryStorage>();
    Fill({"a", "b", "c", "d"});
    storage_->SetLiveness(std::vector<std::string>{"c"}, ElementState::kDead);
    proto::Snapshot before;
    // Comparing serialized snapshots from before and after catches more than the live order would,
    // such as an element left behind dead by a half-made replace.
    storage_->WriteToSnapshot(&before, false);
    auto replace = Make<ReplaceAction>();
    testing::LogCapture log;
    EXPECT_FALSE(replace->Apply(c.add, c.remove));
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
    EXPECT_EQ(log.Messages(orel::base::kWarning), c.warnings);
    proto::Snapshot after;
    storage_->WriteToSnapshot(&after, false);
    EXPECT_EQ(after.SerializeAsString(), before.SerializeAsString());
    EXPECT_EQ(replace->BelowUuid(), "");
    // A refused replace also forgets its uuids, while a refused add keeps the one it was given.
    EXPECT_THAT(replace->AffectedUuids(), IsEmpty());
    EXPECT_EQ(replace->state(), StorageAction::kUninitialized);
  }
  EXPECT_THAT(calls_, IsEmpty());
}

TEST_F(ActionTest, ReplaceRestoreWithUnequalListsIsEmpty) {
  Fill({"a", "e"});
  // The added list is sound here, yet it is dropped together with the unequal removal lists.
  // Otherwise undo would make "e" dead without bringing "a" and "b" back. Undo and redo both
  // succeed as empty steps and announce nothing.
  proto::StorageAction proto;
  auto* replace_proto = proto.mutable_replace_action();
  replace_proto->add_uuids_to_add("e");
  replace_proto->add_uuids_to_remove("a");
  replace_proto->add_uuids_to_remove("b");
  replace_proto->add_was_below_uuids("e");
  auto replace = Make<ReplaceAction>();
  testing::LogCapture log;
  replace->RestoreFromProto(proto, StorageAction::kApplied);
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("replace action cannot be restored from proto having 2 uuids_to_remove "
                          "and 1 was_below_uuids"));
  EXPECT_THAT(replace->AffectedUuids(), IsEmpty());
  EXPECT_TRUE(replace->Undo());
  EXPECT_TRUE(replace->Redo());
  EXPECT_THAT(AliveOrder(), ElementsAre("a", "e"));
  EXPECT_THAT(calls_, IsEmpty());
}

TEST_F(ActionTest, SetTransformUndoRedo) {
  Fill({"a", "b"});
  auto set = Make<SetTransformAction>();
  ASSERT_TRUE(set->Apply({"a"}, {Translation(5)}));
  ASSERT_TRUE(set->Undo());
  ASSERT_TRUE(set->Redo());
  // Two messages, one for undo and one for redo; Apply sent none. The first carries the old
  // translation 0 and the second the new one, 5.
  ASSERT_EQ(recorder_.mutated.size(), 2u);
  EXPECT_THAT(recorder_.mutated[0].mutation.uuids(), ElementsAre("a"));
  EXPECT_EQ(recorder_.mutated[0].mutation.transforms(0).tx(), 0.0f);
  EXPECT_EQ(recorder_.mutated[1].mutation.transforms(0).tx(), 5.0f);
  EXPECT_EQ(recorder_.mutated[1].source.origin(), proto::SourceDetails::HOST);

  proto::StorageAction saved;
  set->SaveToProto(&saved);
  EXPECT_EQ(saved.set_transform_action().old_transforms_size(), 1);
  auto restored = Make<SetTransformAction>();
  restored->RestoreFromProto(saved, StorageAction::kApplied);
  ASSERT_TRUE(restored->Undo());
  EXPECT_EQ(recorder_.mutated.back().mutation.transforms(0).tx(), 0.0f);
}

TEST_F(ActionTest, SetTransformPartlyFound) {
  Fill({"a", "x"});
  storage_->SetLiveness(std::vector<std::string>{"x"}, ElementState::kDead);
  // Uuids without a live element are dropped and the rest are still transformed. In {a, x} the
  // dead x is not found, so a alone gets translation 1. In {a, a} the element is found once and
  // the first transform wins, so the result is 1 and not 2. In {x, zz} nothing is found, Apply
  // fails and a keeps 0.
  const struct {
    std::vector<std::string> uuids;
    bool ok;
    std::vector<std::string> warnings;
    float a_tx;
  } kCases[] = {
      {{"a", "x"},
       true,
       {"could not get the set of current transforms!", "requested 2 transforms, found 1"},
       1},
      {{"a", "a"},
       true,
       {"could not get the set of current transforms!", "requested 2 transforms, found 1"},
       1},
      {{"x", "zz"},
       false,
       {"could not get the set of current transforms!", "requested 2 transforms, found 0",
        "SetTransformAction failed. No elements found to transform."},
       0},
  };
  for (const auto& c : kCases) {
    // Puts "a" back to 0, since the cases share one storage and the failing case expects an
    // untouched value.
    storage_->SetTransforms(std::vector<std::string>{"a"},
                            std::vector<proto::AffineTransform>{Translation(0)});
    testing::LogCapture log;
    auto set = Make<SetTransformAction>();
    EXPECT_EQ(set->Apply(c.uuids, {Translation(1), Translation(2)}), c.ok);
    EXPECT_EQ(log.Messages(orel::base::kWarning), c.warnings);
    std::vector<proto::ElementBundle> a;
    storage_->GetBundlesForUuids(std::vector<std::string>{"a"}, BundlePartFlags::TransformOnly(),
                                 ElementStateFilter::kAll, &a);
    EXPECT_EQ(a[0].transform().tx(), c.a_tx);
    if (c.ok) {
      EXPECT_THAT(set->AffectedUuids(), ElementsAre("a"));
    }
  }
}

TEST_F(ActionTest, SetTransformRestoreWithUnequalListsIsEmpty) {
  Fill({"a"});
  // All three lists must have the same length. Here two uuids and two new transforms agree, but a
  // single old transform is enough to empty the action, as undo would have no value for "b".
  proto::StorageAction proto;
  auto* set_proto = proto.mutable_set_transform_action();
  set_proto->add_uuids("a");
  set_proto->add_uuids("b");
  *set_proto->add_old_transforms() = Translation(1);
  *set_proto->add_new_transforms() = Translation(2);
  *set_proto->add_new_transforms() = Translation(3);
  auto set = Make<SetTransformAction>();
  testing::LogCapture log;
  set->RestoreFromProto(proto, StorageAction::kApplied);
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("set transform action cannot be restored from proto having 2 uuids, 1 "
                          "old transforms and 2 new transforms"));
  EXPECT_TRUE(set->Undo());
  EXPECT_TRUE(set->Redo());
  EXPECT_THAT(calls_, IsEmpty());
}

TEST_F(ActionTest, SetTransformWithUnequalListsIsFatal) {
  Fill({"a"});
  auto set = Make<SetTransformAction>();
  // Unequal lists passed to Apply are a caller's error and fail a check, whereas unequal lists in
  // a saved proto are logged and leave the action empty.
  EXPECT_EXPECT_FAILS(set->Apply({"a"}, {}), "uuids.size() == new_transforms.size()");
}

// Sets the min fields explicitly even though they are 0. A field that is set counts as present,
// and that is what separates a zero rectangle from one with no fields, the saved form of "no
// bounds".
proto::Rect MakeRect(float max_x, float max_y) {
  proto::Rect r;
  r.set_min_x(0);
  r.set_min_y(0);
  r.set_max_x(max_x);
  r.set_max_y(max_y);
  return r;
}

TEST_F(ActionTest, PageBoundsUndoRedoKeepsOtherProperties) {
  proto::PageProperties properties;
  *properties.mutable_page_bounds() = MakeRect(100, 100);
  storage_->SetPageProperties(properties);
  auto action = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
  ASSERT_TRUE(action->Apply(MakeRect(200, 150)));
  EXPECT_TRUE(pages_recorder_.bounds_changes.empty());
  EXPECT_EQ(storage_->GetPageProperties().page_bounds().max_x(), 200.0f);

  // Changes another page property between Apply and undo. Undo and redo must write the bounds into
  // the current properties; putting back a copy of the properties taken at Apply would lose this
  // colour.
  properties = storage_->GetPageProperties();
  properties.mutable_background_color()->set_argb(0x44112233);
  storage_->SetPageProperties(properties);

  ASSERT_TRUE(action->Undo());
  EXPECT_EQ(storage_->GetPageProperties().page_bounds().SerializeAsString(),
            MakeRect(100, 100).SerializeAsString());
  ASSERT_TRUE(action->Redo());
  EXPECT_EQ(storage_->GetPageProperties().page_bounds().max_y(), 150.0f);
  EXPECT_EQ(storage_->GetPageProperties().background_color().argb(), 0x44112233u);
  ASSERT_EQ(pages_recorder_.bounds_changes.size(), 2u);
  EXPECT_EQ(pages_recorder_.bounds_changes[0].bounds.max_x(), 100.0f);
  EXPECT_EQ(pages_recorder_.bounds_changes[1].bounds.max_x(), 200.0f);
  EXPECT_EQ(pages_recorder_.bounds_changes[0].source.origin(), proto::SourceDetails::HOST);
  // A change of page bounds goes to the page-property listeners alone, so the element log stays
  // empty.
  EXPECT_THAT(calls_, IsEmpty());
}

// Undoing the first bounds change gives back "no bounds", also after a save and restore.
TEST_F(ActionTest, PageBoundsUndoOfFirstChangeRemovesBounds) {
  auto action = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
  ASSERT_TRUE(action->Apply(MakeRect(200, 150)));
  proto::StorageAction saved;
  action->SaveToProto(&saved);
  // The page had no bounds, yet the old rectangle is saved as present with no field set. Restoring
  // reads that form back as "no bounds", which the restored copy below proves by its undo.
  EXPECT_TRUE(saved.set_page_bounds_action().has_old_bounds());
  EXPECT_TRUE(saved.set_page_bounds_action().has_new_bounds());

  ASSERT_TRUE(action->Undo());
  EXPECT_FALSE(storage_->GetPageProperties().has_page_bounds());
  ASSERT_EQ(pages_recorder_.bounds_changes.size(), 1u);
  // Listeners are told of missing bounds by a rectangle without any field set, which serializes to
  // zero bytes.
  EXPECT_EQ(pages_recorder_.bounds_changes[0].bounds.ByteSizeLong(), 0u);
  ASSERT_TRUE(action->Redo());
  EXPECT_EQ(storage_->GetPageProperties().page_bounds().max_x(), 200.0f);

  auto restored = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
  restored->RestoreFromProto(saved, StorageAction::kApplied);
  ASSERT_TRUE(restored->Undo());
  EXPECT_FALSE(storage_->GetPageProperties().has_page_bounds());

  // A real zero rectangle stays a rectangle.
  proto::PageProperties properties;
  *properties.mutable_page_bounds() = MakeRect(0, 0);
  storage_->SetPageProperties(properties);
  auto zero = std::make_unique<SetPageBoundsAction>(storage_, elements_, pages_);
  ASSERT_TRUE(zero->Apply(MakeRect(1, 1)));
  // The old bounds were (0, 0) to (0, 0) with all four fields set, so undo writes a rectangle back
  // and does not clear the bounds.
  ASSERT_TRUE(zero->Undo());
  EXPECT_TRUE(storage_->GetPageProperties().has_page_bounds());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// An element added below a dead one is announced, on redo, below the nearest live
// element above it: the listeners know no dead element.
TEST_F(ActionTest, RedoOfAddBelowDeadElementNamesLiveNeighbour) {
  Fill({"a", "f", "b"});
  storage_->SetLiveness(std::vector<std::string>{"f"}, ElementState::kDead);
  // The replica holds live elements only, so it starts without "f". In the storage "c" goes
  // directly below "f", giving a, c, f, b; the nearest live element above "c" is therefore "b".
  scene_.order = {"a", "b"};
  auto add = Make<AddAction>();
  ASSERT_TRUE(add->Apply(MakeBundle("c"), "f"));
  scene_.ElementAdded(MakeBundle("c"), "b", testing::HostSourceForTest());
  ASSERT_TRUE(add->Undo());
  ASSERT_TRUE(add->Redo());
  EXPECT_EQ(recorder_.added.back().below_uuid, "b");
  EXPECT_THAT(AliveOrder(), ElementsAre("a", "c", "b"));
  ExpectSceneAgrees();
  // The saved form keeps the recorded below uuid.
  proto::StorageAction saved;
  add->SaveToProto(&saved);
  EXPECT_EQ(saved.add_action().below_uuid(), "f");
}

// Histories written elsewhere can record any place. Whatever they record, every element
// that comes back is announced where the storage holds it: below the nearest live element
// above it that the listeners already hold.
TEST_F(ActionTest, ElementsComingBackAreAnnouncedWhereTheStorageHoldsThem) {
  // Builds a saved replace that has additions and no removals, so its redo only brings the given
  // elements back.
  auto replace_adding = [](std::vector<std::string> added, const std::string& below) {
    proto::StorageAction saved;
    proto::ReplaceAction* replace = saved.mutable_replace_action();
    for (const std::string& uuid : added) replace->add_uuids_to_add(uuid);
    replace->set_below_uuid(below);
    return saved;
  };
  // The storage's order decides, not the recorded uuid. With a, d, e, b, c stored, d and e dead
  // and c recorded, the listeners hold a, b, c. Announcing d below b gives a, d, b, c, and e below
  // b gives a, d, e, b, c. Using the recorded c would have left them as a, b, d, e, c.
  const struct {
    const char* name;
    std::vector<std::string> stored;  // Bottom first; those in `dead` are dead.
    std::vector<std::string> dead;
    proto::StorageAction saved;
    bool redo;  // Else undo.
    std::vector<std::string> order;
    std::vector<std::string> below;  // What each announcement named.
  } kCases[] = {
      {"redo of a replace recorded on top", {"a", "d", "b"}, {"d"}, replace_adding({"d"}, ""),
       true, {"a", "d", "b"}, {"b"}},
      {"redo of a replace recorded below the wrong element",
       {"a", "d", "e", "b", "c"}, {"d", "e"}, replace_adding({"d", "e"}, "c"), true,
       {"a", "d", "e", "b", "c"}, {"b", "b"}},
      {"redo of an add recorded below the wrong element", {"a", "d", "b"}, {"d"},
       [] {
         proto::StorageAction saved;
         saved.mutable_add_action()->set_uuid("d");
         saved.mutable_add_action()->set_below_uuid("a");
         return saved;
       }(),
       true, {"a", "d", "b"}, {"b"}},
      {"undo of a removal recorded on top", {"a", "d", "b"}, {"d"},
       [] {
         proto::StorageAction saved;
         saved.mutable_remove_action()->add_uuids("d");
         saved.mutable_remove_action()->add_was_below_uuids("");
         return saved;
       }(),
       false, {"a", "d", "b"}, {"b"}},
      {"undo of a replace's removal recorded below the wrong element", {"a", "d", "b", "n"},
       {"d"},
       [] {
         proto::StorageAction saved;
         proto::ReplaceAction* replace = saved.mutable_replace_action();
         replace->add_uuids_to_add("n");
         replace->add_uuids_to_remove("d");
         replace->add_was_below_uuids("a");
         return saved;
       }(),
       false, {"a", "d", "b"}, {"b"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    storage_ = std::make_shared<InMemoryStorage>();
    scene_.order.clear();
    scene_.errors.clear();
    Fill(c.stored);
    ASSERT_TRUE(storage_->SetLiveness(c.dead, ElementState::kDead));
    scene_.order = AliveOrder();
    std::unique_ptr<StorageAction> action;
    // Each case fills exactly one kind of action in the proto, and that kind decides which class
    // is made.
    if (c.saved.has_add_action()) action = Make<AddAction>();
    if (c.saved.has_remove_action()) action = Make<RemoveAction>();
    if (c.saved.has_replace_action()) action = Make<ReplaceAction>();
    // A redo is accepted only from kUndone and an undo only from kApplied, so the state given here
    // follows from the step under test.
    action->RestoreFromProto(c.saved, c.redo ? StorageAction::kUndone : StorageAction::kApplied);
    recorder_.added.clear();
    ASSERT_TRUE(c.redo ? action->Redo() : action->Undo());
    EXPECT_EQ(AliveOrder(), c.order);
    ExpectSceneAgrees();
    std::vector<std::string> below;
    for (const auto& added : recorder_.added) below.push_back(added.below_uuid);
    EXPECT_EQ(below, c.below);
  }
}

}  // namespace
}  // namespace corvane
