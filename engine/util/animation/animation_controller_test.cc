/*
 * Plays animations frame by frame with hand-picked times and checks the values, callbacks,
 * registrations and framerate lock that result. A frame sets the clock in the frame state and then
 * lets the controller update, so the first frame after `AnimateTo` fixes the start value and start
 * time, and progress counts from there. The later tests check interpolators directly and animate a
 * matrix through a getter and a setter.
 */
#include "engine/util/animation/animation_controller.h"

#include <memory>
#include <vector>

#include "engine/util/animation/animated_value.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/fixed_interp_animation.h"
#include "engine/util/animation/interpolator.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// A large start time shows that times must stay in double: here neighbouring floats are 512 apart,
// so an offset such as 0.5 would vanish, while a double holds it exactly.
constexpr double kT0 = 4294967296.0;

class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest()
      : platform_(std::make_shared<testing::FakePlatform>()),
        frame_state_(std::make_shared<FrameState>(
            platform_, std::make_shared<testing::RecordingEngineListener>())),
        controller_(std::make_shared<AnimationController>(frame_state_)) {}

  // Runs the animations of one frame at `time`, as the update loop does.
  void Frame(double time) {
    // The order matters: `UpdateAnimations` reads the frame time that `FrameStart` has just been
    // given.
    frame_state_->FrameStart(time);
    controller_->UpdateAnimations();
  }

  // Returned on the heap so that a test can destroy the value, and its animation with it, in
  // mid-run.
  std::unique_ptr<AnimatedValue<float>> Value(float initial) {
    return std::make_unique<AnimatedValue<float>>(initial, controller_);
  }

  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<AnimationController> controller_;
};

TEST_F(AnimationTest, LinearFloatAnimationRunsToItsEndOnce) {
  auto value = Value(0);
  int callbacks = 0;
  value->AnimateTo(10, 1.0, std::make_unique<LinearAnimationCurve>(),
                   std::make_unique<Interpolator<float>>());
  value->animation()->SetCallback([&] { ++callbacks; });
  // `AddAnimation` takes the lock at once, before any frame has run; otherwise an idle engine
  // might not produce the first frame.
  EXPECT_EQ(frame_state_->GetMinFramerate(), 60u);
  EXPECT_EQ(platform_->sent_rates().back(), 60u);
  EXPECT_EQ(value->Value(), 0);  // Nothing happens before the first update.

  // The first frame is progress 0 and leaves the value at 0. Half a second into a duration of 1
  // gives 0 + 10 * 0.5 = 5. At 1.0 the end value is written, the callback runs and the animation
  // leaves, all within that frame.
  struct Step {
    double time;
    float value;
    int callbacks;
    size_t running;
  } steps[] = {
      {kT0, 0, 0, 1},
      {kT0 + 0.5, 5, 0, 1},
      {kT0 + 0.75, 7.5f, 0, 1},
      {kT0 + 1.0, 10, 1, 0},
  };
  for (const auto& s : steps) {
    Frame(s.time);
    EXPECT_FLOAT_EQ(value->Value(), s.value) << s.time - kT0;
    EXPECT_EQ(callbacks, s.callbacks) << s.time - kT0;
    EXPECT_EQ(controller_->RunningCount(), s.running) << s.time - kT0;
  }
  // The frame that finished the animation dropped the lock.
  EXPECT_FALSE(controller_->HoldsFramerateLock());
  frame_state_->UpdateFramerate();
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);

  // Later frames leave the value alone.
  value->SetValue(3);
  Frame(kT0 + 2);
  EXPECT_EQ(value->Value(), 3);
  EXPECT_EQ(callbacks, 1);
}

// Each row animates from 0 to 10 with two updates. Smooth step at 0.5 of 2 seconds has progress
// 0.25, giving 0.0625 * (3 - 0.5) = 0.15625 and so 1.5625. An update at 5 of 1 second writes 10,
// not 50. With a duration of zero or less the first update already ends at 10, and the second must
// not run the callback again.
TEST_F(AnimationTest, ValueTablePerDurationAndCurve) {
  struct Case {
    const char* name;
    double duration;
    bool smooth;
    double first_update, second_update;  // Offsets from the first frame.
    float after_first, after_second;
    bool done_after_first;
    int callbacks;  // After both updates.
  } cases[] = {
      {"late update writes the end value", 1, false, 0, 5, 0, 10, false, 1},
      {"smooth step at a quarter", 2, true, 0, 0.5, 0, 1.5625f, false, 0},
      {"zero duration ends at the end value", 0, false, 0, 1, 10, 10, true, 1},
      {"zero duration, smooth step", 0, true, 0, 1, 10, 10, true, 1},
      {"negative duration ends at the end value", -1, false, 0, 1, 10, 10, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = Value(0);
    int callbacks = 0;
    value->AnimateTo(10, c.duration,
                     c.smooth ? DefaultAnimationCurve()
                              : std::unique_ptr<AnimationCurve>(new LinearAnimationCurve),
                     std::make_unique<Interpolator<float>>());
    value->animation()->SetCallback([&] { ++callbacks; });
    Frame(kT0 + c.first_update);
    EXPECT_FLOAT_EQ(value->Value(), c.after_first);
    EXPECT_EQ(value->animation()->IsDone(), c.done_after_first);
    Frame(kT0 + c.second_update);
    EXPECT_FLOAT_EQ(value->Value(), c.after_second);
    EXPECT_EQ(callbacks, c.callbacks);
  }
}

TEST_F(AnimationTest, AnimateToWhileRunningContinuesFromTheCurrentValue) {
  auto value = Value(0);
  int first_callbacks = 0, second_callbacks = 0;
  value->AnimateTo(10, 1, std::make_unique<LinearAnimationCurve>(),
                   std::make_unique<Interpolator<float>>());
  value->animation()->SetCallback([&] { ++first_callbacks; });
  Frame(kT0);
  Frame(kT0 + 0.5);
  ASSERT_FLOAT_EQ(value->Value(), 5);

  // Destroys the first animation halfway, at value 5, so its callback never runs and only the new
  // animation stays registered.
  value->AnimateTo(-5, 2, std::make_unique<LinearAnimationCurve>(),
                   std::make_unique<Interpolator<float>>());
  value->animation()->SetCallback([&] { ++second_callbacks; });
  EXPECT_EQ(controller_->RunningCount(), 1u);
  // The time between `AnimateTo` and this frame does not count: the 2 seconds run from here. One
  // second later the value is 5 + (-5 - 5) * 0.5 = 0, and after two it is -5.
  Frame(kT0 + 1);  // Starts the second animation at 5.
  EXPECT_FLOAT_EQ(value->Value(), 5);
  Frame(kT0 + 2);
  EXPECT_FLOAT_EQ(value->Value(), 0);
  Frame(kT0 + 3);
  EXPECT_FLOAT_EQ(value->Value(), -5);
  EXPECT_EQ(first_callbacks, 0);
  EXPECT_EQ(second_callbacks, 1);
}

TEST_F(AnimationTest, OneLockForAllRunningAnimations) {
  auto a = Value(0);
  auto b = Value(0);
  a->AnimateTo(1, 1, std::make_unique<LinearAnimationCurve>(),
               std::make_unique<Interpolator<float>>());
  b->AnimateTo(1, 2, std::make_unique<LinearAnimationCurve>(),
               std::make_unique<Interpolator<float>>());
  // Two animations but one rate sent: the second `AddAnimation` finds the lock already held.
  EXPECT_THAT(platform_->sent_rates(), ElementsAre(60u));
  Frame(kT0);
  Frame(kT0 + 1);  // a is done, b still runs.
  EXPECT_EQ(controller_->RunningCount(), 1u);
  EXPECT_TRUE(controller_->HoldsFramerateLock());
  Frame(kT0 + 2);
  EXPECT_EQ(controller_->RunningCount(), 0u);
  EXPECT_FALSE(controller_->HoldsFramerateLock());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);

  // The next animation after an idle period takes the lock again.
  a->AnimateTo(0, 1, std::make_unique<LinearAnimationCurve>(),
               std::make_unique<Interpolator<float>>());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 60u);
}

TEST_F(AnimationTest, DestroyedAnimationLeavesTheController) {
  auto value = Value(0);
  value->AnimateTo(10, 1, std::make_unique<LinearAnimationCurve>(),
                   std::make_unique<Interpolator<float>>());
  Frame(kT0);
  value.reset();
  EXPECT_EQ(controller_->RunningCount(), 0u);
  // Destruction removes the listener but does not touch the lock; the next `UpdateAnimations`
  // finds no listeners and drops it.
  EXPECT_TRUE(controller_->HoldsFramerateLock());
  Frame(kT0 + 0.5);
  EXPECT_FALSE(controller_->HoldsFramerateLock());
}

// Counts its updates; never done unless it says so.
class CountingAnimation : public Animation {
 public:
  // Runs inside `UpdateImpl`, and so in the middle of the controller's send.
  std::function<void()> on_update;
  int updates = 0;

 protected:
  void UpdateImpl(double) override {
    ++updates;
    if (on_update) on_update();
  }
};

TEST_F(AnimationTest, BaseAnimationRunsUntilDestroyedAndLateAdditionsWaitAFrame) {
  auto forever = std::make_unique<CountingAnimation>();
  CountingAnimation added_later;
  controller_->AddAnimation(forever.get());
  controller_->AddAnimation(forever.get());  // Registered once.
  // Adds the same animation again in every frame; it still gets one update per frame because
  // registering twice has no further effect.
  forever->on_update = [&] { controller_->AddAnimation(&added_later); };
  for (int i = 0; i < 3; ++i) Frame(kT0 + i);
  EXPECT_EQ(forever->updates, 3);
  EXPECT_EQ(forever->last_update_time(), kT0 + 2);
  // Added during the first frame's send: updated from the second frame on.
  EXPECT_EQ(added_later.updates, 2);
  forever.reset();
  // It inherits an `IsDone` that stays false, so it would hold the lock until it is unregistered
  // or destroyed.
  added_later.UnregisterFromAll();
  Frame(kT0 + 3);
  EXPECT_FALSE(controller_->HoldsFramerateLock());
}

TEST_F(AnimationTest, CallbackMayStartAFollowUpOnAnotherObject) {
  auto first = Value(0);
  auto second = Value(0);
  first->AnimateTo(1, 1, std::make_unique<LinearAnimationCurve>(),
                   std::make_unique<Interpolator<float>>());
  // The follow-up belongs to `second`: `AnimateTo` on `first` would destroy the animation whose
  // callback is running.
  first->animation()->SetCallback([&] {
    second->AnimateTo(4, 1, std::make_unique<LinearAnimationCurve>(),
                      std::make_unique<Interpolator<float>>());
  });
  Frame(kT0);
  Frame(kT0 + 1);
  // The lock stays: the follow-up was registered before the frame ended.
  EXPECT_TRUE(controller_->HoldsFramerateLock());
  // The first update of the follow-up, which was added during the send at `kT0 + 1`. It starts
  // here, so its 1 second ends at `kT0 + 2.5`.
  Frame(kT0 + 1.5);
  Frame(kT0 + 2.5);
  EXPECT_FLOAT_EQ(second->Value(), 4);
  EXPECT_EQ(controller_->RunningCount(), 0u);
}

TEST(InterpolatorTest, LinearPerComponent) {
  // 2 + (6 - 2) * 0.25 = 3; a factor of 1.5 goes past the end to 8, so any limit on progress has
  // to come from the caller.
  EXPECT_FLOAT_EQ(Interpolator<float>().Lerp(2, 6, 0.25f), 3);
  EXPECT_FLOAT_EQ(Interpolator<float>().Lerp(2, 6, 1.5f), 8);  // No clamping.
  const glm::vec4 c = Interpolator<glm::vec4>().Lerp(glm::vec4(0, 1, 0, 1),
                                                     glm::vec4(1, 0, 0.5f, 0), 0.5f);
  EXPECT_EQ(c, glm::vec4(0.5f, 0.5f, 0.25f, 0.5f));
  glm::mat4 from(1.0f), to(3.0f);
  // glm indexes the column first, so this is the x translation; halfway from 0 to 10 it is 5,
  // while the diagonal goes from 1 to 2.
  to[3][0] = 10;
  const glm::mat4 m = Interpolator<glm::mat4>().Lerp(from, to, 0.5f);
  EXPECT_EQ(m[0][0], 2);
  EXPECT_EQ(m[3][0], 5);
  EXPECT_EQ(m[0][1], 0);
}

TEST(InterpolatorTest, RectSidesMoveOnTheirOwn) {
  // Each side is averaged by itself: 0 and 10 give 5, 0 and -10 give -5, 10 and 30 give 20, 10 and
  // 0 give 5.
  const rect r = Interpolator<rect>().Lerp(rect(0, 0, 10, 10), rect(10, -10, 30, 0), 0.5f);
  EXPECT_EQ(r, rect::FromSides(5, -5, 20, 5));
  // Sides that cross are not reordered.
  const rect crossed =
      Interpolator<rect>().Lerp(rect::FromSides(0, 0, 1, 1), rect::FromSides(4, 0, 2, 1), 1);
  EXPECT_EQ(crossed.Left(), 4);
  EXPECT_EQ(crossed.Right(), 2);
}

TEST(InterpolatorTest, MatrixAnimationThroughProperty) {
  auto platform = std::make_shared<testing::FakePlatform>();
  auto frame_state = std::make_shared<FrameState>(
      platform, std::make_shared<testing::RecordingEngineListener>());
  auto controller = std::make_shared<AnimationController>(frame_state);
  glm::mat4 transform(1.0f);
  // The lambdas refer to `transform`, which is declared earlier and so outlives the animator.
  PropertyAnimator<glm::mat4> animator(
      controller, [&] { return transform; }, [&](glm::mat4 m) { transform = m; });
  glm::mat4 target(2.0f);
  // Replaces the whole last column, whose w would otherwise be 2; with 1 at both ends, w stays 1
  // throughout.
  target[3] = glm::vec4(8, 4, 0, 1);
  animator.AnimateTo(target, 2, std::make_unique<LinearAnimationCurve>(),
                     std::make_unique<Interpolator<glm::mat4>>());
  // The first update takes the identity matrix as the start. The second, at 1 of 2 seconds, is
  // halfway: the diagonal is 1.5 and the translation (4, 2).
  frame_state->FrameStart(kT0);
  controller->UpdateAnimations();
  frame_state->FrameStart(kT0 + 1);
  controller->UpdateAnimations();
  EXPECT_EQ(transform[0][0], 1.5f);
  EXPECT_EQ(transform[3], glm::vec4(4, 2, 0, 1));
}

}  // namespace
}  // namespace corvane
