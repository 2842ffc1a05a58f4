/*
 * Checks which rates the frame state sends to the host, and in what order relative to frame
 * listeners and sequence points. The fixture gives the platform, the engine listener and the frame
 * listeners one shared string log, so a single comparison covers both content and order across all
 * three. Tests that care only about rates read sent_rates from the platform instead. The rest
 * cover frame numbers and times, the kept camera, moved locks, teardown with a poke pending, and
 * the fatal release.
 */
#include "engine/scene/frame_state/frame_state.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

#if __has_include("engine/camera/camera.h")
#include "engine/camera/camera.h"
#else
// No camera in this tree yet: the frame state only copies the one it is given.
namespace corvane {
class Camera {};
}  // namespace corvane
#endif

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Writes every rate it receives into a log shared with the engine listener and the
// frame listeners, so that a test sees the order of everything a frame end does.
class LoggingPlatform : public testing::FakePlatform {
 public:
  explicit LoggingPlatform(std::vector<std::string>* log) : log_(log) {}
  void SetTargetFPS(uint32_t fps) override {
    // The base class still gets the rate, for the tests that read GetTargetFPS or sent_rates.
    FakePlatform::SetTargetFPS(fps);
    log_->push_back("fps " + std::to_string(fps));
  }

 private:
  // Not owned; points at the fixture's log.
  std::vector<std::string>* log_;
};

class LoggingFrameListener : public FrameStateListener {
 public:
  LoggingFrameListener(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void OnFrameEnd() override {
    log_->push_back(name_ + " frame end");
    if (on_frame_end) on_frame_end();
  }
  // Optional hook, run after the log entry is written, that lets a test change the frame state
  // from inside OnFrameEnd.
  std::function<void()> on_frame_end;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class FrameStateTest : public ::testing::Test {
 protected:
  FrameStateTest()
      : platform_(std::make_shared<LoggingPlatform>(&log_)),
        engine_listener_(std::make_shared<testing::RecordingEngineListener>(&log_)),
        frame_state_(std::make_shared<FrameState>(platform_, engine_listener_)) {}

  // What was logged since the last call.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  // Declared first so that it is destroyed last: a lock released while the frame state is torn
  // down still writes a rate here.
  std::vector<std::string> log_;
  std::shared_ptr<LoggingPlatform> platform_;
  std::shared_ptr<testing::RecordingEngineListener> engine_listener_;
  // Held by pointer so that a test can destroy it early and then inspect the platform.
  std::shared_ptr<FrameState> frame_state_;
  Camera camera_;
};

TEST_F(FrameStateTest, ScriptedLocksFramesAndPokesSendTheseRates) {
  FrameState& fs = *frame_state_;
  // Declared outside the steps because a lock taken in one step is released in a later one.
  std::unique_ptr<FramerateLock> a, b, c, d;
  LoggingFrameListener listener("listener", &log_);
  fs.AddListener(&listener);

  // One action and the exact log it must produce; an empty list asserts that nothing was sent.
  // State carries over between steps, so their order matters. For example, the 60 taken inside the
  // first frame logs nothing, and the frame end then logs "fps 60" between the listener and the
  // sequence points.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> logged;
  } script[] = {
      {"first update on a new frame state", [&] { fs.UpdateFramerate(); }, {"fps 0"}},
      {"update without a change", [&] { fs.UpdateFramerate(); }, {}},
      {"acquire 30", [&] { a = fs.AcquireFramerateLock(30, "a"); }, {"fps 30"}},
      {"acquire 60", [&] { b = fs.AcquireFramerateLock(60, "b"); }, {"fps 60"}},
      {"acquire a second 60", [&] { c = fs.AcquireFramerateLock(60, "c"); }, {}},
      {"release one of two 60s", [&] { c.reset(); }, {}},
      {"release the other 60", [&] { b.reset(); }, {"fps 30"}},
      {"frame start", [&] { fs.FrameStart(1.0); }, {}},
      {"acquire 60 inside the frame", [&] { d = fs.AcquireFramerateLock(60, "d"); }, {}},
      {"sequence point inside the frame", [&] { fs.AddSequencePoint(5); }, {}},
      {"sequence point inside the frame", [&] { fs.AddSequencePoint(-3); }, {}},
      {"frame end",
       [&] { fs.FrameEnd(camera_); },
       {"listener frame end", "fps 60", "SequencePointReached(5)", "SequencePointReached(-3)"}},
      {"frame start", [&] { fs.FrameStart(2.0); }, {}},
      {"release 60 inside the frame", [&] { d.reset(); }, {}},
      {"frame end", [&] { fs.FrameEnd(camera_); }, {"listener frame end", "fps 30"}},
      {"frame without changes",
       [&] {
         // The rate stays at 30 throughout, yet the frame end sends it again because EndFrame does
         // not compare it with the last one sent.
         fs.FrameStart(3.0);
         fs.FrameEnd(camera_);
       },
       {"listener frame end", "fps 30"}},
      {"sequence point between frames", [&] { fs.AddSequencePoint(7); }, {}},
      {"release the last lock", [&] { a.reset(); }, {"fps 0"}},
      {"poke", [&] { fs.Poke(); }, {"fps 30"}},
      {"poke again", [&] { fs.Poke(); }, {}},
      {"frame start drops the poke", [&] { fs.FrameStart(4.0); }, {}},
      {"frame end",
       [&] { fs.FrameEnd(camera_); },
       {"listener frame end", "fps 0", "SequencePointReached(7)"}},
      {"frame without locks",
       [&] {
         fs.FrameStart(5.0);
         fs.FrameEnd(camera_);
       },
       {"listener frame end", "fps 0"}},
      {"update after the frame", [&] { fs.UpdateFramerate(); }, {}},
  };
  for (const Step& step : script) {
    step.act();
    // Taking the log also empties it, so a step is compared only with what it logged itself.
    EXPECT_THAT(TakeLog(), ElementsAreArray(step.logged)) << step.what;
  }
  EXPECT_EQ(fs.GetMinFramerate(), 0u);
  EXPECT_EQ(platform_->GetTargetFPS(), 0u);
}

TEST_F(FrameStateTest, PokeHoldsOneLockUntilTheNextFrameStarts) {
  frame_state_->Poke();
  frame_state_->Poke();
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  // Two entries of 30 are now held, the poke's and this one. FrameStart erases one of them, so the
  // minimum stays at 30.
  std::unique_ptr<FramerateLock> other = frame_state_->AcquireFramerateLock(30, "other");
  frame_state_->FrameStart(1.0);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u) << "the poke lock alone was dropped";
  other.reset();
  // Reaching 0 shows that the two pokes left no second entry behind.
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

TEST_F(FrameStateTest, FrameNumbersTimesAndCamera) {
  EXPECT_EQ(frame_state_->GetFrameNumber(), 0u);
  EXPECT_EQ(frame_state_->GetLastFrameCamera(), nullptr);
  // This is 2^32 + 0.5, which a double holds exactly. A float would round both start times in this
  // test to 4294967296, and the comparisons below would fail.
  frame_state_->FrameStart(4294967296.5);
  EXPECT_TRUE(frame_state_->IsInFrame());
  EXPECT_EQ(frame_state_->GetLastFrameCamera(), nullptr) << "no frame has ended yet";
  frame_state_->FrameEnd(camera_);
  EXPECT_FALSE(frame_state_->IsInFrame());
  EXPECT_NE(frame_state_->GetLastFrameCamera(), nullptr);
  EXPECT_NE(frame_state_->GetLastFrameCamera(), &camera_) << "a copy is kept";
  frame_state_->FrameStart(4294967297.25);
  EXPECT_EQ(frame_state_->GetFrameNumber(), 2u);
  EXPECT_EQ(frame_state_->GetFrameTime(), 4294967297.25);
  EXPECT_EQ(frame_state_->GetLastFrameTime(), 4294967296.5);
}

TEST_F(FrameStateTest, SequencePointsAreReportedOnceAfterTheListenersAndTheRate) {
  LoggingFrameListener first("first", &log_);
  frame_state_->AddListener(&first);
  {
    // Destroyed at the end of this block, before the first frame, so the expected logs hold no
    // "gone" entry.
    LoggingFrameListener gone("gone", &log_);
    frame_state_->AddListener(&gone);
  }
  // A point queued while the frame end reports points waits for the next frame end;
  // one queued by a frame listener is reported at this one.
  first.on_frame_end = [&] { frame_state_->AddSequencePoint(2); };
  engine_listener_->on_call = [&] {
    engine_listener_->on_call = nullptr;
    frame_state_->AddSequencePoint(3);
  };
  frame_state_->AddSequencePoint(1);
  frame_state_->FrameStart(1.0);
  frame_state_->FrameEnd(camera_);
  // Point 2 joins 1 in the queue before EndFrame swaps it out, so both are reported here. Point 3
  // arrives during the reports, after the swap, and stays queued.
  EXPECT_THAT(TakeLog(), ElementsAre("first frame end", "fps 0", "SequencePointReached(1)",
                                     "SequencePointReached(2)"));

  // Removed so that the next frame end does not queue another 2.
  first.on_frame_end = nullptr;
  frame_state_->FrameStart(2.0);
  frame_state_->FrameEnd(camera_);
  EXPECT_THAT(TakeLog(), ElementsAre("first frame end", "fps 0", "SequencePointReached(3)"));

  frame_state_->FrameStart(3.0);
  frame_state_->FrameEnd(camera_);
  EXPECT_THAT(TakeLog(), ElementsAre("first frame end", "fps 0")) << "none reported twice";
}

TEST_F(FrameStateTest, MovedLocksReleaseOnceAndNeverLetTheRateDropToZero) {
  std::unique_ptr<FramerateLock> held = frame_state_->AcquireFramerateLock(60, "first");
  // The right-hand side is acquired before the old lock is destroyed: with 60 and 30 both held
  // nothing is sent, then releasing 60 sends 30. Releasing first would have sent a 0 in between.
  held = frame_state_->AcquireFramerateLock(30, "second");
  EXPECT_THAT(platform_->sent_rates(), ElementsAre(60u, 30u));

  FramerateLock moved(std::move(*held));
  EXPECT_FALSE(held->held());
  held.reset();  // The moved-from lock releases nothing.
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);

  // The temporary pointer dies at the end of this statement, but its lock has been moved from, so
  // the 60 stays held by the new one.
  FramerateLock other(std::move(*frame_state_->AcquireFramerateLock(60, "third")));
  // Releases the 30 that the target held. The maximum is 60 before and after, so no further rate
  // is sent.
  moved = std::move(other);
  EXPECT_EQ(moved.rate(), 60u);
  EXPECT_EQ(moved.reason(), "third");
  EXPECT_EQ(frame_state_->GetMinFramerate(), 60u);
  EXPECT_THAT(platform_->sent_rates(), ElementsAre(60u, 30u, 60u));
  {
    // Takes over the last request and releases it at the end of the block, which sends the final
    // 0.
    FramerateLock sink(std::move(moved));
  }
  EXPECT_THAT(platform_->sent_rates(), ElementsAre(60u, 30u, 60u, 0u));
}

TEST_F(FrameStateTest, PendingPokeIsReleasedWhenTheFrameStateGoes) {
  frame_state_->Poke();
  // The poke lock is destroyed with the frame state and, outside a frame, its release sends 0. The
  // fixture's own pointer keeps the platform alive for the check.
  frame_state_.reset();
  EXPECT_THAT(platform_->sent_rates(), ElementsAre(30u, 0u));
}

TEST_F(FrameStateTest, ReleasingARateThatIsNotHeldIsFatal) {
  // Keeps the set non-empty, so the failure below comes from the missing 60 and not from an empty
  // set.
  std::unique_ptr<FramerateLock> lock = frame_state_->AcquireFramerateLock(30, "held");
  // The 93 in the expected text comes from kReleaseCheckLine, not from where the check stands in
  // the source, so the constant and this string must change together.
  EXPECT_EXPECT_FAILS(
      frame_state_->ReleaseFramerateLock(60, "never taken"),
      "f != min_framerate_locks_.end() in ReleaseFramerateLock at frame_state.cc:93");
}

}  // namespace
}  // namespace corvane
