#ifndef CORVANE_ENGINE_UTIL_DBG_ERRORS_H_
#define CORVANE_ENGINE_UTIL_DBG_ERRORS_H_

#include <functional>
#include <string>

#include "engine/util/stringprintf.h"

namespace corvane {

// "%s in %s at %s:%i" with the message, the function, the file's base name (what
// follows the last '/' or '\\') and the line.
std::string FormatErrorLocation(const std::string& message, const char* function,
                                const char* file, int line);

// Logs `message` at ERROR, runs the fatal hook and ends the process with status 1.
[[noreturn]] void RuntimeError(const std::string& message);

// Runs the fatal hook, when one is installed, then exits with status 1.
[[noreturn]] void RunFatalHookAndExit();

// The process-wide fatal hook. The host module installs one that tells the page
// "exit"; an empty function removes it. It may be read from any thread.
void SetFatalHook(std::function<void()> hook);

namespace internal {
[[noreturn]] void ExpectFailed(const char* expression, const char* function, const char* file,
                               int line);
}  // namespace internal

// A broken invariant of the engine's own is fatal. Never for outside input.
inline void Expect(bool condition, const char* expression, const char* function,
                   const char* file, int line) {
  if (!condition) internal::ExpectFailed(expression, function, file, line);
}

template <typename T>
inline void ExpectNotNull(const T* pointer, const char* expression, const char* function,
                          const char* file, int line) {
  Expect(pointer != nullptr, expression, function, file, line);
}

}  // namespace corvane

#define CV_EXPECT(condition) \
  ::corvane::Expect(static_cast<bool>(condition), #condition, __func__, __FILE__, __LINE__)
#define CV_EXPECT_NOT_NULL(pointer) \
  ::corvane::ExpectNotNull(pointer, #pointer, __func__, __FILE__, __LINE__)
// A runtime error with a formatted message, located at the call site.
#define CV_RUNTIME_ERROR(...)                                                        \
  ::corvane::RuntimeError(::corvane::FormatErrorLocation(                            \
      ::corvane::StringPrintf(__VA_ARGS__), __func__, __FILE__, __LINE__))

#endif  // CORVANE_ENGINE_UTIL_DBG_ERRORS_H_
