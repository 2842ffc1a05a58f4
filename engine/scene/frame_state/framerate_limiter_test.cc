/*
 * Sends input samples one at a time through an input dispatch and checks how the limiter changes
 * the minimum framerate. The fixture builds the dispatch and frame state in a registry over a fake
 * platform, which records the rates the host is sent. State carries over between samples, so a
 * pointer put down stays counted until its up sample. A poke lasts until a frame is run with
 * FrameStart and FrameEnd.
 */
#include "engine/scene/frame_state/framerate_limiter.h"

#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FramerateLimiterTest : public ::testing::Test {
 protected:
  FramerateLimiterTest() : platform_(std::make_shared<testing::FakePlatform>()) {
    auto list = std::make_unique<service::DefinitionList>();
    list->Provide<IPlatform>(platform_);
    list->Provide<IEngineListener>(std::make_shared<testing::RecordingEngineListener>());
    list->Define<settings::Flags, settings::Flags, IEngineListener>();
    list->Define<input::InputDispatch, input::InputDispatch, settings::Flags>();
    list->Define<FrameState, FrameState, IPlatform, IEngineListener>();
    registry_ = std::make_unique<service::Registry>(std::move(list));
    frame_state_ = registry_->Get<FrameState>();
    dispatch_ = registry_->Get<input::InputDispatch>();
    // Built last, since its constructor fetches the frame state and the dispatch from the finished
    // registry.
    limiter_ = std::make_unique<FramerateLimiter>(*registry_);
  }

  // Dispatches one sample; returns the rates the host was sent meanwhile.
  std::vector<uint32_t> Send(uint32_t id, uint32_t flags,
                             input::InputType type = input::InputType::Touch) {
    InputData d;
    d.type = type;
    d.id = id;
    d.flags = flags;
    // Each sample differs in place and time: the first has x 0 and time 1, the second x 1 and time
    // 2.
    d.screen_pos = {static_cast<float>(time_), 0};
    d.time = ++time_;
    // Drops rates from earlier samples and frames, so the result holds only what this dispatch
    // caused.
    platform_->ClearSentRates();
    dispatch_->Dispatch(camera_, d);
    return platform_->sent_rates();
  }

  std::shared_ptr<testing::FakePlatform> platform_;
  std::unique_ptr<service::Registry> registry_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::unique_ptr<FramerateLimiter> limiter_;
  Camera camera_;
  double time_ = 0;
};

TEST_F(FramerateLimiterTest, HoldsARateWhilePointersAreDown) {
  using input::InContact;
  using input::TDown;
  using input::TUp;
  EXPECT_EQ(limiter_->Priority(), 5);
  // One finger: 60. Moving changes nothing.
  EXPECT_THAT(Send(1, InContact | TDown), ElementsAre(60u));
  // The pointer count is still 1, so the limiter returns before it touches its lock.
  EXPECT_THAT(Send(1, InContact), IsEmpty());
  // A second finger: 30, without a dip to 0 on the way.
  EXPECT_THAT(Send(2, InContact | TDown), ElementsAre(30u));
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  // From two pointers to one, the 60 lock is taken while the 30 one is held, so releasing the 30
  // sends nothing more.
  EXPECT_THAT(Send(1, TUp), ElementsAre(60u));
  // The last finger up pokes (30 until the next frame) and lets go.
  EXPECT_THAT(Send(2, TUp), ElementsAre(30u));
  frame_state_->FrameStart(1);
  frame_state_->FrameEnd(camera_);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
  // The list was last cleared by the Send above, so it still holds that 30; only its last entry
  // comes from the frame.
  EXPECT_EQ(platform_->sent_rates().back(), 0u);
}

TEST_F(FramerateLimiterTest, RightButtonWheelAndHover) {
  using input::InContact;
  using input::Right;
  using input::TDown;
  using input::TUp;
  EXPECT_THAT(Send(1, InContact | TDown | Right, input::InputType::Mouse), ElementsAre(30u));
  // The count falls to 0, so the Right flag is not read; the poke comes before the lock is
  // released.
  EXPECT_THAT(Send(1, TUp | Right, input::InputType::Mouse), IsEmpty());  // Poke keeps 30.
  frame_state_->FrameStart(1);
  frame_state_->FrameEnd(camera_);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);

  // Hover samples leave the count at 0.
  EXPECT_THAT(Send(5, 0, input::InputType::Mouse), IsEmpty());
  // The wheel's pseudo-pointers only poke.
  EXPECT_THAT(Send(FramerateLimiter::kWheelUpPointerId, input::WheelUp,
                   input::InputType::Mouse),
              ElementsAre(30u));
  // No frame has run since the first wheel sample, so its poke still holds 30 and the host hears
  // nothing new.
  EXPECT_THAT(Send(FramerateLimiter::kWheelDownPointerId, input::WheelDown,
                   input::InputType::Mouse),
              IsEmpty());
  frame_state_->FrameStart(2);
  frame_state_->FrameEnd(camera_);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

// Captures every pointer; records what reaches it.
class Catcher : public input::InputHandler {
 public:
  // Priority 0 is below the limiter's 5, so the limiter is offered each sample first.
  explicit Catcher(std::shared_ptr<input::InputDispatch> dispatch) : InputHandler(0) {
    RegisterInputHandler(std::move(dispatch));
  }
  input::CaptureResult OnInput(const InputData& data, const Camera&) override {
    seen.push_back(data.flags);
    return input::CaptureResult::kCapture;
  }
  std::vector<uint32_t> seen;
};

TEST_F(FramerateLimiterTest, NeverCapturesAndReleasesItsLockWhenDestroyed) {
  Catcher catcher(dispatch_);
  Send(1, input::InContact | input::TDown);
  Send(1, input::InContact);
  // Both samples got past the limiter, which returns kNone even when it changes its lock.
  EXPECT_EQ(catcher.seen.size(), 2u);
  EXPECT_EQ(dispatch_->CapturerOf(1), &catcher);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 60u);
  // The pointer is still down and the destructor does not poke, so the rate drops from 60 to 0
  // without a frame.
  limiter_.reset();
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
  Send(1, input::TUp);
  EXPECT_EQ(catcher.seen.size(), 3u);
}

}  // namespace
}  // namespace corvane
