#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/util/dbg/errors.h"
#include "engine/util/stringprintf.h"
#include "orel/base/logging.h"

namespace corvane {

namespace {

// Runtime errors are reported from this file at this fixed line.
constexpr int kRuntimeErrorLine = 13;

std::mutex& FatalHookMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::function<void()>& FatalHook() {
  static auto* hook = new std::function<void()>;
  return *hook;
}

}  // namespace

std::string FormatErrorLocation(const std::string& message, const char* function,
                                const char* file, int line) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return StringPrintf("%s in %s at %s:%i", message.c_str(), function, base, line);
}

void SetFatalHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(FatalHookMutex());
  FatalHook() = std::move(hook);
}

void RunFatalHookAndExit() {
  // Copy under the lock, call the copy: the main thread may clear the hook meanwhile.
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(FatalHookMutex());
    hook = FatalHook();
  }
  if (hook) hook();
  exit(1);
}

void RuntimeError(const std::string& message) {
  {
    orel::base::LogMessage record(__FILE__, kRuntimeErrorLine, orel::base::kError);
    record.GetStream() << message;
  }
  RunFatalHookAndExit();
}

namespace internal {
void ExpectFailed(const char* expression, const char* function, const char* file, int line) {
  RuntimeError(
      FormatErrorLocation(StringPrintf("expected %s", expression), function, file, line));
}
}  // namespace internal

}  // namespace corvane
