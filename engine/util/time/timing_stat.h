#ifndef CORVANE_ENGINE_UTIL_TIME_TIMING_STAT_H_
#define CORVANE_ENGINE_UTIL_TIME_TIMING_STAT_H_

#include <memory>
#include <string>

#include "engine/util/time/wall_clock.h"

namespace corvane {

// A named timing statistic ("draw time", "update time", ...). Begin and End bracket a
// measured interval; nothing in the engine reads the result, so they record nothing.
class TimingStat {
 public:
  TimingStat(std::shared_ptr<WallClockInterface> clock, const std::string& name);

  void Begin() {}
  void End() {}

  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<WallClockInterface> clock_;
  std::string name_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_TIME_TIMING_STAT_H_
