#ifndef OREL_BASE_SPINMUTEX_H_
#define OREL_BASE_SPINMUTEX_H_

#include <atomic>
#include <cstdint>

namespace orel {
namespace base {

// A lock for a few instructions. After 1001 failed attempts in a row, each further
// attempt first yields the processor.
class SpinMutex {
 public:
  static constexpr int kAttemptsBeforeYield = 1001;

  SpinMutex() : state_(0) {}
  ~SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  void Lock();
  void Unlock() { state_.store(0); }
  bool TryLock() {
    uint8_t expected = 0;
    return state_.compare_exchange_strong(expected, 1);
  }

 private:
  std::atomic<uint8_t> state_;
};

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinMutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~SpinLockGuard() { mutex_->Unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinMutex* mutex_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_SPINMUTEX_H_
