/*
 * Keeps a total of closed intervals and adds the open one only when read, so Elapsed changes no
 * state. Pause folds the open interval into the total; Resume opens a new one.
 */
#include "engine/util/time/stopwatch.h"

#include <utility>

namespace corvane {

Stopwatch::Stopwatch(std::shared_ptr<WallClockInterface> clock, bool running)
    : clock_(std::move(clock)), running_(running), started_at_(clock_->CurrentTime()) {}

double Stopwatch::Elapsed() const {
  if (!running_) return accumulated_;
  return accumulated_ + (clock_->CurrentTime() - started_at_);
}

void Stopwatch::Pause() {
  if (!running_) return;
  accumulated_ += clock_->CurrentTime() - started_at_;
  running_ = false;
}

void Stopwatch::Resume() {
  if (running_) return;
  started_at_ = clock_->CurrentTime();
  running_ = true;
}

void Stopwatch::Reset() {
  // started_at_ keeps its old value, which goes unread while stopped; Resume sets it afresh.
  accumulated_ = 0;
  running_ = false;
}

}  // namespace corvane
