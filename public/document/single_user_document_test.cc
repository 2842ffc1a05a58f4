#include "public/document/single_user_document.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/log_capture.h"
#include "test_support/recording_document_listener.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_page_properties_listener.h"
#include "test_support/scene_replica.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::MakeBundle;

proto::Rect MakeRect(float max_x, float max_y) {
  proto::Rect r;
  r.set_min_x(0);
  r.set_min_y(0);
  r.set_max_x(max_x);
  r.set_max_y(max_y);
  return r;
}

proto::SourceDetails EngineSource() {
  proto::SourceDetails s;
  s.set_origin(proto::SourceDetails::ENGINE);
  return s;
}

std::vector<std::string> Uuids(const proto::ElementIdList& list) {
  return std::vector<std::string>(list.uuids().begin(), list.uuids().end());
}

std::vector<std::string> AliveUuids(const proto::Snapshot& snapshot) {
  std::vector<std::string> out;
  for (const auto& b : snapshot.alive_elements()) out.push_back(b.uuid());
  return out;
}

// A document over a fresh in-memory storage, with one log shared by a document
// listener, an element listener and a page-properties listener, so that the order of
// every call shows.
class SingleUserDocumentTest : public ::testing::Test {
 protected:
  SingleUserDocumentTest() { Attach(std::make_shared<SingleUserDocument>(NewStorage())); }

  static std::shared_ptr<InMemoryStorage> NewStorage() {
    return std::make_shared<InMemoryStorage>();
  }

  void Attach(std::shared_ptr<SingleUserDocument> document) {
    document_ = std::move(document);
    document_->AddDocumentListener(&documents_);
    document_->AddElementListener(&elements_);
    document_->AddPagePropertiesListener(&pages_);
    log_.clear();
  }

  std::vector<std::string> log_;
  testing::RecordingDocumentListener documents_{&log_};
  testing::RecordingElementListener elements_{&log_};
  testing::RecordingPagePropertiesListener pages_{&log_};
  std::shared_ptr<SingleUserDocument> document_;
};

TEST_F(SingleUserDocumentTest, NewDocumentHasNothingToUndo) {
  testing::LogCapture logs;
  EXPECT_FALSE(document_->CanUndo());
  EXPECT_FALSE(document_->CanRedo());
  EXPECT_TRUE(document_->IsEmpty());
  document_->Undo();
  document_->Redo();
  EXPECT_THAT(logs.Messages(orel::base::kError), ElementsAre("cannot undo", "cannot redo"));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(document_->ToString(), "<SingleUserDocument with <InMemoryStorage>>");
  EXPECT_TRUE(document_->SupportsStorage());
}

TEST_F(SingleUserDocumentTest, AddUndoRedoReportInOrder) {
  document_->Add(MakeBundle("a"), "");
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(1, 0)", "EmptyStatusChanged(0)",
                                "ElementAdded a"));
  EXPECT_EQ(elements_.added.back().source.origin(), proto::SourceDetails::HOST);
  log_.clear();

  document_->Undo();
  EXPECT_THAT(log_, ElementsAre("ElementsRemoved", "UndoRedoStateChanged(0, 1)",
                                "EmptyStatusChanged(1)"));
  EXPECT_THAT(Uuids(elements_.removed.back().removed), ElementsAre("a"));
  EXPECT_EQ(elements_.removed.back().source.origin(), proto::SourceDetails::HOST);
  EXPECT_TRUE(document_->IsEmpty());
  log_.clear();

  document_->Redo();
  EXPECT_THAT(log_, ElementsAre("ElementAdded a", "UndoRedoStateChanged(1, 0)",
                                "EmptyStatusChanged(0)"));
  EXPECT_TRUE(document_->CanUndo());
  EXPECT_FALSE(document_->CanRedo());
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("a"));
}

TEST_F(SingleUserDocumentTest, NewEditClearsRedoButFailedEditKeepsIt) {
  testing::LogCapture logs;
  document_->Add(MakeBundle("a"), "");
  document_->Undo();
  ASSERT_TRUE(document_->CanRedo());
  // Fails to apply: the below uuid is unknown.
  EXPECT_FALSE(document_->StorageAdd(MakeBundle("b"), "ffff"));
  EXPECT_TRUE(document_->CanRedo());
  document_->Add(MakeBundle("b"), "");
  EXPECT_FALSE(document_->CanRedo());
  EXPECT_TRUE(document_->CanUndo());
}

TEST_F(SingleUserDocumentTest, DisabledUndoStoresButDoesNotRecord) {
  document_->Add(MakeBundle("a"), "");
  document_->Undo();
  document_->Add(MakeBundle("b"), "");  // Undo (a add), now: undo [b], redo [].
  document_->Add(MakeBundle("c"), "");
  document_->Undo();  // undo [b], redo [c].
  log_.clear();

  document_->SetUndoEnabled(false);
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(0, 0)"));
  document_->Add(MakeBundle("d"), "");
  EXPECT_FALSE(document_->CanUndo());
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("b", "d"));
  const proto::Snapshot frozen = document_->GetSnapshot(false);
  EXPECT_EQ(frozen.undo_actions_size(), 1);
  EXPECT_EQ(frozen.redo_actions_size(), 1);
  log_.clear();

  document_->SetUndoEnabled(true);
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(1, 1)"));
  document_->Redo();  // c comes back in its place, below d.
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("b", "c", "d"));
  document_->Undo();
  document_->Undo();  // b goes; d, added while disabled, cannot be undone.
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("d"));
  EXPECT_FALSE(document_->CanUndo());
}

TEST_F(SingleUserDocumentTest, HostPagePropertiesAreNotUndoableEngineBoundsAre) {
  document_->Add(MakeBundle("a"), "");
  document_->Undo();
  log_.clear();
  const std::string before = document_->GetSnapshot(false).SerializeAsString();

  proto::BackgroundColor color;
  color.set_rgba(0x11223344);
  document_->SetBackgroundColor(color);
  proto::Border border;
  border.set_uri("border.png");
  document_->SetPageBorder(border);
  proto::GridInfo grid;
  grid.set_uri("grid.png");
  document_->SetGrid(grid);
  document_->SetPageBounds(MakeRect(100, 50));
  EXPECT_FALSE(document_->CanUndo());
  EXPECT_TRUE(document_->CanRedo());
  proto::Snapshot after = document_->GetSnapshot(false);
  EXPECT_EQ(after.undo_actions_size(), 0);
  EXPECT_EQ(after.redo_actions_size(), 1);
  EXPECT_EQ(after.page_properties().background_color().argb(), 0x44112233u);
  EXPECT_EQ(after.page_properties().page_bounds().max_x(), 100);
  after.clear_page_properties();
  proto::Snapshot before_parsed;
  ASSERT_TRUE(before_parsed.ParseFromString(before));
  before_parsed.clear_page_properties();
  after.clear_fingerprint();
  before_parsed.clear_fingerprint();
  EXPECT_EQ(after.SerializeAsString(), before_parsed.SerializeAsString());
  for (const std::string& entry : log_) {
    EXPECT_EQ(entry.find("UndoRedoStateChanged"), std::string::npos) << entry;
  }
  log_.clear();

  // The engine's bounds are recorded (dropping the redo list) and undo to the host's.
  document_->PageBoundsChanged(MakeRect(200, 80), EngineSource());
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(1, 0)", "PageBoundsChanged(0 200 0 80; 1 0)"));
  log_.clear();
  document_->Undo();
  EXPECT_THAT(log_, ElementsAre("PageBoundsChanged(0 100 0 50; 2 0)", "UndoRedoStateChanged(0, 1)"));
  EXPECT_EQ(document_->GetPageProperties().page_bounds().max_x(), 100);
  EXPECT_EQ(document_->GetPageProperties().background_color().argb(), 0x44112233u);
}

TEST_F(SingleUserDocumentTest, EngineEditsOfOriginHostAreDropped) {
  proto::SourceDetails host;
  host.set_origin(proto::SourceDetails::HOST);
  document_->ElementAdded(MakeBundle("a"), "", host);
  document_->PageBoundsChanged(MakeRect(1, 1), host);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(document_->IsEmpty());
  EXPECT_FALSE(document_->CanUndo());

  // Without any origin the notification reads as engine-internal and is stored.
  document_->ElementAdded(MakeBundle("a"), "", proto::SourceDetails());
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(1, 0)", "EmptyStatusChanged(0)",
                                "ElementAdded a"));
  EXPECT_FALSE(elements_.added.back().source.has_origin());
}

TEST_F(SingleUserDocumentTest, ReplaceRelaysRemovedThenAddsBelowOneUuid) {
  for (const char* u : {"a", "b", "c", "d"}) document_->Add(MakeBundle(u), "");
  log_.clear();
  elements_.added.clear();
  document_->Replace({MakeBundle("e1"), MakeBundle("e2")}, {"c", "b"});
  EXPECT_THAT(log_, ElementsAre("ElementsRemoved", "ElementAdded e1", "ElementAdded e2"));
  EXPECT_THAT(Uuids(elements_.removed.back().removed), ElementsAre("c", "b"));
  ASSERT_EQ(elements_.added.size(), 2u);
  EXPECT_EQ(elements_.added[0].below_uuid, "d");
  EXPECT_EQ(elements_.added[1].below_uuid, "d");
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("a", "e1", "e2", "d"));

  proto::ElementIdList removed;
  std::string below;
  EXPECT_TRUE(document_->StorageReplace({MakeBundle("e3")}, {"e2", "a"}, &removed, &below));
  EXPECT_THAT(Uuids(removed), ElementsAre("e2", "a"));
}

TEST_F(SingleUserDocumentTest, RemoveAllOnEmptyDocumentFailsAndLeavesRemovedEmpty) {
  testing::LogCapture logs;
  proto::ElementIdList removed;
  EXPECT_FALSE(document_->StorageRemoveAll(&removed));
  EXPECT_EQ(removed.uuids_size(), 0);
  document_->RemoveAll();
  EXPECT_TRUE(log_.empty());

  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b"), "");
  log_.clear();
  document_->RemoveAll();
  EXPECT_THAT(log_, ElementsAre("EmptyStatusChanged(1)", "ElementsRemoved"));
  EXPECT_THAT(Uuids(elements_.removed.back().removed), ElementsAre("a", "b"));
}

TEST_F(SingleUserDocumentTest, SnapshotWithoutUndoHoldsOnlyTheLiveState) {
  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b"), "");
  document_->Remove({"a"});
  document_->Undo();
  document_->Undo();  // b dead, a alive; redo holds two actions.
  const proto::Snapshot live = document_->GetSnapshot(true);
  EXPECT_EQ(live.undo_actions_size(), 0);
  EXPECT_EQ(live.redo_actions_size(), 0);
  EXPECT_EQ(live.dead_elements_size(), 0);
  EXPECT_THAT(AliveUuids(live), ElementsAre("a"));
  EXPECT_EQ(document_->LiveElementCount(), 1);
  EXPECT_EQ(document_->GetFingerprint(), live.fingerprint());
  // The live elements alone, as this document lists them and as any document does from
  // its snapshot.
  for (const auto& elements :
       {document_->GetLiveElements(), document_->Document::GetLiveElements()}) {
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->SerializeAsString(), live.alive_elements(0).SerializeAsString());
  }

  const proto::Snapshot full = document_->GetSnapshot(false);
  EXPECT_EQ(full.undo_actions_size(), 1);
  EXPECT_EQ(full.redo_actions_size(), 2);
  EXPECT_EQ(full.dead_elements_size(), 1);
}

// Runs the same edits on a document and, from a full snapshot taken half way, on a
// document built from it: both must undo and redo the same edits in the same order.
TEST_F(SingleUserDocumentTest, DocumentFromFullSnapshotUndoesTheSameEdits) {
  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b", 2), "");
  document_->Add(MakeBundle("c"), "a");
  proto::ElementMutation mutation;
  mutation.add_uuids("b");
  *mutation.add_transforms() = testing::Translation(7);
  document_->ApplyMutation(mutation);
  document_->PageBoundsChanged(MakeRect(30, 30), EngineSource());
  document_->Remove({"a"});
  document_->Replace({MakeBundle("f1")}, {"c"});
  document_->Undo();
  document_->Undo();
  document_->SetUndoEnabled(false);  // The snapshot's document starts enabled anyway.

  const proto::Snapshot full = document_->GetSnapshot(false);
  document_->SetUndoEnabled(true);
  proto::Snapshot parsed;
  ASSERT_TRUE(parsed.ParseFromString(full.SerializeAsString()));
  auto copy = std::make_shared<SingleUserDocument>(NewStorage(), parsed);
  EXPECT_EQ(copy->GetSnapshot(false).SerializeAsString(), full.SerializeAsString());
  EXPECT_EQ(copy->CanUndo(), document_->CanUndo());
  EXPECT_EQ(copy->CanRedo(), document_->CanRedo());
  EXPECT_FALSE(copy->IsEmpty());

  // The scene side of each, fed by the undo and redo relays.
  testing::SceneReplica scene_a, scene_b;
  for (const auto& b : full.alive_elements()) {
    scene_a.ElementAdded(b, "", testing::HostSourceForTest());
    scene_b.ElementAdded(b, "", testing::HostSourceForTest());
  }
  document_->AddElementListener(&scene_a);
  copy->AddElementListener(&scene_b);
  auto same = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(copy->GetSnapshot(false).SerializeAsString(),
              document_->GetSnapshot(false).SerializeAsString());
    EXPECT_EQ(scene_a.order, scene_b.order);
    EXPECT_EQ(scene_a.transforms, scene_b.transforms);
    EXPECT_TRUE(scene_a.errors.empty());
    EXPECT_TRUE(scene_b.errors.empty());
  };
  int undone = 0;
  while (document_->CanUndo()) {
    ASSERT_TRUE(copy->CanUndo());
    document_->Undo();
    copy->Undo();
    same("undo");
    ++undone;
  }
  EXPECT_EQ(undone, 5);
  EXPECT_FALSE(copy->CanUndo());
  EXPECT_TRUE(document_->IsEmpty());
  while (document_->CanRedo()) {
    document_->Redo();
    copy->Redo();
    same("redo");
  }
  EXPECT_FALSE(copy->CanRedo());
  EXPECT_THAT(AliveUuids(copy->GetSnapshot(true)), ElementsAre("f1", "b"));
}

// A document made from a snapshot its caller gives up holds and undoes exactly what one
// made from a copy does.
TEST_F(SingleUserDocumentTest, DocumentFromGivenUpSnapshotMatchesOneFromACopy) {
  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b", 2), "");
  document_->Add(MakeBundle("c"), "a");
  document_->Remove({"b"});
  document_->Remove({"a"});
  document_->Undo();
  const proto::Snapshot full = document_->GetSnapshot(false);
  ASSERT_GT(full.dead_elements_size(), 0);
  ASSERT_GT(full.undo_actions_size(), 0);
  ASSERT_GT(full.redo_actions_size(), 0);

  const proto::Snapshot& read_only = full;
  auto from_copy = std::make_shared<SingleUserDocument>(NewStorage(), read_only);
  proto::Snapshot given_up = full;
  auto from_given_up = std::make_shared<SingleUserDocument>(NewStorage(), std::move(given_up));
  EXPECT_EQ(from_given_up->GetSnapshot(false).SerializeAsString(), full.SerializeAsString());
  EXPECT_EQ(from_copy->GetSnapshot(false).SerializeAsString(), full.SerializeAsString());
  while (from_copy->CanUndo()) {
    ASSERT_TRUE(from_given_up->CanUndo());
    from_copy->Undo();
    from_given_up->Undo();
    EXPECT_EQ(from_given_up->GetSnapshot(false).SerializeAsString(),
              from_copy->GetSnapshot(false).SerializeAsString());
  }
  EXPECT_FALSE(from_given_up->CanUndo());
  EXPECT_TRUE(from_given_up->CanRedo());
}

TEST_F(SingleUserDocumentTest, LoadedDocumentReportsTurningEmpty) {
  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b"), "");
  Attach(std::make_shared<SingleUserDocument>(NewStorage(), document_->GetSnapshot(true)));
  EXPECT_TRUE(log_.empty());  // Loading tells nobody.
  EXPECT_FALSE(document_->IsEmpty());
  EXPECT_FALSE(document_->CanUndo());
  document_->Remove({"a", "b"});
  EXPECT_THAT(log_, ElementsAre("UndoRedoStateChanged(1, 0)", "EmptyStatusChanged(1)",
                                "ElementsRemoved"));
}

TEST_F(SingleUserDocumentTest, SnapshotEntriesWithoutActionAreSkipped) {
  testing::LogCapture logs;
  document_->Add(MakeBundle("a"), "");
  document_->Add(MakeBundle("b"), "");
  proto::Snapshot snapshot = document_->GetSnapshot(false);
  // An empty entry between the two adds.
  proto::Snapshot edited = snapshot;
  edited.clear_undo_actions();
  *edited.add_undo_actions() = snapshot.undo_actions(0);
  edited.add_undo_actions();
  *edited.add_undo_actions() = snapshot.undo_actions(1);
  SingleUserDocument copy(NewStorage(), edited);
  EXPECT_THAT(logs.Messages(orel::base::kError),
              ElementsAre("No known action found in StorageAction proto."));
  copy.Undo();
  copy.Undo();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(copy.CanUndo());
}

// A history written elsewhere (another writer, a damaged file) whose redo brings an
// element back on top, while the storage holds it between two others: the listeners hear
// of it where the storage holds it, so that their order stays the document's.
TEST_F(SingleUserDocumentTest, ARedoAnnouncesAnElementWhereTheDocumentHoldsIt) {
  proto::Snapshot snapshot;
  *snapshot.add_alive_elements() = MakeBundle("bbbb-000a");
  *snapshot.add_dead_elements() = MakeBundle("d");
  *snapshot.add_alive_elements() = MakeBundle("b");
  for (auto e : {proto::Snapshot::ALIVE, proto::Snapshot::DEAD, proto::Snapshot::ALIVE}) {
    snapshot.add_element_state_index(e);
  }
  proto::ReplaceAction* replace = snapshot.add_redo_actions()->mutable_replace_action();
  replace->add_uuids_to_add("d");
  replace->set_below_uuid("");
  Attach(std::make_shared<SingleUserDocument>(NewStorage(), snapshot));
  testing::SceneReplica scene;
  scene.order = AliveUuids(document_->GetSnapshot(true));
  document_->AddElementListener(&scene);

  ASSERT_TRUE(document_->CanRedo());
  document_->Redo();
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("bbbb-000a", "d", "b"));
  EXPECT_EQ(scene.order, AliveUuids(document_->GetSnapshot(true)));
  EXPECT_THAT(scene.errors, ::testing::IsEmpty());
  ASSERT_EQ(elements_.added.size(), 1u);
  EXPECT_EQ(elements_.added[0].below_uuid, "b");
}

// A history that does not fit the elements (a damaged file) may bring back an element
// that is alive already: only the elements an undo or redo brings back are announced, so
// the listeners never hear of a live element twice and keep the document's order.
TEST_F(SingleUserDocumentTest, AnUndoOrRedoAnnouncesOnlyTheElementsItBringsBack) {
  // Alive a, dead d, alive c and b, bottom first; each history lists d and the alive c.
  const struct {
    const char* name;
    bool redo;
    std::function<void(proto::StorageAction*)> history;
    std::vector<std::string> announced;
    std::vector<std::string> alive = {"a", "d", "c", "b"};
  } cases[] = {
      {"redo of a replace adding d and c", true,
       [](proto::StorageAction* action) {
         proto::ReplaceAction* replace = action->mutable_replace_action();
         replace->add_uuids_to_add("d");
         replace->add_uuids_to_add("c");
         replace->set_below_uuid("b");
       },
       {"d"}},
      {"redo of the add of c", true,
       [](proto::StorageAction* action) { action->mutable_add_action()->set_uuid("c"); },
       {},
       {"a", "c", "b"}},
      {"undo of a removal of c and d", false,
       [](proto::StorageAction* action) {
         proto::RemoveAction* remove = action->mutable_remove_action();
         for (const char* uuid : {"c", "d"}) {
           remove->add_uuids(uuid);
           remove->add_was_below_uuids("b");
         }
       },
       {"d"}},
      {"undo of a clear of d and c", false,
       [](proto::StorageAction* action) {
         for (const char* uuid : {"d", "c"}) action->mutable_clear_action()->add_uuids(uuid);
       },
       {"d"}},
      {"undo of a replace that removed c and d", false,
       [](proto::StorageAction* action) {
         proto::ReplaceAction* replace = action->mutable_replace_action();
         for (const char* uuid : {"c", "d"}) {
           replace->add_uuids_to_remove(uuid);
           replace->add_was_below_uuids("b");
         }
       },
       {"d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proto::Snapshot snapshot;
    *snapshot.add_alive_elements() = MakeBundle("a");
    *snapshot.add_dead_elements() = MakeBundle("d");
    *snapshot.add_alive_elements() = MakeBundle("c");
    *snapshot.add_alive_elements() = MakeBundle("b");
    for (auto e : {proto::Snapshot::ALIVE, proto::Snapshot::DEAD, proto::Snapshot::ALIVE,
                   proto::Snapshot::ALIVE}) {
      snapshot.add_element_state_index(e);
    }
    c.history(c.redo ? snapshot.add_redo_actions() : snapshot.add_undo_actions());
    Attach(std::make_shared<SingleUserDocument>(NewStorage(), snapshot));
    testing::SceneReplica scene;
    scene.order = AliveUuids(document_->GetSnapshot(true));
    document_->AddElementListener(&scene);
    elements_.added.clear();

    c.redo ? document_->Redo() : document_->Undo();
    EXPECT_EQ(AliveUuids(document_->GetSnapshot(true)), c.alive);
    std::vector<std::string> announced;
    for (const auto& added : elements_.added) announced.push_back(added.bundle.uuid());
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(scene.order, AliveUuids(document_->GetSnapshot(true)));
    EXPECT_THAT(scene.errors, ::testing::IsEmpty());
    document_->RemoveElementListener(&scene);
  }
}

// A page may add an element below one it removed: the document stores it in the dead
// element's place, and the listeners, who know no dead element, hear of it below the
// live element above that place.
TEST_F(SingleUserDocumentTest, AnAddBelowADeadElementIsAnnouncedBelowTheLiveOneAbove) {
  testing::SceneReplica scene;
  document_->AddElementListener(&scene);
  for (const char* uuid : {"a", "b", "d"}) document_->Add(MakeBundle(uuid), "");
  document_->Remove({"b"});
  elements_.added.clear();
  document_->Add(MakeBundle("c"), "b");
  document_->Add(MakeBundle("e"), "d");
  EXPECT_THAT(AliveUuids(document_->GetSnapshot(true)), ElementsAre("a", "c", "e", "d"));
  EXPECT_EQ(scene.order, AliveUuids(document_->GetSnapshot(true)));
  EXPECT_THAT(scene.errors, ::testing::IsEmpty());
  ASSERT_EQ(elements_.added.size(), 2u);
  EXPECT_EQ(elements_.added[0].below_uuid, "d");
  EXPECT_EQ(elements_.added[1].below_uuid, "d");
}

// Listeners run after the document's lock is released: one that reads the document while
// an undo is relayed (here the page properties, during the undo of a page-bounds change)
// sees the new state instead of blocking on the lock.
class ReadingPageListener : public IPagePropertiesListener {
 public:
  explicit ReadingPageListener(Document* document) : document_(document) {}
  void PageBoundsChanged(const proto::Rect&, const proto::SourceDetails&) override {
    seen_max_x.push_back(document_->GetPageProperties().page_bounds().max_x());
    can_undo.push_back(document_->CanUndo());
  }
  void BackgroundColorChanged(const proto::Color&, const proto::SourceDetails&) override {}
  void BackgroundImageChanged(const proto::BackgroundImageInfo&,
                              const proto::SourceDetails&) override {}
  void BorderChanged(const proto::Border&, const proto::SourceDetails&) override {}
  void GridChanged(const proto::GridInfo&, const proto::SourceDetails&) override {}

  std::vector<float> seen_max_x;
  std::vector<bool> can_undo;

 private:
  Document* document_;
};

// Runs `probe` on another thread and ends the whole program when it does not finish in
// time: a deadlock would otherwise hang the test run.
void RunWithinDeadline(const char* what, std::function<void()> probe) {
  std::packaged_task<void()> task(std::move(probe));
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not finish: the document deadlocked\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  runner.join();
  done.get();
}

TEST(SingleUserDocumentDeadlockTest, ListenerReadsPagePropertiesDuringUndo) {
  auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
  ReadingPageListener reader(document.get());
  document->AddPagePropertiesListener(&reader);
  RunWithinDeadline("undo of a page-bounds change", [&]() {
    document->SetPageBounds(MakeRect(10, 10));
    document->PageBoundsChanged(MakeRect(20, 20), EngineSource());
    document->Undo();
    document->Redo();
  });
  EXPECT_THAT(reader.seen_max_x, ElementsAre(10, 20, 10, 20));
  EXPECT_THAT(reader.can_undo, ElementsAre(false, true, false, true));
}

// A listener that edits the document while an undo is relayed: the edit is recorded
// after the undo has finished, so the history stays whole.
class EditingElementListener : public testing::RecordingElementListener {
 public:
  explicit EditingElementListener(Document* document) : document_(document) {}
  void ElementsRemoved(const proto::ElementIdList& list,
                       const proto::SourceDetails& source) override {
    RecordingElementListener::ElementsRemoved(list, source);
    if (!edited_) {
      edited_ = true;
      document_->Add(MakeBundle("fade"), "");
    }
  }

 private:
  Document* document_;
  bool edited_ = false;
};

TEST(SingleUserDocumentDeadlockTest, ListenerEditsDocumentDuringUndo) {
  auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
  document->Add(MakeBundle("a"), "");
  document->Add(MakeBundle("b"), "");
  EditingElementListener editor(document.get());
  document->AddElementListener(&editor);
  RunWithinDeadline("undo with an editing listener", [&]() { document->Undo(); });
  // b was undone, then "fade" added: the redo list was cleared by the new edit.
  EXPECT_FALSE(document->CanRedo());
  EXPECT_THAT(AliveUuids(document->GetSnapshot(true)), ElementsAre("a", "fade"));
  const proto::Snapshot full = document->GetSnapshot(false);
  ASSERT_EQ(full.undo_actions_size(), 2);
  EXPECT_EQ(full.undo_actions(1).add_action().uuid(), "fade");
  document->Undo();
  document->Undo();
  EXPECT_TRUE(document->IsEmpty());
}

}  // namespace
}  // namespace corvane
