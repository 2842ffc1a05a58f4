/*
 * Checks who hears a call on the hub, in which order and with which arguments, also when listeners
 * come, go or die during a delivery. The fixture joins a host to all three dispatchers, and the
 * tests then attach documents to the element and page-property ones. All parties of a test write
 * into one log, so a single comparison with the expected list proves both the receivers and their
 * order. A hook in the host lets a test change the registrations from inside a call.
 */
#include "engine/public/host/public_events.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"
#include "proto/vengine.pb.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/recording_page_properties_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands for the page host or a document: names each call it gets in a shared log.
class Party : public IElementListener, public IEngineListener, public IPagePropertiesListener {
 public:
  // The log is borrowed and must outlive the party.
  Party(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below,
                    const proto::SourceDetails&) override {
    // The quotes make an empty below uuid visible: uuid u on top reads "ElementAdded u below ''".
    Note("ElementAdded " + bundle.uuid() + " below '" + below + "'");
  }
  void ElementsMutated(const proto::ElementMutation&, const proto::SourceDetails&) override {
    Note("ElementsMutated");
  }
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails&) override {
    // Only the count is logged, so an empty list reads "ElementsRemoved 0".
    Note("ElementsRemoved " + std::to_string(removed.uuids_size()));
  }
  void ImageExportComplete(int32_t, int32_t, const std::vector<uint8_t>&, uint64_t) override {
    Note("ImageExportComplete");
  }
  void ToolEventEmitted(const proto::ToolEvent&) override { Note("ToolEventEmitted"); }
  void SequencePointReached(int32_t id) override {
    Note("SequencePointReached " + std::to_string(id));
  }
  void UndoRedoStateChanged(bool, bool) override { Note("UndoRedoStateChanged"); }
  void FlagChanged(const int32_t& which, bool) override {
    Note("FlagChanged " + std::to_string(which));
  }
  void PageBoundsChanged(const proto::Rect&, const proto::SourceDetails&) override {
    Note("PageBoundsChanged");
  }
  void BackgroundColorChanged(const proto::Color&, const proto::SourceDetails&) override {
    Note("BackgroundColorChanged");
  }
  void BackgroundImageChanged(const proto::BackgroundImageInfo&,
                              const proto::SourceDetails&) override {
    Note("BackgroundImageChanged");
  }
  void BorderChanged(const proto::Border&, const proto::SourceDetails&) override {
    Note("BorderChanged");
  }
  void GridChanged(const proto::GridInfo&, const proto::SourceDetails&) override {
    Note("GridChanged");
  }

  // Runs inside every call, after it is noted.
  std::function<void()> on_call;

 private:
  // The entry is written before the hook runs, so a call stays in the log whatever the hook then
  // does to the other listeners. An unset hook is skipped.
  void Note(const std::string& what) {
    log_->push_back(name_ + " " + what);
    if (on_call) on_call();
  }

  std::string name_;
  std::vector<std::string>* log_;
};

proto::ElementBundle Bundle(const std::string& uuid) {
  proto::ElementBundle bundle;
  bundle.set_uuid(uuid);
  return bundle;
}

class PublicEventsTest : public ::testing::Test {
 protected:
  // The host joins first and therefore comes first in every expected list below that has a
  // document in it.
  PublicEventsTest() : hub_(std::make_shared<PublicEvents>()), host_("host", &log_) {
    // As the engine facade does: the host joins all three, before any document.
    hub_->AddElementListener(&host_);
    hub_->AddEngineListener(&host_);
    hub_->AddPagePropertiesListener(&host_);
  }

  // Moves the document role from one party to the next, which takes two calls each way because
  // elements and page properties have separate dispatchers. Leaving comes before joining, so with
  // previous equal to next the party ends up registered once. The engine dispatcher is left out,
  // which is why documents never log SequencePointReached here.
  void Attach(Party* previous, Party* next) {
    if (previous != nullptr) {
      hub_->RemoveElementListener(previous);
      hub_->RemovePagePropertiesListener(previous);
    }
    hub_->AddElementListener(next);
    hub_->AddPagePropertiesListener(next);
  }

  // One notification of each interface.
  void SendOneOfEach() {
    hub_->ElementAdded(Bundle("u"), "", proto::SourceDetails());
    hub_->SequencePointReached(3);
    hub_->GridChanged(proto::GridInfo(), proto::SourceDetails());
  }

  // The order of these members matters. The host keeps the address of the log, so the log is built
  // before it. Destruction runs the other way: the host goes first, while the hub and the log
  // still exist.
  std::vector<std::string> log_;
  std::shared_ptr<PublicEvents> hub_;
  Party host_;
};

// Each round of SendOneOfEach gives five entries: three from the host and two from the attached
// document, which does not hear the engine event. The second round must name doc2 only, since the
// switch took doc1 out of both dispatchers.
TEST_F(PublicEventsTest, HostHearsFirstAndDocumentsSwitchCleanly) {
  Party first("doc1", &log_), second("doc2", &log_);
  Attach(nullptr, &first);
  SendOneOfEach();
  Attach(&first, &second);
  SendOneOfEach();
  // Attaching the current document again changes nothing.
  Attach(&second, &second);
  // One entry from doc2 shows that attaching it again neither doubled nor lost its registration.
  hub_->ElementsRemoved(proto::ElementIdList(), proto::SourceDetails());

  EXPECT_THAT(log_, ElementsAre("host ElementAdded u below ''", "doc1 ElementAdded u below ''",
                                "host SequencePointReached 3", "host GridChanged",
                                "doc1 GridChanged",
                                "host ElementAdded u below ''", "doc2 ElementAdded u below ''",
                                "host SequencePointReached 3", "host GridChanged",
                                "doc2 GridChanged", "host ElementsRemoved 0",
                                "doc2 ElementsRemoved 0"));
}

// Calls the nine operations that the test above leaves out, each through a pointer to its
// interface, as the engine's services hold the hub. The five element and page calls give two
// entries each and the four engine calls one, 14 in all. A double registration of doc would show
// as a second "doc ElementsMutated".
TEST_F(PublicEventsTest, EveryOperationIsForwardedThroughEachView) {
  Party doc("doc", &log_);
  Attach(nullptr, &doc);
  hub_->AddElementListener(&doc);  // Twice: still one registration.
  IElementListener* elements = hub_.get();
  IEngineListener* engine = hub_.get();
  IPagePropertiesListener* page = hub_.get();
  elements->ElementsMutated(proto::ElementMutation(), proto::SourceDetails());
  // A 4 by 2 image in RGBA takes 4 * 2 * 4 = 32 bytes.
  engine->ImageExportComplete(4, 2, std::vector<uint8_t>(32), 99);
  engine->ToolEventEmitted(proto::ToolEvent());
  engine->UndoRedoStateChanged(true, false);
  engine->FlagChanged(1, true);
  page->PageBoundsChanged(proto::Rect(), proto::SourceDetails());
  page->BackgroundColorChanged(proto::Color(), proto::SourceDetails());
  page->BackgroundImageChanged(proto::BackgroundImageInfo(), proto::SourceDetails());
  page->BorderChanged(proto::Border(), proto::SourceDetails());

  EXPECT_THAT(log_, ElementsAre("host ElementsMutated", "doc ElementsMutated",
                                "host ImageExportComplete", "host ToolEventEmitted",
                                "host UndoRedoStateChanged", "host FlagChanged 1",
                                "host PageBoundsChanged", "doc PageBoundsChanged",
                                "host BackgroundColorChanged", "doc BackgroundColorChanged",
                                "host BackgroundImageChanged", "doc BackgroundImageChanged",
                                "host BorderChanged", "doc BorderChanged"));
}

// Uses listeners that write out their arguments, with separate logs for engine and page events.
// The host hears these calls too, but its log is not looked at.
TEST_F(PublicEventsTest, ArgumentsArriveUnchanged) {
  std::vector<std::string> engine_log, page_log;
  testing::RecordingEngineListener engine(&engine_log);
  testing::RecordingPagePropertiesListener page(&page_log);
  hub_->AddEngineListener(&engine);
  hub_->AddPagePropertiesListener(&page);
  // The values do not fit together on purpose: a negative width, 5 bytes for 7 rows and the
  // largest 64-bit number. The hub must pass them on without checking or narrowing them.
  hub_->ImageExportComplete(-3, 7, std::vector<uint8_t>(5), 18446744073709551615u);
  hub_->UndoRedoStateChanged(false, true);
  hub_->FlagChanged(9, false);
  proto::Rect bounds;
  // Four different numbers, so that a swapped edge would show in the expected text "1 2 3 4".
  bounds.set_min_x(1);
  bounds.set_max_x(2);
  bounds.set_min_y(3);
  bounds.set_max_y(4);
  proto::SourceDetails source;
  source.set_origin(proto::SourceDetails::ENGINE);
  source.set_host_data(5);
  hub_->PageBoundsChanged(bounds, source);

  EXPECT_THAT(engine_log, ElementsAre("ImageExportComplete(-3, 7, 5 bytes, 18446744073709551615)",
                                      "UndoRedoStateChanged(0, 1)", "FlagChanged(9, 0)"));
  EXPECT_THAT(page_log, ElementsAre("PageBoundsChanged(1 2 3 4; 1 5)"));
}

// A change made during a delivery works at once for a leaving listener and from the next delivery
// for a joining one. In the first call the host removes doc before its turn and adds late, yet
// neither logs anything; the second call reaches the host and late.
TEST_F(PublicEventsTest, ListenerRemovedDuringADeliveryMissesTheRest) {
  Party doc("doc", &log_), late("late", &log_);
  Attach(nullptr, &doc);
  // The host, called first, takes the document out and brings a new listener in.
  host_.on_call = [&] {
    hub_->RemoveElementListener(&doc);
    hub_->AddElementListener(&late);
  };
  hub_->ElementsRemoved(proto::ElementIdList(), proto::SourceDetails());
  // Cleared so that the second call only delivers. The hook also refers to doc and late, which end
  // with this test, while the host lives on in the fixture.
  host_.on_call = nullptr;
  hub_->ElementsRemoved(proto::ElementIdList(), proto::SourceDetails());
  EXPECT_THAT(log_, ElementsAre("host ElementsRemoved 0", "host ElementsRemoved 0",
                                "late ElementsRemoved 0"));
}

// Here doc is in all three dispatchers and dies in the first host call, before its own turn. Its
// destructor has to take it out of each of them, so the log holds three host entries and none of
// doc.
TEST_F(PublicEventsTest, DestroyedListenerLeavesEveryDispatcher) {
  auto doc = std::make_unique<Party>("doc", &log_);
  Attach(nullptr, doc.get());
  hub_->AddEngineListener(doc.get());
  // The host destroys the document while it is being delivered to.
  host_.on_call = [&] { doc.reset(); };
  SendOneOfEach();
  EXPECT_THAT(log_, ElementsAre("host ElementAdded u below ''", "host SequencePointReached 3",
                                "host GridChanged"));
}

// The party is declared outside the inner block, so the hub dies first and the party is still
// joined to two dispatchers. What is tested last happens after the final check, when the party's
// destructor leaves them.
TEST(PublicEventsLifetimeTest, NobodyListeningAndHubGoneFirst) {
  std::vector<std::string> log;
  Party party("p", &log);
  {
    PublicEvents hub;
    hub.GridChanged(proto::GridInfo(), proto::SourceDetails());  // Nobody: nothing.
    hub.AddElementListener(&party);
    hub.AddEngineListener(&party);
  }
  // The dispatchers outlive the hub until the listener leaves them in its destructor.
  EXPECT_THAT(log, IsEmpty());
}

}  // namespace
}  // namespace corvane
