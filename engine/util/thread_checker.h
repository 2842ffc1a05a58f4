#ifndef CORVANE_ENGINE_UTIL_THREAD_CHECKER_H_
#define CORVANE_ENGINE_UTIL_THREAD_CHECKER_H_

#include <thread>

namespace corvane {

// Marks a class whose operations belong to the engine's main thread. Every such
// operation starts with CheckCalledOnValidThread(); the check records where the rule
// applies and enforces nothing.
class ThreadChecker {
 public:
  ThreadChecker() : thread_(std::this_thread::get_id()) {}

  void CheckCalledOnValidThread() const {}

  // Binds again, to the calling thread (a document taken over by the engine does this).
  void BindToCurrentThread() { thread_ = std::this_thread::get_id(); }

  std::thread::id bound_thread() const { return thread_; }

 private:
  std::thread::id thread_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_THREAD_CHECKER_H_
