/*
 * Spins on TryLock; from the 1001st failure on, sched_yield precedes each retry.
 */
#include "orel/base/spinmutex.h"

#include <sched.h>

namespace orel {
namespace base {

void SpinMutex::Lock() {
  int failures = 0;
  while (!TryLock()) {
    if (++failures >= kAttemptsBeforeYield) sched_yield();
  }
}

}  // namespace base
}  // namespace orel
