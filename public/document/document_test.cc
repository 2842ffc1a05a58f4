/*
 * Checks which storage hooks a Document calls and what its listeners then hear, for edits from the
 * host and notifications from the engine. A stub subclass notes each hook call and can be told to
 * refuse. Three recording listeners, registered by the fixture, write into one shared log, so the
 * order of events can be compared across listener kinds. An empty hook list together with an empty
 * log proves that a call was stopped before storage. Refusals and defaults are also checked by the
 * exact error lines they log.
 */
#include "public/document/document.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/fingerprint/fingerprint.h"
#include "test_support/log_capture.h"
#include "test_support/recording_document_listener.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_page_properties_listener.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::MakeBundle;

// A document whose hooks only record their calls and answer `accept`; page properties
// are kept so that the host setters can read them back.
class HookRecordingDocument : public Document {
 public:
  // Overridden only because the base leaves it pure; no Document method consults it.
  bool IsEmpty() override { return true; }
  proto::PageProperties GetPageProperties() override { return properties; }

  bool StorageAdd(const proto::ElementBundle& bundle, const std::string& below) override {
    // Recorded before the answer is given, so a refused call still shows up in `hooks`.
    hooks.push_back("StorageAdd " + bundle.uuid() + " below " + below);
    return accept;
  }
  bool StorageSetTransforms(const proto::ElementMutation& mutation) override {
    hooks.push_back("StorageSetTransforms " + std::to_string(mutation.uuids_size()));
    return accept;
  }
  bool StorageRemove(const std::vector<std::string>& uuids) override {
    std::string text = "StorageRemove";
    for (const auto& u : uuids) text += " " + u;
    hooks.push_back(text);
    return accept;
  }
  bool StorageRemoveAll(proto::ElementIdList* removed) override {
    hooks.push_back("StorageRemoveAll");
    // Invented ids that no test adds: when they reach a listener, they can only have come from
    // this hook.
    removed->add_uuids("r1");
    removed->add_uuids("r2");
    return accept;
  }
  bool StorageSetPageProperties(const proto::PageProperties& p) override {
    hooks.push_back("StorageSetPageProperties");
    // A refused write leaves the kept set alone, as real storage would, so the next setter reads
    // the old values.
    if (accept) properties = p;
    return accept;
  }
  bool StorageSetPageBounds(const proto::Rect& bounds) override {
    hooks.push_back("StorageSetPageBounds");
    if (accept) *properties.mutable_page_bounds() = bounds;
    return accept;
  }

  // The answer of every hook; set to false, it makes storage refuse while validation still passes.
  bool accept = true;
  std::vector<std::string> hooks;
  proto::PageProperties properties;
};

class DocumentTest : public ::testing::Test {
 protected:
  DocumentTest() {
    // Members are initialized before this body runs, so the listeners can be registered here
    // although they are declared further down.
    document_.AddElementListener(&elements_);
    document_.AddPagePropertiesListener(&pages_);
    document_.AddDocumentListener(&documents_);
  }

  proto::SourceDetails Source(proto::SourceDetails::Origin origin, uint32_t host_data = 0) {
    proto::SourceDetails s;
    s.set_origin(origin);
    // Zero means "leave unset", so this helper cannot build a source with an explicit host data of
    // 0.
    if (host_data != 0) s.set_host_data(host_data);
    return s;
  }

  HookRecordingDocument document_;
  // Declared before the listeners that hold its address; members are destroyed in reverse order,
  // so it outlives them.
  std::vector<std::string> log_;
  testing::RecordingElementListener elements_{&log_};
  testing::RecordingPagePropertiesListener pages_{&log_};
  testing::RecordingDocumentListener documents_{&log_};
};

TEST_F(DocumentTest, HostAddValidatesStoresAndRelaysWithOriginHost) {
  // No element b2 exists: the stub only records the name, and the default StoredBelow passes it on
  // unchanged to the listener.
  document_.Add(MakeBundle("a1"), "b2");
  EXPECT_THAT(document_.hooks, ElementsAre("StorageAdd a1 below b2"));
  ASSERT_EQ(elements_.added.size(), 1u);
  EXPECT_EQ(elements_.added[0].below_uuid, "b2");
  EXPECT_EQ(elements_.added[0].source.origin(), proto::SourceDetails::HOST);
  EXPECT_FALSE(elements_.added[0].source.has_host_data());

  // The second bundle is valid too, so the hook's refusal alone keeps the count at one.
  document_.accept = false;
  document_.Add(MakeBundle("a2"), "");
  EXPECT_EQ(elements_.added.size(), 1u);
}

TEST_F(DocumentTest, InvalidBundlesAreRefusedBeforeAnyHook) {
  struct Case {
    const char* name;
    proto::ElementBundle bundle;
    const char* reason;
  };
  // Each bundle starts out valid and loses or spoils a single part, so the logged reason can only
  // refer to that part.
  proto::ElementBundle no_uuid = MakeBundle("a");
  no_uuid.clear_uuid();
  proto::ElementBundle bad_uuid = MakeBundle("not a uuid");
  proto::ElementBundle no_transform = MakeBundle("a");
  no_transform.clear_transform();
  proto::ElementBundle no_element = MakeBundle("a");
  no_element.clear_element();
  const std::vector<Case> cases = {{"no uuid", no_uuid, "missing uuid"},
                                   {"bad uuid", bad_uuid, "invalid uuid"},
                                   {"no transform", no_transform, "missing transform"},
                                   {"no element", no_element, "missing element"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the messages apart. Every case logs four: the validator's
    // reason and the document's own line, once for Add and once for ElementAdded.
    testing::LogCapture logs;
    document_.Add(c.bundle, "");
    // The origin must not be Host here, or the call would return before validation and log
    // nothing.
    document_.ElementAdded(c.bundle, "", Source(proto::SourceDetails::ENGINE));
    EXPECT_THAT(logs.Messages(orel::base::kError),
                ElementsAre(c.reason, "Unable to validate proto for add.", c.reason,
                            "Unable to validate proto for add."));
  }
  EXPECT_TRUE(document_.hooks.empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(DocumentTest, InvalidMutationsAreRefused) {
  testing::LogCapture logs;
  // Two uuids against one transform gives the size mismatch; the empty mutation below passes that
  // comparison, 0 against 0, and fails as an invalid size instead.
  proto::ElementMutation mismatched;
  mismatched.add_uuids("a");
  mismatched.add_uuids("b");
  *mismatched.add_transforms() = testing::Translation(1);
  document_.ApplyMutation(mismatched);
  document_.ApplyMutation(proto::ElementMutation());
  // The engine path has a validator of its own, yet reports the same mismatch; only the document's
  // closing line tells the two paths apart.
  document_.ElementsMutated(mismatched, Source(proto::SourceDetails::ENGINE));
  EXPECT_THAT(logs.Messages(orel::base::kError),
              ElementsAre("Got bad ElementMutation, mismatched size",
                          "Unable to validate mutation proto.",
                          "Got bad ElementMutation, invalid size",
                          "Unable to validate mutation proto.",
                          "Got bad ElementMutation, mismatched size",
                          "Unable to validate mutation proto from engine!"));
  EXPECT_TRUE(document_.hooks.empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(DocumentTest, EngineNotificationsOfOriginHostAreDroppedOthersKeepTheirSource) {
  // The payloads are well formed and the same ones are accepted further down, so origin Host alone
  // explains the silence. Host data of 7 does not change that.
  const proto::SourceDetails host = Source(proto::SourceDetails::HOST, 7);
  proto::ElementMutation mutation;
  mutation.add_uuids("a");
  *mutation.add_transforms() = testing::Translation(1);
  proto::ElementIdList removed;
  removed.add_uuids("a");
  removed.add_uuids("b");
  document_.ElementAdded(MakeBundle("a"), "", host);
  document_.ElementsMutated(mutation, host);
  document_.ElementsRemoved(removed, host);
  document_.PageBoundsChanged(proto::Rect(), host);
  EXPECT_TRUE(document_.hooks.empty());
  EXPECT_TRUE(log_.empty());

  const proto::SourceDetails engine = Source(proto::SourceDetails::ENGINE, 9);
  document_.ElementAdded(MakeBundle("a"), "c", engine);
  // A source with no origin at all is not Host, so this mutation has to be stored and relayed.
  document_.ElementsMutated(mutation, proto::SourceDetails());
  document_.ElementsRemoved(removed, engine);
  proto::Rect bounds;
  bounds.set_max_x(5);
  document_.PageBoundsChanged(bounds, engine);
  EXPECT_THAT(document_.hooks,
              ElementsAre("StorageAdd a below c", "StorageSetTransforms 1", "StorageRemove a b",
                          "StorageSetPageBounds"));
  // Comparing the serialized bytes covers origin and host data at once. The log text for element
  // events does not include the source, so it is read from the recorded events.
  EXPECT_EQ(elements_.added[0].source.SerializeAsString(), engine.SerializeAsString());
  // An unset origin must stay unset; the document does not fill one in.
  EXPECT_FALSE(elements_.mutated[0].source.has_origin());
  EXPECT_THAT(log_, ElementsAre("ElementAdded a", "ElementsMutated", "ElementsRemoved",
                                "PageBoundsChanged(0 5 0 0; 1 9)"));
}

TEST_F(DocumentTest, EngineBackgroundBorderAndGridChangesAreIgnored) {
  // Sent with origin Engine, so the notifications are ignored for their kind and not dropped as
  // echoes.
  const proto::SourceDetails engine = Source(proto::SourceDetails::ENGINE);
  document_.BackgroundColorChanged(proto::Color(), engine);
  document_.BackgroundImageChanged(proto::BackgroundImageInfo(), engine);
  document_.BorderChanged(proto::Border(), engine);
  document_.GridChanged(proto::GridInfo(), engine);
  EXPECT_TRUE(document_.hooks.empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(DocumentTest, BackgroundColourIsRepackedAndExcludesTheImage) {
  proto::BackgroundImageInfo image;
  image.set_uri("paper.png");
  document_.SetBackgroundImage(image);
  EXPECT_TRUE(document_.properties.has_background_image());

  proto::BackgroundColor color;
  // Four different bytes show where each one lands: red 11, green 22, blue 33 and alpha 44 come
  // back as 44 11 22 33.
  color.set_rgba(0x11223344);
  document_.SetBackgroundColor(color);
  EXPECT_FALSE(document_.properties.has_background_image());
  EXPECT_EQ(document_.properties.background_color().argb(), 0x44112233u);

  // The opposite direction: an image set over a colour has to clear the colour.
  document_.SetBackgroundImage(image);
  EXPECT_FALSE(document_.properties.has_background_color());
  EXPECT_EQ(document_.properties.background_image().uri(), "paper.png");
  EXPECT_THAT(log_, ElementsAre("BackgroundImageChanged(paper.png; 2 0)",
                                "BackgroundColorChanged(44112233; 2 0)",
                                "BackgroundImageChanged(paper.png; 2 0)"));
}

TEST_F(DocumentTest, PagePropertySettersReplaceOnePartAndKeepTheOthers) {
  proto::Rect bounds;
  bounds.set_max_x(3);
  proto::Border border;
  border.set_uri("b.png");
  proto::GridInfo grid;
  grid.set_uri("g.png");
  document_.SetPageBounds(bounds);
  document_.SetPageBorder(border);
  document_.SetGrid(grid);
  // Three writes of the full set have happened by now. The bounds from the first survive only
  // because each later setter started from the stored properties.
  EXPECT_EQ(document_.properties.page_bounds().max_x(), 3);
  EXPECT_EQ(document_.properties.border().uri(), "b.png");
  EXPECT_EQ(document_.properties.grid().uri(), "g.png");
  // Host bounds go through the full-set hook too; StorageSetPageBounds serves the engine path.
  EXPECT_THAT(document_.hooks, ElementsAre("StorageSetPageProperties", "StorageSetPageProperties",
                                           "StorageSetPageProperties"));

  document_.accept = false;
  document_.SetGrid(proto::GridInfo());
  EXPECT_EQ(log_.size(), 3u);  // A refused write is not relayed.
}

TEST_F(DocumentTest, RemoveAndRemoveAllRelayWhatTheHookReports) {
  // The first id contains characters that a bundle's uuid could not have, which shows that Remove
  // passes ids on unvalidated.
  document_.Remove({"not validated!", "x"});
  document_.RemoveAll();
  ASSERT_EQ(elements_.removed.size(), 2u);
  EXPECT_THAT(elements_.removed[0].removed.uuids(), ElementsAre("not validated!", "x"));
  EXPECT_THAT(elements_.removed[1].removed.uuids(), ElementsAre("r1", "r2"));
  EXPECT_EQ(elements_.removed[1].source.origin(), proto::SourceDetails::HOST);
}

TEST_F(DocumentTest, DefaultsLogAndAnswerEmpty) {
  testing::LogCapture logs;
  // The stub does not override StorageReplace, so the default refuses; neither the removal of b
  // nor the addition of a is announced.
  document_.Replace({MakeBundle("a")}, {"b"});
  Document& base = document_;
  EXPECT_EQ(base.ToString(), "<Document>");
  EXPECT_EQ(base.Document::GetSnapshot(false).ByteSizeLong(), 0u);
  // The qualified call bypasses the stub's override and reaches the base version.
  EXPECT_EQ(base.Document::GetPageProperties().ByteSizeLong(), 0u);
  // This call and the fingerprint below each take a snapshot of their own. With the direct call
  // above, that makes the three GetSnapshot errors expected in the log.
  EXPECT_EQ(base.LiveElementCount(), 0);
  // Pins the value for a snapshot without elements, so a changed result for an empty document
  // fails here.
  EXPECT_EQ(base.GetFingerprint(), 0x3D9D854163F8F07Aull);
  EXPECT_FALSE(base.CanUndo());
  EXPECT_FALSE(base.SupportsStorage());
  EXPECT_THAT(logs.Messages(orel::base::kError),
              ElementsAre("Replace action is not supported.",
                          "This document does not implement GetSnapshot!",
                          "This document does not implement GetPageProperties!",
                          "This document does not implement GetSnapshot!",
                          "This document does not implement GetSnapshot!"));
  EXPECT_TRUE(log_.empty());
}

TEST_F(DocumentTest, NotificationsAreNotDeduplicatedAndListenersJoinOnce) {
  // The fixture has already added this listener; a second registration would double each entry in
  // the log below.
  document_.AddDocumentListener(&documents_);
  document_.NotifyEmptyStatus(false);
  document_.NotifyEmptyStatus(false);
  document_.NotifyUndoRedoState(true, false);
  EXPECT_THAT(log_, ElementsAre("EmptyStatusChanged(0)", "EmptyStatusChanged(0)",
                                "UndoRedoStateChanged(1, 0)"));
  document_.RemoveDocumentListener(&documents_);
  // The repeated removal must be harmless, and the notification after it must leave the log at
  // three entries.
  document_.RemoveDocumentListener(&documents_);
  document_.NotifyEmptyStatus(true);
  EXPECT_EQ(log_.size(), 3u);
}

}  // namespace
}  // namespace corvane
