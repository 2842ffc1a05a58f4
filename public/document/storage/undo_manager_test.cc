/*
 * Checks the manager with stub actions that write each undo and redo into a shared log, while a
 * recording listener logs the state reports. The tests compare the two logs: one shows which
 * actions ran and in what order, the other that a report comes only with a changed answer. For
 * snapshots a stub saves its name as the uuid of an add action, so the saved lists can be read
 * back as names. Loaded entries become real actions, which are restored but not run.
 */
#include "public/document/storage/undo_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/log_capture.h"
#include "test_support/recording_document_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// An action that logs its undo and redo under its name and can be told to fail. It saves
// itself as an add action of its name.
class NamedAction : public StorageAction {
 public:
  // The null storage and listeners are enough because the overrides below touch only the name and
  // the log. The state is set by hand, since Push takes a just-applied action and nothing calls
  // Apply here.
  NamedAction(std::string name, std::vector<std::string>* log)
      : StorageAction(nullptr, nullptr), name_(std::move(name)), log_(log) {
    state_ = kApplied;
  }
  std::vector<std::string> AffectedUuids() const override { return {name_}; }
  std::string ToString() const override { return "<" + name_ + ">"; }
  // A failing call is still logged, so a test can see that it was tried.
  bool fail = false;

 protected:
  bool UndoImpl() override {
    log_->push_back("undo " + name_);
    return !fail;
  }
  bool RedoImpl() override {
    log_->push_back("redo " + name_);
    return !fail;
  }
  void SaveToProtoImpl(proto::StorageAction* proto) const override {
    proto->mutable_add_action()->set_uuid(name_);
  }
  // Stays empty: the manager restores only actions it created itself, and those are of the real
  // kinds.
  void RestoreFromProtoImpl(const proto::StorageAction&) override {}

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class UndoManagerTest : public ::testing::Test {
 protected:
  UndoManagerTest()
      : documents_(std::make_shared<EventDispatch<IDocumentListener>>()),
        manager_(documents_, std::make_shared<EventDispatch<IElementListener>>(),
                 std::make_shared<EventDispatch<IPagePropertiesListener>>(),
                 std::make_shared<InMemoryStorage>()) {
    reports_.RegisterOnDispatch(documents_);
  }

  // The raw pointer lets a test change an action the manager already owns. It is valid only while
  // the manager keeps that action.
  NamedAction* Push(const std::string& name) {
    auto action = std::make_unique<NamedAction>(name, &actions_);
    NamedAction* raw = action.get();
    manager_.Push(std::move(action));
    return raw;
  }

  std::vector<std::string> Saved(const proto::Snapshot& s, bool undo) {
    std::vector<std::string> out;
    for (const auto& a : undo ? s.undo_actions() : s.redo_actions()) {
      out.push_back(a.add_action().uuid());
    }
    return out;
  }

  // Declared before manager_, whose initializer passes it on.
  std::shared_ptr<EventDispatch<IDocumentListener>> documents_;
  UndoManager manager_;
  std::vector<std::string> actions_;
  testing::RecordingDocumentListener reports_;
};

TEST_F(UndoManagerTest, StacksMoveActionsAndReportOnlyChanges) {
  EXPECT_FALSE(manager_.Undo());
  EXPECT_FALSE(manager_.Redo());
  EXPECT_TRUE(reports_.log().empty());

  Push("x");
  Push("y");
  EXPECT_THAT(reports_.log(), ElementsAre("UndoRedoStateChanged(1, 0)"));
  EXPECT_TRUE(manager_.Undo());
  EXPECT_TRUE(manager_.Undo());
  // Nothing is left to undo, so no action runs and no report is added.
  EXPECT_FALSE(manager_.Undo());
  EXPECT_TRUE(manager_.Redo());
  EXPECT_TRUE(manager_.Redo());
  EXPECT_THAT(actions_, ElementsAre("undo y", "undo x", "redo x", "redo y"));
  // The stacks go from undo [x, y] to undo [x] and redo [y], then to redo [y, x] alone, and back
  // the same way. Each of these moves changes at least one answer, so each gives one report.
  EXPECT_THAT(reports_.log(),
              ElementsAre("UndoRedoStateChanged(1, 0)", "UndoRedoStateChanged(1, 1)",
                          "UndoRedoStateChanged(0, 1)", "UndoRedoStateChanged(1, 1)",
                          "UndoRedoStateChanged(1, 0)"));
}

TEST_F(UndoManagerTest, PushClearsTheRedoStack) {
  Push("x");
  Push("y");
  manager_.Undo();
  reports_.clear();
  Push("z");
  // Before the push the stacks were undo [x] and redo [y]. Dropping y changes only the redo
  // answer.
  EXPECT_THAT(reports_.log(), ElementsAre("UndoRedoStateChanged(1, 0)"));
  EXPECT_EQ(manager_.redo_size(), 0u);
  EXPECT_EQ(manager_.undo_size(), 2u);
}

TEST_F(UndoManagerTest, FailedUndoDropsTheActionForGood) {
  Push("x");
  // The flag is set after the push, on the object the manager holds.
  Push("y")->fail = true;
  EXPECT_FALSE(manager_.Undo());
  EXPECT_EQ(manager_.undo_size(), 1u);
  EXPECT_EQ(manager_.redo_size(), 0u);
  // With y gone from both stacks, the next undo reaches x.
  EXPECT_TRUE(manager_.Undo());
  EXPECT_THAT(actions_, ElementsAre("undo y", "undo x"));
}

TEST_F(UndoManagerTest, DisablingFreezesTheStacks) {
  Push("a");
  Push("b");
  manager_.Undo();  // undo [a], redo [b].
  reports_.clear();

  manager_.SetEnabled(false);
  EXPECT_THAT(reports_.log(), ElementsAre("UndoRedoStateChanged(0, 0)"));
  std::unique_ptr<StorageAction> kept = std::make_unique<NamedAction>("c", &actions_);
  manager_.Push(std::move(kept));
  // std::move is only a cast; the pointer would be emptied by a move inside Push, which a disabled
  // manager never reaches.
  EXPECT_NE(kept, nullptr);  // Not taken.
  EXPECT_FALSE(manager_.Undo());
  EXPECT_FALSE(manager_.Redo());
  EXPECT_EQ(manager_.undo_size(), 1u);
  EXPECT_EQ(manager_.redo_size(), 1u);

  manager_.SetEnabled(true);
  EXPECT_THAT(reports_.log(),
              ElementsAre("UndoRedoStateChanged(0, 0)", "UndoRedoStateChanged(1, 1)"));
  // The action undone before the freeze is still there to redo.
  EXPECT_TRUE(manager_.Redo());
  EXPECT_EQ(actions_.back(), "redo b");
}

TEST_F(UndoManagerTest, SnapshotRoundTripKeepsBothStacksInOrder) {
  Push("x");
  Push("y");
  Push("z");
  manager_.Undo();
  proto::Snapshot snapshot;
  manager_.WriteToSnapshot(&snapshot);
  EXPECT_THAT(Saved(snapshot, true), ElementsAre("x", "y"));
  EXPECT_THAT(Saved(snapshot, false), ElementsAre("z"));

  auto documents = std::make_shared<EventDispatch<IDocumentListener>>();
  testing::RecordingDocumentListener reports;
  reports.RegisterOnDispatch(documents);
  UndoManager copy(documents, std::make_shared<EventDispatch<IElementListener>>(),
                   std::make_shared<EventDispatch<IPagePropertiesListener>>(),
                   std::make_shared<InMemoryStorage>());
  copy.ReadFromSnapshot(snapshot);
  // One report for the whole load, from (0, 0) straight to (1, 1), with none for the undo list
  // alone.
  EXPECT_THAT(reports.log(), ElementsAre("UndoRedoStateChanged(1, 1)"));
  // Re-created as the actions the entries name, in the same order.
  proto::Snapshot again;
  copy.WriteToSnapshot(&again);
  EXPECT_THAT(Saved(again, true), ElementsAre("x", "y"));
  EXPECT_THAT(Saved(again, false), ElementsAre("z"));
}

TEST_F(UndoManagerTest, UnknownEntriesAreSkippedAndTheLowestMemberWins) {
  testing::LogCapture logs;
  proto::Snapshot snapshot;
  snapshot.add_undo_actions()->mutable_add_action()->set_uuid("a");
  snapshot.add_undo_actions();  // No member.
  proto::StorageAction* both = snapshot.add_undo_actions();
  both->mutable_set_page_bounds_action();
  both->mutable_remove_action()->add_uuids("a");
  both->mutable_remove_action()->add_was_below_uuids("");
  // Disabled before the load, to show that reading fills the stacks anyway.
  manager_.SetEnabled(false);
  manager_.ReadFromSnapshot(snapshot);
  // Exactly one error, from the entry without a member.
  EXPECT_THAT(logs.Messages(orel::base::kError),
              ElementsAre("No known action found in StorageAction proto."));
  EXPECT_EQ(manager_.undo_size(), 2u);
  EXPECT_FALSE(manager_.CanUndo());  // Disabled: filled but closed.
  proto::Snapshot written;
  manager_.WriteToSnapshot(&written);
  ASSERT_EQ(written.undo_actions_size(), 2);
  // The third entry had two members; remove is tested before page bounds, so it was loaded and is
  // saved as a remove action alone.
  EXPECT_TRUE(written.undo_actions(1).has_remove_action());
  EXPECT_FALSE(written.undo_actions(1).has_set_page_bounds_action());
  manager_.SetEnabled(true);
  EXPECT_TRUE(manager_.CanUndo());
}

}  // namespace
}  // namespace corvane
