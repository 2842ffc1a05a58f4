/*
 * Stores the clock and the name; construction reads no time.
 */
#include "engine/util/time/timing_stat.h"

#include <utility>

namespace corvane {

TimingStat::TimingStat(std::shared_ptr<WallClockInterface> clock, const std::string& name)
    : clock_(std::move(clock)), name_(name) {}

}  // namespace corvane
