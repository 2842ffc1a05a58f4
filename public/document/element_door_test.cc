// The single-user document takes elements in at two doors: a page's add (the page's
// "addElementToEngine", a handleCommand add_element, each add of a mutation packet the
// page replays: all of them land in Document::Add) and a stored snapshot (the page's
// "loadFromSnapshot"). An element no scene can show is refused there with an error and
// changes nothing else; every element the document keeps alive reaches the scene, and
// what the document announces (to the scene, and through it to the page) balances its
// live count.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "proto/document.pb.h"
#include "proto/vengine.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"
#include "test_support/engine_fixture.h"
#include "test_support/element_balance.h"
#include "test_support/log_capture.h"
#include "test_support/scene_agreement.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::ElementBalance;
using testing::LogCapture;
using testing::SceneUuids;
using testing::SquareBundle;

constexpr char kKept[] = "aaaa-0001";
constexpr char kOther[] = "bbbb-0002";

// A square that any scene shows, spoilt in one way.
struct Damage {
  const char* name;
  std::function<void(proto::ElementBundle*)> spoil;
  // What the validator logs when a page adds it.
  std::vector<std::string> add_errors;
  // What the snapshot reader logs when a snapshot holds it: empty when it is kept.
  std::vector<std::string> load_errors;
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> kDamages = {
      {"no element (no compressed data)", [](proto::ElementBundle* b) { b->clear_element(); },
       {"missing element"},
       {"missing element", "Failed to add element from snapshot."}},
      {"an element without stroke or path",
       [](proto::ElementBundle* b) {
         b->clear_element();
         b->mutable_element()->set_opaque_text("kept and passed on");
         b->mutable_element()->mutable_attributes()->set_erasable(true);
       },
       {"element holds neither a stroke nor a path"},
       {"element holds neither a stroke nor a path", "Failed to add element from snapshot."}},
      {"an invalid uuid", [](proto::ElementBundle* b) { b->set_uuid("not a uuid"); },
       {"invalid uuid"},
       {"invalid uuid", "Failed to add element from snapshot."}},
      // A page's add must place its element; a stored element without a transform
      // stands where its own coordinates put it and is kept.
      {"no transform", [](proto::ElementBundle* b) { b->clear_transform(); },
       {"missing transform"},
       {}},
  };
  return kDamages;
}

proto::ElementBundle Spoilt(const Damage& damage) {
  proto::ElementBundle bundle = SquareBundle(kOther, 20, 0);
  damage.spoil(&bundle);
  return bundle;
}

std::vector<std::string> AliveUuids(Document* document) {
  const proto::Snapshot live = document->GetSnapshot(true);
  std::vector<std::string> out;
  for (const auto& b : live.alive_elements()) out.push_back(b.uuid());
  return out;
}


class ElementDoorTest : public ::testing::Test {
 protected:
  ElementDoorTest() : fixture_(64, 48) {}

  void SetUp() override { ASSERT_TRUE(fixture_.IsValid()); }

  VEngine& engine() { return fixture_.engine(); }

  // Draws until the scene holds `uuids` (sorted), then some frames more, so that an
  // element still converting would have arrived.
  bool SceneSettlesOn(const std::vector<std::string>& uuids) {
    if (!fixture_.DrawUntil([&] { return SceneUuids(engine()) == uuids; })) return false;
    int frames = 0;
    fixture_.DrawUntil([&] { return ++frames > 10; });
    return SceneUuids(engine()) == uuids;
  }

  // The document's live elements are `live`, the scene holds them once idle, and what
  // the document announced balances its live count.
  void ExpectAgreement(Document* document, const std::vector<std::string>& live) {
    EXPECT_EQ(AliveUuids(document), live);
    EXPECT_TRUE(SceneSettlesOn(live)) << ::testing::PrintToString(SceneUuids(engine()));
    EXPECT_EQ(balance_.live, document->LiveElementCount());
  }

  EngineFixture fixture_;
  ElementBalance balance_;
};

// Through Document::Add (where the page's "addElementToEngine" and the adds of a
// replayed mutation packet land) and through a handleCommand add_element.
TEST_F(ElementDoorTest, APageAddOfAnElementNoSceneCanShowIsRefusedWhole) {
  const std::vector<std::pair<const char*, std::function<void(const proto::ElementBundle&)>>>
      kEntries = {
          {"Document::Add",
           [this](const proto::ElementBundle& b) { fixture_.document()->Add(b, ""); }},
          {"handleCommand add_element",
           [this](const proto::ElementBundle& b) {
             proto::Command command;
             *command.mutable_add_element()->mutable_bundle() = b;
             engine().HandleCommand(command);
           }},
      };
  Document* document = fixture_.document().get();
  balance_.Attach(document);
  document->Add(SquareBundle(kKept, 0, 0), "");
  ASSERT_TRUE(SceneSettlesOn({kKept}));
  for (const auto& entry : kEntries) {
    for (const Damage& damage : Damages()) {
      SCOPED_TRACE(std::string(entry.first) + ", " + damage.name);
      const std::string before = document->GetSnapshot(false).SerializeAsString();
      fixture_.host().ClearLog();
      LogCapture log;
      entry.second(Spoilt(damage));
      std::vector<std::string> errors = damage.add_errors;
      errors.push_back("Unable to validate proto for add.");
      EXPECT_EQ(log.Messages(orel::base::kError), errors);
      EXPECT_EQ(document->GetSnapshot(false).SerializeAsString(), before);
      // Nothing reaches the page: no element event, no change of the undo state.
      EXPECT_THAT(fixture_.host().log(), ::testing::IsEmpty());
      ExpectAgreement(document, {kKept});
    }
  }
  // The same element whole goes in; it has no uncompressed part, which no scene needs.
  document->Add(SquareBundle(kOther, 20, 0), "");
  ExpectAgreement(document, {kKept, kOther});
}

// A snapshot holding such an element, alive or dead (an undo of its removal would bring
// it back), loads without it: the rest of the stored document is kept.
TEST_F(ElementDoorTest, ASnapshotElementNoSceneCanShowIsLeftOutAndTheRestLoads) {
  for (bool alive : {true, false}) {
    for (const Damage& damage : Damages()) {
      SCOPED_TRACE(std::string(alive ? "alive, " : "dead and its removal undone, ") +
                   damage.name);
      proto::Snapshot snapshot;
      *snapshot.add_alive_elements() = SquareBundle(kKept, 0, 0);
      snapshot.add_element_state_index(proto::Snapshot::ALIVE);
      *(alive ? snapshot.add_alive_elements() : snapshot.add_dead_elements()) = Spoilt(damage);
      snapshot.add_element_state_index(alive ? proto::Snapshot::ALIVE : proto::Snapshot::DEAD);
      if (!alive) {
        proto::RemoveAction* remove = snapshot.add_undo_actions()->mutable_remove_action();
        remove->add_uuids(kOther);
        remove->add_was_below_uuids("");
      }
      const bool kept = damage.load_errors.empty();

      fixture_.host().ClearLog();
      LogCapture log;
      auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                           snapshot);
      engine().SetDocument(document);
      balance_.Attach(document.get());
      EXPECT_EQ(log.Messages(orel::base::kError), damage.load_errors);
      const proto::Snapshot loaded = document->GetSnapshot(false);
      EXPECT_EQ(loaded.alive_elements_size() + loaded.dead_elements_size(), kept ? 2 : 1);
      if (alive) {
        ExpectAgreement(document.get(),
                        kept ? std::vector<std::string>{kKept, kOther}
                             : std::vector<std::string>{kKept});
      } else {
        ExpectAgreement(document.get(), {kKept});
        document->Undo();
        ExpectAgreement(document.get(),
                        kept ? std::vector<std::string>{kKept, kOther}
                             : std::vector<std::string>{kKept});
      }
    }
  }
}

// A mutation packet that a page extracted from a snapshot holding such an element (as
// one saved before this door existed could): replayed as host adds onto a new document,
// its add of that element is refused and the others go in.
TEST_F(ElementDoorTest, AMutationPacketsAddOfAnElementNoSceneCanShowIsRefused) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.name);
    proto::Snapshot stored;
    *stored.add_alive_elements() = SquareBundle(kKept, 0, 0);
    *stored.add_alive_elements() = Spoilt(damage);
    for (const proto::ElementBundle& bundle : stored.alive_elements()) {
      stored.add_undo_actions()->mutable_add_action()->set_uuid(bundle.uuid());
    }
    proto::MutationPacket packet;
    ASSERT_TRUE(ExtractMutationPacket(stored, &packet));
    ASSERT_EQ(packet.element_bundles_size(), 2);

    auto document = EngineFixture::NewDocument();
    engine().SetDocument(document);
    balance_.Attach(document.get());
    LogCapture log;
    for (const proto::ElementBundle& bundle : packet.element_bundles()) {
      document->Add(bundle, "");
    }
    std::vector<std::string> errors = damage.add_errors;
    errors.push_back("Unable to validate proto for add.");
    EXPECT_EQ(log.Messages(orel::base::kError), errors);
    ExpectAgreement(document.get(), {kKept});
  }
}

}  // namespace
}  // namespace corvane
