#ifndef OREL_BASE_LOGGING_H_
#define OREL_BASE_LOGGING_H_

#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

#include "orel/base/logseverity.h"
#include "orel/port/logentrywriter.h"

namespace orel {
namespace base {

class StaticDeleterDeleter;

// One log record: "[" file ":" line "] " then the message. Written when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  std::ostream& GetStream() { return stream_; }

 private:
  LogSeverity severity_;
  std::ostringstream stream_;
};

// A disabled record: everything written to its stream is discarded. A FATAL one still
// takes the fatal path at once.
class NullLogger {
 public:
  explicit NullLogger(LogSeverity severity);
  std::ostream& GetStream();
};

// Nothing unless `severity` is FATAL; then the "Dumping stack:" record and the break
// handler (which aborts by default).
void HandleFatalSeverity(LogSeverity severity);

// check_name + " failed: expression='" + expression + "' "
std::string BuildCheckMessage(const char* check_name, const char* expression);

// The process log entry writer; null only after it was destroyed at process exit.
port::LogEntryWriter* GetLogEntryWriter();

std::function<void()>* GetBreakHandler();
// Replaces the break handler's target; null leaves it empty.
void SetBreakHandler(void (*handler)());
void DefaultBreakHandler();

namespace internal {
// The mutex that serialises writing of records.
std::mutex& LogMutex();
// Creates the log entry writer and the break handler and registers them with the
// registry being made. Called once, by the registry's creation.
void InitLoggingSingletons(StaticDeleterDeleter* registry);

struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};
}  // namespace internal

}  // namespace base
}  // namespace orel

// The graphics base library's own check: a FATAL record, then the break handler.
#define OREL_CHECK(condition)                                                          \
  (condition) ? (void)0                                                                \
              : ::orel::base::internal::LogMessageVoidify() &                          \
                    ::orel::base::LogMessage(__FILE__, __LINE__, ::orel::base::kFatal) \
                            .GetStream()                                               \
                        << ::orel::base::BuildCheckMessage("CHECK", #condition)

// The graphics base library's ordinary log sites print nothing.
#define OREL_LOG(severity) ::orel::base::NullLogger(::orel::base::severity).GetStream()

#endif  // OREL_BASE_LOGGING_H_
