/*
 * Checks the real clock's origin and order, then drives Stopwatch through a table of scripts on a
 * fake clock, so the expected times do not depend on how fast the test runs. One loop runs the
 * whole table: each script gets a fresh clock and stopwatch, and Elapsed is compared after each
 * step.
 */
#include "engine/util/time/stopwatch.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/fake_clock.h"

namespace corvane {
namespace {

TEST(WallClockTest, StartsAtTwoToThe32AndNeverGoesBack) {
  WallClock clock;
  double previous = clock.CurrentTime();
  EXPECT_GE(previous, 4294967296.0);
  // Allows up to 60 seconds between construction and the first reading, so a slow machine still
  // passes.
  EXPECT_LT(previous, 4294967296.0 + 60.0);
  for (int i = 0; i < 100; ++i) {
    double now = clock.CurrentTime();
    // Equal readings pass, since two calls may fall within the clock's resolution.
    EXPECT_GE(now, previous);
    previous = now;
  }
  EXPECT_GT(WallClock::SystemTime(), 0.0);
}

// Each script runs on a clock that starts at 100 s. A step moves the clock by `advance`
// seconds, then applies `op`, then expects `elapsed`.
TEST(StopwatchTest, Scripts) {
  enum Op { kNone, kPause, kResume, kReset };
  struct Step {
    double advance;
    Op op;
    double elapsed;
  };
  struct Script {
    const char* what;
    bool running;
    std::vector<Step> steps;
  } scripts[] = {
      {"made stopped: 0 until resumed",
       false,
       {{5, kNone, 0}, {0, kResume, 0}, {2, kNone, 2}}},
      {"made running: time since construction", true, {{0, kNone, 0}, {3, kNone, 3}}},
      {"pause twice adds the interval once",
       true,
       {{4, kPause, 4}, {10, kPause, 4}, {10, kNone, 4}}},
      {"resume while running keeps the interval",
       true,
       {{4, kResume, 4}, {1, kNone, 5}}},
      {"reset while running stops at 0 until resumed",
       true,
       {{4, kReset, 0}, {6, kNone, 0}, {0, kResume, 0}, {2, kNone, 2}}},
      {"only the running intervals count",
       true,
       {{1.5, kPause, 1.5}, {20, kResume, 1.5}, {0.25, kPause, 1.75}, {7, kNone, 1.75}}},
      {"reset while stopped forgets the total",
       true,
       {{3, kPause, 3}, {1, kReset, 0}, {1, kResume, 0}, {1, kNone, 1}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.what);
    // The stopwatch shares this clock, so advancing it here moves the stopwatch's time too.
    auto clock = std::make_shared<testing::FakeClock>(100.0);
    Stopwatch stopwatch(clock, script.running);
    int index = 0;
    for (const Step& step : script.steps) {
      // The clock moves before the operation: in {20, kResume, 1.5} the 20 seconds pass while
      // stopped and do not count, but {0.25, kPause, 1.75} still counts its quarter second, 1.5 +
      // 0.25.
      clock->Advance(step.advance);
      switch (step.op) {
        case kPause:
          stopwatch.Pause();
          break;
        case kResume:
          stopwatch.Resume();
          break;
        case kReset:
          stopwatch.Reset();
          break;
        case kNone:
          break;
      }
      EXPECT_DOUBLE_EQ(stopwatch.Elapsed(), step.elapsed) << "step " << index;
      ++index;
    }
  }
}

}  // namespace
}  // namespace corvane
