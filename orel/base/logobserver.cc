/*
 * Shows library log texts to an optional observer, then hands them to a NullLogger. One mutex
 * guards the observer pointer.
 */
#include "orel/base/logobserver.h"

#include <mutex>

#include "orel/base/logging.h"

namespace orel {
namespace base {
namespace {

std::mutex& ObserverMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

LogObserver* g_observer = nullptr;

}  // namespace

LogObserver* SetLogObserver(LogObserver* observer) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  LogObserver* previous = g_observer;
  g_observer = observer;
  return previous;
}

void WriteLibraryLog(LogSeverity severity, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(ObserverMutex());
    // Called with the mutex held, so an observer is no longer in use once SetLogObserver has
    // replaced it. OnLibraryLog must not call either function here, as the mutex is not recursive.
    if (g_observer) g_observer->OnLibraryLog(severity, text);
  }
  NullLogger(severity).GetStream() << text;
}

}  // namespace base
}  // namespace orel
