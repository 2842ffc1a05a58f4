// The single-user document takes elements in at two doors: a page's add (the page's
// "addElementToEngine", a handleCommand add_element, each add of a mutation packet the
// page replays: all of them land in Document::Add) and a stored snapshot (the page's
// "loadFromSnapshot"). A page's add is refused only for what its validators refuse (no
// element, no transform, an invalid uuid) and then changes nothing; a snapshot's element
// is kept as it is stored, whatever it holds. Every element the document keeps alive
// reaches the scene, drawn or, when it cannot be drawn, without a shape, and the page;
// what the document announces (to the scene, and through it to the page) balances its
// live count.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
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
using testing::SquareBundle;

constexpr char kKept[] = "aaaa-0001";
constexpr char kOther[] = "bbbb-0002";

// A square that any scene shows, spoilt in one way that a page's add is refused for.
struct Damage {
  const char* name;
  std::function<void(proto::ElementBundle*)> spoil;
  // What the validator logs when a page adds it.
  std::vector<std::string> add_errors;
  // Whether the scene draws it when a snapshot holds it; else it holds it without a shape.
  bool drawn;
};

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> kDamages = {
      {"no element (no compressed data)", [](proto::ElementBundle* b) { b->clear_element(); },
       {"missing element"}, false},
      // Stored under it, the square is a square all the same.
      {"an invalid uuid", [](proto::ElementBundle* b) { b->set_uuid("not-hex-X"); },
       {"invalid uuid"}, true},
      // A stored element without a transform stands where its own coordinates put it.
      {"no transform", [](proto::ElementBundle* b) { b->clear_transform(); },
       {"missing transform"}, true},
  };
  return kDamages;
}

// Data that is there but that no converter can read, or a transform that cannot place
// it: the document keeps such an element as it is given, and the scene holds it without
// a shape.
struct Unreadable {
  const char* name;
  proto::ElementBundle (*make)();
};

// A stored stroke of kOther.
proto::ElementBundle StoredStroke() {
  std::unique_ptr<ProcessedLine> line =
      MeshConverter(SolidColored, testing::Ribbon(4), ElementAttributes())
          .Convert(ElementId(ElementId::kPoly, 1));
  CallbackFlags flags;
  flags.any = flags.flag_1 = true;
  SerializedElement serialized(kOther, line->id, SourceDetails::FromEngine(), flags);
  Serialize(&serialized, *line);
  return *serialized.bundle;
}

// A stored stroke of kOther whose mesh bytes are cut short.
proto::ElementBundle CutStroke() {
  proto::ElementBundle bundle = StoredStroke();
  proto::LOD* lod = bundle.mutable_element()->mutable_stroke()->mutable_lods(0);
  lod->set_ctm_blob(lod->ctm_blob().substr(0, lod->ctm_blob().size() / 2));
  return bundle;
}

const Unreadable kUnreadables[] = {
    {"mesh bytes cut short", &CutStroke},
    {"a path without segments",
     [] {
       proto::ElementBundle bundle = SquareBundle(kOther, 20, 0);
       proto::Path* path = bundle.mutable_element()->mutable_path();
       path->clear_segment_types();
       path->clear_segment_counts();
       path->clear_segment_args();
       return bundle;
     }},
    {"a stroke without levels",
     [] {
       proto::ElementBundle bundle = CutStroke();
       bundle.mutable_element()->mutable_stroke()->clear_lods();
       return bundle;
     }},
    {"only what is kept and passed on",
     [] {
       proto::ElementBundle bundle = SquareBundle(kOther, 20, 0);
       bundle.clear_element();
       bundle.mutable_element()->set_opaque_text("kept and passed on");
       bundle.mutable_element()->set_format_version(1);
       return bundle;
     }},
    // Finite fields whose matrix has no finite determinant: nothing can place it.
    {"a stroke under scales of 2e19",
     [] {
       proto::ElementBundle bundle = StoredStroke();
       bundle.mutable_transform()->set_scale_x(2e19f);
       bundle.mutable_transform()->set_scale_y(2e19f);
       return bundle;
     }},
};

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
  std::vector<std::string> SceneOrder() { return testing::SceneOrder(engine()); }

  // Draws until the scene holds `uuids` (bottom first), then some frames more, so that an
  // element still converting would have arrived.
  bool SceneSettlesOn(const std::vector<std::string>& uuids) {
    if (!fixture_.DrawUntil([&] { return SceneOrder() == uuids; })) return false;
    int frames = 0;
    fixture_.DrawUntil([&] { return ++frames > 10; });
    return SceneOrder() == uuids;
  }

  // The document's live elements are `live`, the scene holds them once idle, and what
  // the document announced balances its live count.
  void ExpectAgreement(Document* document, const std::vector<std::string>& live) {
    EXPECT_EQ(AliveUuids(document), live);
    EXPECT_TRUE(SceneSettlesOn(live)) << ::testing::PrintToString(SceneOrder());
    EXPECT_EQ(balance_.live, document->LiveElementCount());
  }

  EngineFixture fixture_;
  ElementBalance balance_;
};

// Through Document::Add (where the page's "addElementToEngine" and the adds of a
// replayed mutation packet land) and through a handleCommand add_element.
TEST_F(ElementDoorTest, APageAddIsRefusedWholeOnlyForWhatTheValidatorsRefuse) {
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

// A snapshot holding such an element, alive or dead (an undo of its removal brings it
// back), keeps it as it is stored, and the scene holds it: the square under an invalid
// uuid or without a transform is drawn, the element without one is held without a shape.
TEST_F(ElementDoorTest, ASnapshotKeepsEveryElementAndTheSceneHoldsIt) {
  for (bool alive : {true, false}) {
    for (const Damage& damage : Damages()) {
      SCOPED_TRACE(std::string(alive ? "alive, " : "dead and its removal undone, ") +
                   damage.name);
      const proto::ElementBundle spoilt = Spoilt(damage);
      proto::Snapshot snapshot;
      *snapshot.add_alive_elements() = SquareBundle(kKept, 0, 0);
      snapshot.add_element_state_index(proto::Snapshot::ALIVE);
      *(alive ? snapshot.add_alive_elements() : snapshot.add_dead_elements()) = spoilt;
      snapshot.add_element_state_index(alive ? proto::Snapshot::ALIVE : proto::Snapshot::DEAD);
      if (!alive) {
        proto::RemoveAction* remove = snapshot.add_undo_actions()->mutable_remove_action();
        remove->add_uuids(spoilt.uuid());
        remove->add_was_below_uuids("");
      }

      fixture_.host().ClearLog();
      LogCapture log;
      auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                           snapshot);
      engine().SetDocument(document);
      balance_.Attach(document.get());
      const proto::Snapshot loaded = document->GetSnapshot(false);
      ASSERT_EQ(loaded.alive_elements_size() + loaded.dead_elements_size(), 2);
      EXPECT_EQ((alive ? loaded.alive_elements(1) : loaded.dead_elements(0)).SerializeAsString(),
                spoilt.SerializeAsString());
      const std::vector<std::string> both{kKept, spoilt.uuid()};
      if (alive) {
        ExpectAgreement(document.get(), both);
      } else {
        ExpectAgreement(document.get(), {kKept});
        document->Undo();
        ExpectAgreement(document.get(), both);
      }
      const auto graph = engine().GetService<SceneGraph>();
      EXPECT_EQ(graph->IsShapeless(graph->UuidToElementId(spoilt.uuid())), !damage.drawn);
      // The scene refused nothing.
      for (const std::string& error : log.Messages(orel::base::kError)) {
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("refus")));
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("Unable to validate")));
      }
    }
  }
}

// A stroke stored under a uuid that is not valid is a stroke all the same: the engine's
// tools move it, the document stores the move, and an undo moves it back.
TEST_F(ElementDoorTest, AnElementUnderAnInvalidUuidIsMovedAndUndoneLikeAnyOther) {
  proto::Snapshot snapshot;
  *snapshot.add_alive_elements() = StoredStroke();
  snapshot.mutable_alive_elements(0)->set_uuid("not-hex-X");
  auto document =
      std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(), snapshot);
  engine().SetDocument(document);
  ASSERT_TRUE(SceneSettlesOn({"not-hex-X"}));
  const auto graph = engine().GetService<SceneGraph>();
  const ElementId id = graph->UuidToElementId("not-hex-X");
  EXPECT_FALSE(graph->IsShapeless(id));
  const glm::mat4 before = graph->GetElementMetadata(id).transform;
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) * before;

  LogCapture log;
  graph->TransformElements(std::vector<ElementId>{id}, std::vector<glm::mat4>{moved},
                           SourceDetails::FromEngine());
  EXPECT_THAT(log.Messages(orel::base::kError), ::testing::IsEmpty());
  // A translation moves the stored translation only: the stored scale and rotation stay.
  proto::AffineTransform expected = StoredStroke().transform();
  expected.set_tx(expected.tx() + (moved[3][0] - before[3][0]));
  EXPECT_EQ(document->GetSnapshot(true).alive_elements(0).transform().SerializeAsString(),
            expected.SerializeAsString());
  ASSERT_TRUE(document->CanUndo());
  document->Undo();
  EXPECT_TRUE(fixture_.DrawUntil([&] { return graph->GetElementMetadata(id).transform != moved; }));
  const glm::mat4 back = graph->GetElementMetadata(id).transform;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], before[c][r], 1e-3f);
  }
}

// A mutation packet that a page extracted from a snapshot holding such an element:
// replayed as host adds onto a new document, its add of that element is refused as the
// page's own would be, and the others go in.
TEST_F(ElementDoorTest, AMutationPacketsAddIsRefusedAsAPagesAddIs) {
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

// An element whose data cannot be read, added below a square by a page or stored below
// it in a snapshot (alive, or dead and its removal undone): the document keeps it as it
// was given, the scene holds it in its place without a shape, and the page hears of it,
// and later of its removal, as of any element. It adds nothing to the scene's bounds.
TEST_F(ElementDoorTest, AnElementWhoseDataCannotBeReadIsKeptAndAnnouncedWithoutAShape) {
  enum Way { kAdd, kCommand, kAliveInSnapshot, kDeadInSnapshot };
  const std::pair<Way, const char*> kWays[] = {{kAdd, "Document::Add"},
                                               {kCommand, "handleCommand add_element"},
                                               {kAliveInSnapshot, "alive in a snapshot"},
                                               {kDeadInSnapshot, "dead in a snapshot, undone"}};
  const std::vector<std::string> both = {kOther, kKept};  // Bottom first.
  // The page asks to hear of its own changes, so that the report itself is seen.
  CallbackFlags reporting;
  reporting.any = reporting.flag_1 = true;
  engine().GetService<SceneGraph>()->GetElementNotifier()->SetCallbackFlags(
      SourceDetails::FromHost(0), reporting);
  for (const auto& way : kWays) {
    for (const Unreadable& unreadable : kUnreadables) {
      SCOPED_TRACE(std::string(way.second) + ", " + unreadable.name);
      const proto::ElementBundle bad = unreadable.make();
      std::shared_ptr<Document> document;
      LogCapture log;
      if (way.first == kAdd || way.first == kCommand) {
        document = EngineFixture::NewDocument();
        engine().SetDocument(document);
        balance_.Attach(document.get());
        document->Add(SquareBundle(kKept, 0, 0), "");
        if (way.first == kAdd) {
          document->Add(bad, kKept);
        } else {
          proto::Command command;
          *command.mutable_add_element()->mutable_bundle() = bad;
          command.mutable_add_element()->set_below_uuid(kKept);
          engine().HandleCommand(command);
        }
      } else {
        const bool alive = way.first == kAliveInSnapshot;
        proto::Snapshot snapshot;
        *(alive ? snapshot.add_alive_elements() : snapshot.add_dead_elements()) = bad;
        snapshot.add_element_state_index(alive ? proto::Snapshot::ALIVE
                                               : proto::Snapshot::DEAD);
        *snapshot.add_alive_elements() = SquareBundle(kKept, 0, 0);
        snapshot.add_element_state_index(proto::Snapshot::ALIVE);
        if (!alive) {
          proto::RemoveAction* remove = snapshot.add_undo_actions()->mutable_remove_action();
          remove->add_uuids(kOther);
          remove->add_was_below_uuids(kKept);
        }
        document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                        snapshot);
        engine().SetDocument(document);
        balance_.Attach(document.get());
        if (!alive) document->Undo();
      }
      ExpectAgreement(document.get(), both);
      EXPECT_THAT(log.Messages(orel::base::kError),
                  ::testing::Contains(std::string("element ") + kOther +
                                      " cannot be drawn: it is kept without a shape"));
      // Stored as it was given.
      const proto::Snapshot stored = document->GetSnapshot(false);
      ASSERT_EQ(stored.alive_elements_size(), 2);
      EXPECT_EQ(stored.alive_elements(0).SerializeAsString(), bad.SerializeAsString());
      // The page heard of it as it is stored, its transform too.
      EXPECT_THAT(fixture_.host().log(),
                  ::testing::Contains(std::string("ElementAdded ") + kOther));
      const std::vector<proto::ElementBundle>& added = fixture_.host().added;
      const auto report = std::find_if(added.rbegin(), added.rend(), [](const auto& b) {
        return b.uuid() == kOther;
      });
      ASSERT_NE(report, added.rend());
      EXPECT_EQ(report->element().SerializeAsString(), bad.element().SerializeAsString());
      EXPECT_EQ(report->transform().SerializeAsString(), bad.transform().SerializeAsString());
      // Nothing of it is measured: the scene's bounds are the square's.
      const auto graph = engine().GetService<SceneGraph>();
      EXPECT_TRUE(graph->IsShapeless(graph->UuidToElementId(kOther)));
      EXPECT_EQ(graph->GetSceneBounds(),
                graph->GetBounds({graph->UuidToElementId(kKept)}));

      // The page removes it as any element, and an undo puts it back in its place.
      fixture_.host().ClearLog();
      document->Remove({kOther});
      ExpectAgreement(document.get(), {kKept});
      EXPECT_THAT(fixture_.host().log(),
                  ::testing::Contains(std::string("ElementsRemoved ") + kOther));
      document->Undo();
      ExpectAgreement(document.get(), both);
      document->RemoveElementListener(&balance_);
    }
  }
}

}  // namespace
}  // namespace corvane
