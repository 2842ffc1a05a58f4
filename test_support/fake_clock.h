#ifndef CORVANE_TEST_SUPPORT_FAKE_CLOCK_H_
#define CORVANE_TEST_SUPPORT_FAKE_CLOCK_H_

#include "engine/util/time/wall_clock.h"

namespace corvane {
namespace testing {

// A WallClockInterface whose time moves only when the test says so. Starts at 2^32
// seconds, like the engine's clock.
class FakeClock : public WallClockInterface {
 public:
  explicit FakeClock(double time = 4294967296.0) : time_(time) {}

  double CurrentTime() const override { return time_; }

  void SetTime(double time) { time_ = time; }
  void Advance(double seconds) { time_ += seconds; }

 private:
  double time_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_CLOCK_H_
