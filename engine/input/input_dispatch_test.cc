/*
 * Runs an InputDispatch against recording handlers that append what they are offered to one shared
 * log, then compares that log and the dispatch's contact, capture and refusal tables with what is
 * expected. Send clears the log before it dispatches, so its result covers a single sample,
 * including any cancels and nested dispatches it sets off. A handler joins the dispatch when it is
 * constructed and leaves when it is destroyed, so resetting its pointer is how a test removes it.
 * The answer function decides what a handler replies, and may itself call back into the dispatch
 * or destroy other handlers.
 */
#include "engine/input/input_dispatch.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/settings/flags.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace input {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every sample it is offered as "name id flags pointers_down".
class Recorder : public InputHandler {
 public:
  // Keeps the raw `log` pointer, so the vector must outlive the recorder.
  Recorder(std::string name, int priority, std::shared_ptr<InputDispatch> dispatch,
           std::vector<std::string>* log)
      : InputHandler(priority), name_(std::move(name)), log_(log) {
    // The base has set the priority by now, which matters because registering sorts at once and
    // calls Priority().
    RegisterInputHandler(std::move(dispatch));
  }

  CaptureResult OnInput(const InputData& data, const Camera&) override {
    // Logged before `answer` runs, so entries from a nested dispatch come after the one that
    // caused them. An empty flag set leaves two spaces: id 2 hovering reads "h5 2  0".
    log_->push_back(name_ + " " + std::to_string(data.id) + " " + FlagsToString(data.flags) +
                    " " + std::to_string(data.pointers_down));
    // Keeps the fields the log line leaves out, such as the screen position.
    last_seen = data;
    // An empty function gives kNone, so assigning nullptr to `answer` makes the handler passive
    // again.
    return answer ? answer(data) : CaptureResult::kNone;
  }

  // Takes effect at the next dispatch, which asks before it offers the sample; captures stay in
  // the table until then.
  void SetRefuseAll(bool refuse) { refuse_all_new_input_ = refuse; }
  uint32_t id() const { return id_; }

  std::function<CaptureResult(const InputData&)> answer;
  InputData last_seen;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Captures on samples that carry `flag` and answers kNone to others. Since kNone leaves a held
// capture alone, CaptureWhen(TDown) claims a pointer once and keeps it.
std::function<CaptureResult(const InputData&)> CaptureWhen(uint32_t flag) {
  return [flag](const InputData& d) {
    return d.Get(flag) ? CaptureResult::kCapture : CaptureResult::kNone;
  };
}

class InputDispatchTest : public ::testing::Test {
 protected:
  // Relies on the declaration order below: the flags are built from the listener and the dispatch
  // from the flags.
  InputDispatchTest()
      : listener_(std::make_shared<testing::RecordingEngineListener>()),
        flags_(std::make_shared<settings::Flags>(listener_)),
        dispatch_(std::make_shared<InputDispatch>(flags_)) {}

  // The caller owns the handler. Among equal priorities, the order of these calls is the dispatch
  // order.
  std::unique_ptr<Recorder> Add(const std::string& name, int priority) {
    return std::make_unique<Recorder>(name, priority, dispatch_, &log_);
  }

  // Dispatches one sample and returns the names of what the handlers saw.
  std::vector<std::string> Send(uint32_t id, uint32_t flags, float x = 0,
                                InputType type = InputType::Touch) {
    InputData d;
    d.type = type;
    d.id = id;
    d.flags = flags;
    d.screen_pos = {x, 10};
    // Advances by 1 per call, the first sample being at 101, so two sends with the same flags and
    // position are not taken for an exact repeat.
    d.time = ++time_;
    log_.clear();
    dispatch_->Dispatch(camera_, d);
    // Copied after the dispatch, so it includes the repairs, Primary and pointers_down.
    last_dispatched_ = d;
    return log_;
  }

  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<InputDispatch> dispatch_;
  Camera camera_;
  // Handlers local to a test body die before the fixture does, so their pointer to this log stays
  // valid.
  std::vector<std::string> log_;
  InputData last_dispatched_;
  double time_ = 100;
};

// Handlers are added out of priority order to show that the sort decides. The move and the up are
// sent without Primary, yet arrive with it, carried over from the pointer's previous sample. The
// up reports 0 pointers because the contact table is updated before the walk.
TEST_F(InputDispatchTest, WithoutCapturesEverySampleReachesAllHandlersByPriority) {
  auto h0 = Add("h0", 0);
  auto h5 = Add("h5", 5);
  auto h1 = Add("h1", 1);
  EXPECT_THAT(Send(1, InContact | TDown), ElementsAre("h5 1 InContact|TDown|Primary 1",
                                                      "h1 1 InContact|TDown|Primary 1",
                                                      "h0 1 InContact|TDown|Primary 1"));
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h5 1 InContact|Primary 1", "h1 1 InContact|Primary 1",
                          "h0 1 InContact|Primary 1"));
  EXPECT_THAT(Send(1, TUp, 2),
              ElementsAre("h5 1 TUp|Primary 0", "h1 1 TUp|Primary 0", "h0 1 TUp|Primary 0"));
  // Hover leaves no state.
  EXPECT_THAT(Send(2, 0, 3), ElementsAre("h5 2  0", "h1 2  0", "h0 2  0"));
  EXPECT_EQ(dispatch_->PointersInContact(), 0u);
  EXPECT_EQ(dispatch_->CaptureCount(), 0u);
}

// h0a and h0b share priority 0, so h0a is offered the down first and h0b can capture only after
// h0a has seen it. From the next sample on h0a is skipped, since its priority does not exceed the
// capturer's.
TEST_F(InputDispatchTest, CaptureAndTakeoverSendExactlyOneCancel) {
  auto h5 = Add("h5", 5);
  auto h1 = Add("h1", 1);
  auto h0a = Add("h0a", 0);
  auto h0b = Add("h0b", 0);
  h0b->answer = CaptureWhen(TDown);

  EXPECT_THAT(Send(1, InContact | TDown),
              ElementsAre("h5 1 InContact|TDown|Primary 1", "h1 1 InContact|TDown|Primary 1",
                          "h0a 1 InContact|TDown|Primary 1",
                          "h0b 1 InContact|TDown|Primary 1"));
  EXPECT_EQ(dispatch_->CapturerOf(1), h0b.get());
  // The capturer and handlers of higher priority only.
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h5 1 InContact|Primary 1", "h1 1 InContact|Primary 1",
                          "h0b 1 InContact|Primary 1"));

  // A handler of higher priority takes over: the old capturer gets one cancel with the
  // positions of the sample that moved the capture.
  h1->answer = [](const InputData&) { return CaptureResult::kCapture; };
  // The cancel follows h1's own entry because the dispatch learns of the takeover from h1's
  // answer. h0b is then passed over for the move itself, as 0 is below the new capturer's 1.
  EXPECT_THAT(Send(1, InContact, 2),
              ElementsAre("h5 1 InContact|Primary 1", "h1 1 InContact|Primary 1",
                          "h0b 1 TUp|Cancel 1"));
  // This cancel goes straight to OnInput rather than through Dispatch, so no repair adds Primary
  // to it.
  EXPECT_EQ(h0b->last_seen.flags, uint32_t{TUp | Cancel});
  // x is 2, from the sample h1 took, not the 1 that h0b saw last.
  EXPECT_EQ(h0b->last_seen.screen_pos, glm::vec2(2, 10));
  EXPECT_EQ(dispatch_->CapturerOf(1), h1.get());

  EXPECT_THAT(Send(1, InContact, 3),
              ElementsAre("h5 1 InContact|Primary 1", "h1 1 InContact|Primary 1"));
  // The capturer still receives the up, then the capture ends.
  EXPECT_THAT(Send(1, TUp, 4), ElementsAre("h5 1 TUp|Primary 0", "h1 1 TUp|Primary 0"));
  // The capture is erased after the walk, which is why h1 could still be offered the up.
  EXPECT_EQ(dispatch_->CaptureCount(), 0u);
  h1->answer = nullptr;
  EXPECT_THAT(Send(2, InContact | TDown), ElementsAre("h5 2 InContact|TDown|Primary 1",
                                                      "h1 2 InContact|TDown|Primary 1",
                                                      "h0a 2 InContact|TDown|Primary 1",
                                                      "h0b 2 InContact|TDown|Primary 1"));
}

// h0 takes the pointer on the down, loses it to h1 on the move and answers the resulting cancel
// with a refusal.
TEST_F(InputDispatchTest, OldCapturerRefusingItsCancelIsRefused) {
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h0->answer = [](const InputData& d) {
    return d.Get(Cancel) ? CaptureResult::kRefuse : CaptureResult::kCapture;
  };
  Send(1, InContact | TDown);
  h1->answer = CaptureWhen(InContact);
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h1 1 InContact|Primary 1", "h0 1 TUp|Cancel 1"));
  EXPECT_TRUE(dispatch_->IsRefused(h0.get()));
  // h0's captures are released before h1's is written, so the refusal cannot wipe out the new
  // owner's entry.
  EXPECT_EQ(dispatch_->CapturerOf(1), h1.get());
}

// Refusal belongs to the handler, not to the pointer: h0 refuses pointer 1 and is shut out of
// pointer 2 as well. Lifting pointer 1 changes nothing while pointer 2 is still down.
TEST_F(InputDispatchTest, RefusalLastsUntilNoPointerIsInContact) {
  auto h5 = Add("h5", 5);
  auto h0 = Add("h0", 0);
  h0->answer = [](const InputData& d) {
    return d.id == 1 && d.Get(TDown) ? CaptureResult::kRefuse : CaptureResult::kNone;
  };
  EXPECT_THAT(Send(1, InContact | TDown), ElementsAre("h5 1 InContact|TDown|Primary 1",
                                                      "h0 1 InContact|TDown|Primary 1"));
  EXPECT_THAT(Send(2, InContact | TDown), ElementsAre("h5 2 InContact|TDown 2"));
  EXPECT_THAT(Send(1, TUp), ElementsAre("h5 1 TUp|Primary 1"));
  EXPECT_THAT(Send(2, InContact, 5), ElementsAre("h5 2 InContact 1"));
  // The last up is withheld from h0 too, because refusals are cleared after the walk.
  EXPECT_THAT(Send(2, TUp, 5), ElementsAre("h5 2 TUp 0"));
  EXPECT_EQ(dispatch_->RefusedCount(), 0u);
  EXPECT_THAT(Send(3, InContact | TDown), ElementsAre("h5 3 InContact|TDown|Primary 1",
                                                      "h0 3 InContact|TDown|Primary 1"));
}

// The capturer is looked up again for each handler in the walk, so a capture given up by h1 no
// longer blocks h0 further down the same walk. h0 therefore joins in the middle of the gesture,
// without having seen the down.
TEST_F(InputDispatchTest, RefusingCapturerLetsLowerHandlersHaveTheSample) {
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h1->answer = CaptureWhen(TDown);
  Send(1, InContact | TDown);
  EXPECT_EQ(dispatch_->CapturerOf(1), h1.get());
  h1->answer = [](const InputData&) { return CaptureResult::kRefuse; };
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h1 1 InContact|Primary 1", "h0 1 InContact|Primary 1"));
  EXPECT_EQ(dispatch_->CapturerOf(1), nullptr);
}

// The flag is checked before OnInput is called, so h1 loses its capture without being offered the
// move or a cancel.
TEST_F(InputDispatchTest, RefuseAllNewInputExcludesTheHandlerAndDropsItsCaptures) {
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h1->answer = CaptureWhen(TDown);
  Send(1, InContact | TDown);
  EXPECT_EQ(dispatch_->CapturerOf(1), h1.get());
  h1->SetRefuseAll(true);
  EXPECT_THAT(Send(1, InContact, 1), ElementsAre("h0 1 InContact|Primary 1"));
  EXPECT_EQ(dispatch_->CapturerOf(1), nullptr);
  EXPECT_TRUE(dispatch_->IsRefused(h1.get()));
  // This up empties the refusal set. h1 is put back at the next down because its flag is still
  // set.
  EXPECT_THAT(Send(1, TUp, 1), ElementsAre("h0 1 TUp|Primary 0"));
  // Still refusing by its own answer after everything is up.
  EXPECT_THAT(Send(2, InContact | TDown), ElementsAre("h0 2 InContact|TDown|Primary 1"));
}

// Primary is given to a down that arrives while no pointer is in contact. Pointer 1 gets it here,
// pointer 2 does not, and pointer 3 does once both are up. The count includes the sample's own
// pointer while it is in contact.
TEST_F(InputDispatchTest, PrimaryAndPointersDown) {
  auto h = Add("h", 0);
  EXPECT_THAT(Send(1, InContact | TDown), ElementsAre("h 1 InContact|TDown|Primary 1"));
  EXPECT_THAT(Send(2, InContact | TDown), ElementsAre("h 2 InContact|TDown 2"));
  EXPECT_THAT(Send(1, InContact, 1), ElementsAre("h 1 InContact|Primary 2"));
  EXPECT_THAT(Send(1, TUp, 1), ElementsAre("h 1 TUp|Primary 1"));
  // The second finger never becomes primary, even alone.
  EXPECT_THAT(Send(2, InContact, 1), ElementsAre("h 2 InContact 1"));
  EXPECT_THAT(Send(2, TUp, 1), ElementsAre("h 2 TUp 0"));
  // A later pointer takes Primary from its previous sample, not from itself.
  EXPECT_THAT(Send(3, InContact | TDown), ElementsAre("h 3 InContact|TDown|Primary 1"));
  EXPECT_THAT(Send(4, InContact | TDown), ElementsAre("h 4 InContact|TDown 2"));
  EXPECT_THAT(Send(4, InContact | Primary, 1), ElementsAre("h 4 InContact 2"));
}

// The samples carry no flags, so a hovering pen is enough for detection.
TEST_F(InputDispatchTest, StylusDetectionHappensOnceInTheDispatchersLife) {
  auto h = Add("h", 0);
  // Auto detection off: a pen changes nothing.
  Send(1, 0, 0, InputType::Pen);
  EXPECT_FALSE(flags_->GetFlag(settings::Flag::kStylusDetected));

  flags_->SetFlag(settings::Flag::kAutoDetectStylus, true);
  Send(1, 0, 1, InputType::Touch);
  Send(1, 0, 2, InputType::Mouse);
  EXPECT_FALSE(flags_->GetFlag(settings::Flag::kStylusDetected));
  Send(1, 0, 3, InputType::Pen);
  EXPECT_TRUE(flags_->GetFlag(settings::Flag::kStylusDetected));

  // The page switches it off; later pens leave it off.
  flags_->SetFlag(settings::Flag::kStylusDetected, false);
  // The dispatch remembers in its own member that it has detected a pen, so clearing the setting
  // does not rearm it.
  Send(1, 0, 4, InputType::Pen);
  EXPECT_FALSE(flags_->GetFlag(settings::Flag::kStylusDetected));
}

// h0 holds a capture and pointer 1 stays down throughout, so a rejected sample that touched the
// tables would show in the counts at the end.
TEST_F(InputDispatchTest, RejectedSamplesReachNoHandlerAndChangeNoState) {
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h0->answer = [](const InputData&) { return CaptureResult::kCapture; };
  testing::LogCapture capture;
  Send(1, InContact | TDown);
  Send(1, InContact, 1);
  const InputData move = last_dispatched_;
  EXPECT_EQ(dispatch_->CapturerOf(1), h0.get());

  // An exact repeat of the stored sample.
  InputData repeat = move;
  log_.clear();
  // Dispatched directly, since Send would give the sample a new time and it would no longer be a
  // repeat.
  dispatch_->Dispatch(camera_, repeat);
  EXPECT_THAT(log_, IsEmpty());
  // An up of a pointer that never went down.
  EXPECT_THAT(Send(9, TUp), IsEmpty());
  // A sample at no finite place.
  InputData nan_sample = move;
  // A later time rules out rejection as a repeat, leaving the NaN as the reason.
  nan_sample.time += 1;
  nan_sample.screen_pos.x = std::numeric_limits<float>::quiet_NaN();
  dispatch_->Dispatch(camera_, nan_sample);
  EXPECT_THAT(log_, IsEmpty());

  EXPECT_EQ(dispatch_->PointersInContact(), 1u);
  EXPECT_EQ(dispatch_->CapturerOf(1), h0.get());
  EXPECT_EQ(dispatch_->RefusedCount(), 0u);
}

// Pointer 1 ends up captured by h0, and h5 refuses at pointer 2's down, so there is one capture
// and one refusal to clear.
TEST_F(InputDispatchTest, ForceAllUpCancelsEveryPointerInContact) {
  auto h5 = Add("h5", 5);
  auto h0 = Add("h0", 0);
  h0->answer = [](const InputData& d) {
    return d.id == 1 && d.Get(TDown) ? CaptureResult::kCapture : CaptureResult::kNone;
  };
  h5->answer = [](const InputData& d) {
    return d.id == 2 && d.Get(TDown) ? CaptureResult::kRefuse : CaptureResult::kNone;
  };
  Send(1, InContact | TDown);
  Send(2, InContact | TDown);
  EXPECT_EQ(dispatch_->CaptureCount(), 1u);
  EXPECT_EQ(dispatch_->RefusedCount(), 1u);

  log_.clear();
  dispatch_->ForceAllUp(camera_);
  // One cancel per finger, in the table's order; the refused handler sees neither.
  using ::testing::AnyOf;
  // The contact table is an unordered map, so either pointer may be cancelled first: the first
  // cancel reports 1 pointer left and the second 0.
  EXPECT_THAT(log_, ::testing::UnorderedElementsAre(
                        AnyOf("h0 1 TUp|Cancel|Primary 0", "h0 1 TUp|Cancel|Primary 1"),
                        AnyOf("h0 2 TUp|Cancel 0", "h0 2 TUp|Cancel 1")));
  ASSERT_EQ(log_.size(), 2u);
  // Whichever pointer goes last, its cancel finds the table empty. Refusals are cleared at that
  // point and not between the two cancels, so h5 sees neither.
  EXPECT_THAT(log_.back(), ::testing::EndsWith(" 0"));
  EXPECT_EQ(dispatch_->PointersInContact(), 0u);
  EXPECT_EQ(dispatch_->CaptureCount(), 0u);
  EXPECT_EQ(dispatch_->RefusedCount(), 0u);

  log_.clear();
  dispatch_->ForceAllUp(camera_);
  EXPECT_THAT(log_, IsEmpty());
}

// The cancel arrives without Left, and the repair against the stored sample puts it back before
// the handler is called. The log messages show both steps.
TEST_F(InputDispatchTest, ForceAllUpOfAHeldMouseButtonKeepsTheButton) {
  auto h = Add("h", 0);
  Send(1, InContact | TDown | Left, 0, InputType::Mouse);
  // Starts after the down, so the messages below belong to the forced cancel.
  testing::LogCapture capture;
  log_.clear();
  dispatch_->ForceAllUp(camera_);
  EXPECT_THAT(log_, ElementsAre("h 1 Left|TUp|Cancel|Primary 0"));
  EXPECT_THAT(capture.Messages(orel::base::kWarning),
              ElementsAre("Flag Left not persisted. data: id: 1, flags: TUp|Cancel|Primary, "
                          "last: id: 1, flags: InContact|Left|TDown|Primary"));
  EXPECT_THAT(capture.Messages(orel::base::kError),
              ElementsAre("Packet had to be corrected! original: id: 1, flags: "
                          "TUp|Cancel|Primary, corrected: id: 1, flags: "
                          "Left|TUp|Cancel|Primary"));
}

TEST_F(InputDispatchTest, UnregisteringTheCapturerFreesThePointer) {
  auto h1 = Add("h1", 1);
  auto h0a = Add("h0a", 0);
  auto h0b = Add("h0b", 0);
  h0a->answer = CaptureWhen(TDown);
  Send(1, InContact | TDown);
  EXPECT_EQ(dispatch_->CapturerOf(1), h0a.get());
  // The destructor unregisters the handler, which drops its captures. h0b, shut out until now by
  // the equal priority of h0a, is offered the next move.
  h0a.reset();
  EXPECT_EQ(dispatch_->CaptureCount(), 0u);
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h1 1 InContact|Primary 1", "h0b 1 InContact|Primary 1"));
}

TEST_F(InputDispatchTest, UnregisterIdsAndWarnings) {
  auto h = Add("h", 0);
  EXPECT_EQ(h->id(), 1u);
  auto g = Add("g", 0);
  EXPECT_EQ(g->id(), 2u);
  testing::LogCapture capture;
  // Id 0 returns silently, so the single warning expected below comes from 77.
  dispatch_->UnregisterHandler(0);
  dispatch_->UnregisterHandler(77);
  EXPECT_THAT(capture.Messages(),
              ElementsAre("trying to unregisterHandler handler 77, but it was not found"));
  // Frees id 2, yet the next handler gets 3. The walk relies on this to tell a departed handler
  // from a new one.
  g.reset();
  auto k = Add("k", 0);
  EXPECT_EQ(k->id(), 3u);  // Ids are never reused.
  EXPECT_THAT(Send(1, 0), ElementsAre("h 1  0", "k 1  0"));
}

TEST_F(InputDispatchTest, HandlersMayComeAndGoDuringTheWalk) {
  auto h5 = Add("h5", 5);
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  std::unique_ptr<Recorder> late;
  // h5 destroys h1 and registers a new handler while being called.
  h5->answer = [&](const InputData&) {
    // The walk's copy of the order still lists h1, which is skipped because its id is gone from
    // the handler table.
    h1.reset();
    // Priority 3 would place it before h0, but the running walk uses the order copied at its
    // start, so it first appears at the next sample.
    if (!late) late = Add("late", 3);
    return CaptureResult::kNone;
  };
  EXPECT_THAT(Send(1, InContact | TDown), ElementsAre("h5 1 InContact|TDown|Primary 1",
                                                      "h0 1 InContact|TDown|Primary 1"));
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h5 1 InContact|Primary 1", "late 1 InContact|Primary 1",
                          "h0 1 InContact|Primary 1"));

  // A capturer destroyed by a handler of higher priority that takes the pointer over
  // in the same walk gets no cancel.
  late->answer = CaptureWhen(InContact);
  Send(1, InContact, 2);
  EXPECT_EQ(dispatch_->CapturerOf(1), late.get());
  // Destroying `late` removes its capture. The dispatch looks up the capturer after h5 returns,
  // finds none and has nobody to cancel.
  h5->answer = [&](const InputData&) {
    late.reset();
    return CaptureResult::kCapture;
  };
  EXPECT_THAT(Send(1, InContact, 3), ElementsAre("h5 1 InContact|Primary 1"));
  EXPECT_EQ(dispatch_->CapturerOf(1), h5.get());
  h5->answer = nullptr;
  Send(1, TUp, 3);
  EXPECT_EQ(dispatch_->CapturerOf(1), nullptr);
}

TEST_F(InputDispatchTest, AHandlerMayForceAllUpDuringItsCall) {
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h1->answer = [&](const InputData& d) {
    // The test for InContact stops the recursion: the nested cancel has that flag cleared, so h1
    // does not force all up again.
    if (d.Get(InContact) && !d.Get(TDown)) dispatch_->ForceAllUp(camera_);
    return CaptureResult::kNone;
  };
  Send(1, InContact | TDown);
  // The nested cancel reaches everyone first; then the outer walk goes on.
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h1 1 InContact|Primary 1", "h1 1 TUp|Cancel|Primary 0",
                          "h0 1 TUp|Cancel|Primary 0", "h0 1 InContact|Primary 1"));
  EXPECT_EQ(dispatch_->PointersInContact(), 0u);
}

// h1's refusal and h0's capture are both recorded after the nested dispatch has emptied the
// tables, so the outer dispatch has to clear them again.
TEST_F(InputDispatchTest, ForcingAllUpDuringAWalkLeavesNoCaptureOrRefusalBehind) {
  auto h2 = Add("h2", 2);
  auto h1 = Add("h1", 1);
  auto h0 = Add("h0", 0);
  h2->answer = [&](const InputData& d) {
    if (d.Get(InContact) && !d.Get(TDown)) dispatch_->ForceAllUp(camera_);
    return CaptureResult::kNone;
  };
  h1->answer = [](const InputData& d) {
    return d.Get(InContact) && !d.Get(TDown) ? CaptureResult::kRefuse : CaptureResult::kNone;
  };
  h0->answer = CaptureWhen(InContact);
  Send(1, InContact | TDown);
  // The move is still offered to the rest after the nested cancel: h1 refuses it and
  // h0 captures it, but the pointer is no longer in contact.
  EXPECT_THAT(Send(1, InContact, 1),
              ElementsAre("h2 1 InContact|Primary 1", "h2 1 TUp|Cancel|Primary 0",
                          "h1 1 TUp|Cancel|Primary 0", "h0 1 TUp|Cancel|Primary 0",
                          "h1 1 InContact|Primary 1", "h0 1 InContact|Primary 1"));
  EXPECT_EQ(dispatch_->PointersInContact(), 0u);
  // The sample still carries InContact at the end of the outer walk. The cleanup looks in the
  // contact table instead, finds pointer 1 missing and drops both entries.
  EXPECT_EQ(dispatch_->CaptureCount(), 0u);
  EXPECT_EQ(dispatch_->RefusedCount(), 0u);
  // The next gesture starts afresh for every handler.
  EXPECT_THAT(Send(1, InContact | TDown, 2),
              ElementsAre("h2 1 InContact|TDown|Primary 1", "h1 1 InContact|TDown|Primary 1",
                          "h0 1 InContact|TDown|Primary 1"));
}

}  // namespace
}  // namespace input
}  // namespace corvane
