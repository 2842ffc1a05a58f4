/*
 * Covers the packet that carries a snapshot's pending mutations and the snapshot left after they
 * are cleared. ExtractMutationPacket is expected to copy the undo actions in order and to add a
 * bundle for each element that an add or a replace brings in, or to leave the packet empty when a
 * bundle is missing or the total grows too large. Snapshots come from a SingleUserDocument put
 * through edits or are built by hand, action by action.
 */
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"
#include "test_support/log_capture.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::MakeBundle;

std::vector<std::string> BundleUuids(const proto::MutationPacket& packet) {
  std::vector<std::string> out;
  for (const auto& b : packet.element_bundles()) out.push_back(b.uuid());
  return out;
}

std::shared_ptr<SingleUserDocument> NewDocument() {
  return std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
}

TEST(MutationPacketTest, NoUndoListMeansNothingPending) {
  proto::Snapshot snapshot;
  // A redo action alone is not pending: the undo list is what counts.
  snapshot.add_redo_actions()->mutable_add_action()->set_uuid("a");
  EXPECT_FALSE(HasPendingMutations(snapshot));
  proto::MutationPacket packet;
  packet.add_storage_actions();  // Stale content is cleared.
  // Nothing pending is a success with an empty packet, unlike a missing bundle, which returns
  // false.
  EXPECT_TRUE(ExtractMutationPacket(snapshot, &packet));
  EXPECT_EQ(packet.ByteSizeLong(), 0u);
}

TEST(MutationPacketTest, ActionsInOrderWithTheBundlesOfAddedElements) {
  auto document = NewDocument();
  document->Add(MakeBundle("a", 1), "");
  document->Add(MakeBundle("b", 2), "");
  document->Remove({"a"});  // a's bundle is found among the dead ones.
  // Takes b out of the live elements, so b too is looked up among the dead ones.
  document->Replace({MakeBundle("e", 3), MakeBundle("f", 4)}, {"b"});
  proto::ElementMutation mutation;
  mutation.add_uuids("e");
  *mutation.add_transforms() = testing::Translation(9);
  document->ApplyMutation(mutation);
  const proto::Snapshot snapshot = document->GetSnapshot(false);
  ASSERT_TRUE(HasPendingMutations(snapshot));

  proto::MutationPacket packet;
  ASSERT_TRUE(ExtractMutationPacket(snapshot, &packet));
  ASSERT_EQ(packet.storage_actions_size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(packet.storage_actions(i).SerializeAsString(),
              snapshot.undo_actions(i).SerializeAsString());
  }
  // The elements a replace adds travel with it, as those of an add do.
  EXPECT_THAT(BundleUuids(packet), ElementsAre("a", "b", "e", "f"));
  EXPECT_EQ(packet.element_bundles(0).element().opaque_text(), "element a");
  // The mutation moved e from 3 to 9 after the replace, and the bundle holds the new place
  // although the mutation action travels in the packet as well.
  EXPECT_EQ(packet.element_bundles(2).transform().tx(), 9);  // As stored now.
}

TEST(MutationPacketTest, LiveBundleWinsAndRepeatedAddsRepeatTheBundle) {
  proto::Snapshot snapshot;
  *snapshot.add_dead_elements() = MakeBundle("a", 1);
  *snapshot.add_alive_elements() = MakeBundle("a", 2);
  *snapshot.add_alive_elements() = MakeBundle("a", 3);
  snapshot.add_undo_actions()->mutable_add_action()->set_uuid("a");
  snapshot.add_undo_actions()->mutable_remove_action()->add_uuids("a");
  snapshot.add_undo_actions()->mutable_add_action()->set_uuid("a");
  proto::MutationPacket packet;
  ASSERT_TRUE(ExtractMutationPacket(snapshot, &packet));
  // Two adds give two bundles and the remove gives none. Both are the first live one, tx 2, not
  // the dead one, tx 1, nor the second live one, tx 3.
  ASSERT_EQ(packet.element_bundles_size(), 2);
  EXPECT_EQ(packet.element_bundles(0).transform().tx(), 2);
  EXPECT_EQ(packet.element_bundles(1).transform().tx(), 2);
}

TEST(MutationPacketTest, AddedElementWithoutBundleEmptiesThePacket) {
  struct Case {
    const char* name;
    proto::StorageAction action;
  };
  proto::StorageAction add;
  add.mutable_add_action()->set_uuid("gone");
  proto::StorageAction replace;
  replace.mutable_replace_action()->add_uuids_to_add("a");
  replace.mutable_replace_action()->add_uuids_to_add("gone");
  for (const Case& c : {Case{"add", add}, Case{"replace", replace}}) {
    SCOPED_TRACE(c.name);
    proto::Snapshot snapshot;
    *snapshot.add_alive_elements() = MakeBundle("a");
    // A valid add comes first, so a bundle has already been found when the missing one is met; the
    // packet has to be emptied, not just left unfilled.
    snapshot.add_undo_actions()->mutable_add_action()->set_uuid("a");
    *snapshot.add_undo_actions() = c.action;
    testing::LogCapture logs;
    proto::MutationPacket packet;
    EXPECT_FALSE(ExtractMutationPacket(snapshot, &packet));
    EXPECT_EQ(packet.ByteSizeLong(), 0u);
    EXPECT_THAT(logs.Messages(orel::base::kError),
                ElementsAre("undoable add with uuid gone does not have matching element bundle"));
  }
}

TEST(MutationPacketTest, BundlesStayWithinTheSnapshotsSizeAndOneMebibyte) {
  // One large bundle named by many add actions: the packet would hold a copy per action
  // (a 530 KB snapshot asked for 10 GiB that way). Here 64 KiB times 200 would be 12.5
  // MiB from a snapshot of 66 KiB.
  proto::ElementBundle large = MakeBundle("a");
  large.mutable_element()->set_opaque_text(std::string(64 << 10, 'x'));
  proto::Snapshot amplifying;
  *amplifying.add_alive_elements() = large;
  for (int i = 0; i < 200; ++i) {
    amplifying.add_undo_actions()->mutable_add_action()->set_uuid("a");
  }
  {
    testing::LogCapture logs;
    proto::MutationPacket packet;
    EXPECT_FALSE(ExtractMutationPacket(amplifying, &packet));
    EXPECT_EQ(packet.ByteSizeLong(), 0u);
    // About 66 KiB plus 1 MiB, which leaves room for roughly 17 of the 200 copies.
    const std::string limit = std::to_string(amplifying.ByteSizeLong() + (1 << 20));
    EXPECT_THAT(logs.Messages(orel::base::kError),
                ElementsAre("mutation packet refused: its element bundles exceed " + limit +
                            " bytes (the snapshot's size and 1 MiB)"));
  }

  // A document's own packet is never near the limit, however large its elements: each
  // is added once. Two elements of 1.5 MiB, one removed again, and a repeated small add.
  auto document = NewDocument();
  for (const char* uuid : {"b", "c"}) {
    proto::ElementBundle bundle = MakeBundle(uuid);
    // 3 << 19 is 1572864 bytes, 1.5 MiB. The two bundles together exceed 1 MiB, so they pass
    // because the snapshot's own size counts in the limit.
    bundle.mutable_element()->set_opaque_text(std::string(3 << 19, uuid[0]));
    document->Add(bundle, "");
  }
  document->Remove({"b"});
  proto::Snapshot snapshot = document->GetSnapshot(false);
  *snapshot.add_alive_elements() = MakeBundle("d");
  // Adds d twice by hand, so its small bundle is copied twice; the extra 1 MiB covers such
  // repeats.
  snapshot.add_undo_actions()->mutable_add_action()->set_uuid("d");
  snapshot.add_undo_actions()->mutable_add_action()->set_uuid("d");
  proto::MutationPacket packet;
  ASSERT_TRUE(ExtractMutationPacket(snapshot, &packet));
  EXPECT_THAT(BundleUuids(packet), ElementsAre("b", "c", "d", "d"));
  EXPECT_LE(packet.ByteSizeLong(), snapshot.ByteSizeLong() + (1 << 20));
}

TEST(MutationPacketTest, ClearingKeepsTheLiveStateAndLoadsWithoutErrors) {
  auto document = NewDocument();
  for (const char* u : {"a", "b", "c", "d"}) document->Add(MakeBundle(u), "");
  document->Remove({"b"});
  document->Remove({"d"});
  // Undo also fills the redo list, so the document now has undo actions, a redo action and a dead
  // element.
  document->Undo();  // d alive again; the remove of b stays pending.
  proto::BackgroundColor color;
  color.set_rgba(0x01020304);
  document->SetBackgroundColor(color);
  const proto::Snapshot snapshot = document->GetSnapshot(false);
  const std::string original = snapshot.SerializeAsString();

  proto::Snapshot cleared;
  EXPECT_TRUE(ClearPendingMutations(snapshot, &cleared));
  EXPECT_EQ(snapshot.SerializeAsString(), original);  // The input is untouched.
  EXPECT_FALSE(HasPendingMutations(cleared));
  EXPECT_EQ(cleared.redo_actions_size(), 0);
  EXPECT_EQ(cleared.dead_elements_size(), 0);
  EXPECT_EQ(cleared.page_properties().SerializeAsString(),
            snapshot.page_properties().SerializeAsString());
  // The live elements are untouched, so their fingerprint has to stay the same.
  EXPECT_EQ(cleared.fingerprint(), snapshot.fingerprint());
  ASSERT_EQ(cleared.alive_elements_size(), snapshot.alive_elements_size());
  for (int i = 0; i < cleared.alive_elements_size(); ++i) {
    EXPECT_EQ(cleared.alive_elements(i).SerializeAsString(),
              snapshot.alive_elements(i).SerializeAsString());
  }
  // One entry each for a, c and d; the entry of the dead b has to go with its bundle.
  EXPECT_THAT(cleared.element_state_index(),
              ElementsAre(proto::Snapshot::ALIVE, proto::Snapshot::ALIVE, proto::Snapshot::ALIVE));

  // Loading the cleared snapshot is clean and gives the same live document.
  testing::LogCapture logs;
  SingleUserDocument loaded(std::make_shared<InMemoryStorage>(), cleared);
  EXPECT_TRUE(logs.Messages(orel::base::kError).empty());
  // Equal although document still has undo actions and loaded has none, so passing true has to
  // leave the history out.
  EXPECT_EQ(loaded.GetSnapshot(true).SerializeAsString(),
            document->GetSnapshot(true).SerializeAsString());
  EXPECT_FALSE(loaded.CanUndo());

  // Clearing in place works too.
  proto::Snapshot in_place = snapshot;
  // Source and target are the same object, so clearing the target before reading the source would
  // lose the live elements.
  ClearPendingMutations(in_place, &in_place);
  EXPECT_EQ(in_place.SerializeAsString(), cleared.SerializeAsString());
}

}  // namespace
}  // namespace corvane
