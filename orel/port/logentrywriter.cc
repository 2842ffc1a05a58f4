#include "orel/port/logentrywriter.h"

#include <cstdio>
#include <mutex>

#include "orel/base/logging.h"

namespace orel {
namespace port {

namespace {
// Guarded by the log mutex.
ConsoleSink* g_console_sink = nullptr;
}  // namespace

ConsoleSink* SetConsoleSink(ConsoleSink* sink) {
  std::lock_guard<std::mutex> lock(base::internal::LogMutex());
  ConsoleSink* previous = g_console_sink;
  g_console_sink = sink;
  return previous;
}

// Called with the log mutex held.
void TolmLogEntryWriter::Write(base::LogSeverity severity, const std::string& text) {
  if (g_console_sink) g_console_sink->WriteToConsoles(severity, text);
  fprintf(stderr, "%s %s\n", base::GetSeverityName(severity), text.c_str());
  fflush(stderr);
}

}  // namespace port
}  // namespace orel
