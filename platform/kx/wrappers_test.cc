/*
 * Tests the callback factory, the message loop, input events and Instance with no host backend
 * installed by the tests. Callbacks are run by hand on a small recording object, so the recorded
 * results show which of them still reached their target. The requests that need a host must come
 * back with an error code, and a posted message must simply vanish. Input events are built from
 * shared data and then viewed through the mouse, wheel and touch forms.
 */
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kx/completion_callback.h"
#include "platform/kx/input_event.h"
#include "platform/kx/message_loop.h"
#include "platform/kx/module.h"
#include "platform/kx/var.h"

namespace kx {
namespace {

// Keeps the results in call order, so a comparison with the whole vector also catches a callback
// that ran when it should not have.
class Target {
 public:
  void OnDone(int32_t result) { results.push_back(result); }
  std::vector<int32_t> results;
};

TEST(CompletionCallbackFactoryTest, CallbacksOfAGoneFactoryDoNothing) {
  Target target;
  CompletionCallback early;
  CompletionCallback late;
  {
    // The inner block ends the factory's life before early and late run, while the target itself
    // lives on. Only the 5 delivered inside the block may be recorded.
    CompletionCallbackFactory<Target> factory(&target);
    CompletionCallback now = factory.NewCallback(&Target::OnDone);
    EXPECT_FALSE(now.is_blocking());
    now.Run(5);
    early = factory.NewCallback(&Target::OnDone);
    late = factory.NewCallback(&Target::OnDone);
  }
  early.Run(0);
  late.Run(-50);
  EXPECT_EQ(target.results, std::vector<int32_t>{5});
}

TEST(CompletionCallbackFactoryTest, CancelAllDetachesOnlyEarlierCallbacks) {
  Target target;
  CompletionCallbackFactory<Target> factory(&target);
  CompletionCallback before = factory.NewCallback(&Target::OnDone);
  // Cancelling cuts off the callbacks handed out so far but leaves the factory usable: before is
  // dropped, after still delivers its 2.
  factory.CancelAll();
  CompletionCallback after = factory.NewCallback(&Target::OnDone);
  before.Run(1);
  after.Run(2);
  EXPECT_EQ(target.results, std::vector<int32_t>{2});
  EXPECT_EQ(factory.GetObject(), &target);
}

TEST(MessageLoopTest, PostingWithoutAHostFailsAndBlockingCallbacksAreRefused) {
  // A default-constructed callback counts as blocking, so it is refused before the lack of a host
  // matters.
  EXPECT_EQ(MessageLoop::GetForMainThread().PostWork(CompletionCallback()),
            KX_ERROR_BADARGUMENT);
  Target target;
  CompletionCallbackFactory<Target> factory(&target);
  CompletionCallback callback = factory.NewCallback(&Target::OnDone);
  EXPECT_EQ(MessageLoop::GetForMainThread().PostWork(callback), KX_ERROR_FAILED);
  callback.Run(KX_ERROR_ABORTED);  // the caller still owns it: run it once
  EXPECT_EQ(target.results, std::vector<int32_t>{KX_ERROR_ABORTED});
}

TEST(InputEventTest, FormsAreNullForOtherClassesAndUnknownTouchesAreZero) {
  auto data = std::make_shared<InputEventData>();
  data->type = KX_INPUTEVENT_TYPE_TOUCHMOVE;
  data->time_stamp = 2.5;
  data->modifiers = KX_INPUTEVENT_MODIFIER_PEN;
  TouchPoint touch;
  touch.id = 7;
  touch.position = FloatPoint(3.0f, 4.0f);
  touch.pressure = 0.5f;
  // Only the target list gets the touch; the other lists stay empty for the lookups below.
  data->touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES].push_back(touch);
  const InputEvent event(data);

  // A form made from an event of another class is null, so callers can try each form and test
  // is_null.
  EXPECT_TRUE(MouseInputEvent(event).is_null());
  EXPECT_TRUE(WheelInputEvent(event).is_null());
  const TouchInputEvent touch_event(event);
  ASSERT_FALSE(touch_event.is_null());
  EXPECT_EQ(touch_event.GetType(), KX_INPUTEVENT_TYPE_TOUCHMOVE);
  EXPECT_EQ(touch_event.GetTimeStamp(), 2.5);
  EXPECT_EQ(touch_event.GetModifiers(), 0x2000u);
  EXPECT_EQ(touch_event.GetTouchCount(KX_TOUCHLIST_TYPE_TOUCHES), 0u);
  EXPECT_EQ(touch_event.GetTouchCount(KX_TOUCHLIST_TYPE_TARGETTOUCHES), 1u);
  EXPECT_EQ(touch_event.GetTouchByIndex(KX_TOUCHLIST_TYPE_TARGETTOUCHES, 0).pressure, 0.5f);
  EXPECT_EQ(touch_event.GetTouchById(KX_TOUCHLIST_TYPE_TARGETTOUCHES, 7).position.y(), 4.0f);
  // Id 7 exists, but in another list. Each lookup searches only the list it is given and returns a
  // zeroed point when nothing matches.
  const TouchPoint absent = touch_event.GetTouchById(KX_TOUCHLIST_TYPE_TOUCHES, 7);
  EXPECT_EQ(absent.id, 0u);
  EXPECT_EQ(absent.position.x(), 0.0f);
  EXPECT_EQ(absent.pressure, 0.0f);
  // Index 1 is one past the single touch and also yields the zeroed point.
  EXPECT_EQ(touch_event.GetTouchByIndex(KX_TOUCHLIST_TYPE_TARGETTOUCHES, 1).id, 0u);

  // Getters on a form without an event return neutral values, so no null check is needed before
  // them.
  const MouseInputEvent none;
  EXPECT_EQ(none.GetButton(), KX_INPUTEVENT_MOUSEBUTTON_NONE);
  EXPECT_EQ(none.GetType(), KX_INPUTEVENT_TYPE_UNDEFINED);
}

TEST(InstanceTest, WithoutAHostRequestsFailAndMessagesAreDropped) {
  Instance instance(3);
  EXPECT_EQ(instance.RequestInputEvents(0x2D), KX_ERROR_NOINTERFACE);
  instance.PostMessage(Var("dropped"));
  EXPECT_FALSE(instance.HandleInputEvent(InputEvent()));
}

}  // namespace
}  // namespace kx
