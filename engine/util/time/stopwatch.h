#ifndef CORVANE_ENGINE_UTIL_TIME_STOPWATCH_H_
#define CORVANE_ENGINE_UTIL_TIME_STOPWATCH_H_

#include <memory>

#include "engine/util/time/wall_clock.h"

namespace corvane {

// A pausable measure of elapsed clock time. Main thread only.
class Stopwatch {
 public:
  Stopwatch(std::shared_ptr<WallClockInterface> clock, bool running);

  // The accumulated running time, including the current interval while running.
  double Elapsed() const;
  // Adds the current interval and stops; nothing when stopped.
  void Pause();
  // Starts a new interval; nothing when running.
  void Resume();
  // Forgets the accumulated time and stops.
  void Reset();

  bool running() const { return running_; }

 private:
  std::shared_ptr<WallClockInterface> clock_;
  bool running_;
  double accumulated_ = 0;
  double started_at_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_TIME_STOPWATCH_H_
