/*
 * Measures monotonic time from each clock's own construction, then adds a fixed origin, so
 * readings of two WallClock objects share no common zero.
 */
#include "engine/util/time/wall_clock.h"

#include <time.h>

#include "engine/util/dbg/errors.h"

namespace corvane {

namespace {
// Near this value a double still resolves steps of about one microsecond (2^-20 s).
constexpr double kTimeOrigin = 4294967296.0;  // 2^32 seconds.
constexpr int kSystemTimeCheckLine = 24;
}  // namespace

WallClock::WallClock() : start_(SystemTime()) {}

double WallClock::SystemTime() {
  struct timespec ts;
  Expect(clock_gettime(CLOCK_MONOTONIC, &ts) == 0, "clock_gettime(CLOCK_MONOTONIC, &ts) == 0",
         "SystemTime", __FILE__, kSystemTimeCheckLine);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1000000000.0;
}

// 2.5 seconds after construction this gives 4294967298.5.
double WallClock::CurrentTime() const { return SystemTime() - start_ + kTimeOrigin; }

}  // namespace corvane
