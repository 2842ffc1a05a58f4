/*
 * Turns each finished LogMessage into one record for the process writer. The message gathers text
 * in its own stream; its destructor writes that under a shared mutex and, for kFatal, goes on to
 * the stack record and the break handler. The writer and the handler are singletons that come into
 * being with the static deleter registry. NullLogger writes no text of its own but shares the
 * fatal path.
 */
#include "orel/base/logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "orel/base/staticdeleter.h"

namespace orel {
namespace base {

namespace {

std::atomic<port::LogEntryWriter*> g_writer{nullptr};
std::atomic<std::function<void()>*> g_break_handler{nullptr};

// A stream with no buffer, in the failed state: all output to it is discarded.
std::ostream& DiscardingStream() {
  // Never deleted, so code that logs during process exit still has a stream.
  static std::ostream* stream = [] {
    auto* s = new std::ostream(nullptr);
    s->setstate(std::ios_base::badbit);
    return s;
  }();
  return *stream;
}

// Callers hold LogMutex, which keeps records from different threads apart.
void WriteRecord(LogSeverity severity, const std::string& text) {
  port::LogEntryWriter* writer = GetLogEntryWriter();
  if (writer) {
    writer->Write(severity, text);
  } else {
    // The writer is gone (process exit): standard error still gets the record.
    fprintf(stderr, "%s %s\n", GetSeverityName(severity), text.c_str());
    fflush(stderr);
  }
}

}  // namespace

const char* GetSeverityName(LogSeverity severity) {
  switch (severity) {
    case kInfo: return "INFO";
    case kWarning: return "WARNING";
    case kError: return "ERROR";
    case kFatal: return "FATAL";
    case kDFatal: return "DFATAL";
    default: return "<Unknown severity>";
  }
}

int GetConsoleLevel(LogSeverity severity) {
  switch (severity) {
    case kInfo: return 1;
    case kWarning: return 2;
    // kError, kFatal, kDFatal and unknown values such as -1 all map to 3.
    default: return 3;
  }
}

namespace internal {

std::mutex& LogMutex() {
  // Never destroyed: records may be written while the process exits.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// May run with LogMutex held, when the first record creates the registry. Nothing here may write a
// record, because that mutex is not recursive.
void InitLoggingSingletons(StaticDeleterDeleter* registry) {
  auto* writer = new port::TolmLogEntryWriter;
  port::LogEntryWriter* expected_writer = nullptr;
  // Succeeds only while the slot is null, so a writer already in use is kept and the new one
  // deleted.
  if (g_writer.compare_exchange_strong(expected_writer, writer)) {
    registry->AddStaticDeleter<port::LogEntryWriter>("port::LogEntryWriter*", writer,
                                                     &g_writer);
  } else {
    delete writer;
  }
  auto* handler = new std::function<void()>;
  std::function<void()>* expected_handler = nullptr;
  if (g_break_handler.compare_exchange_strong(expected_handler, handler)) {
    registry->AddStaticDeleter<std::function<void()>>("std::function<void()>*", handler,
                                                      &g_break_handler);
  } else {
    delete handler;
  }
  // Must come after the handler slot is filled: SetBreakHandler finds it through GetBreakHandler,
  // which on a null slot would ask for the registry still being made.
  SetBreakHandler(DefaultBreakHandler);
}

}  // namespace internal

port::LogEntryWriter* GetLogEntryWriter() {
  port::LogEntryWriter* writer = g_writer.load();
  if (writer) return writer;
  StaticDeleterDeleter::GetInstance();  // Making the registry makes the writer.
  // Loads again to pick up what the registry's creation stored.
  return g_writer.load();
}

std::function<void()>* GetBreakHandler() {
  std::function<void()>* handler = g_break_handler.load();
  if (handler) return handler;
  StaticDeleterDeleter::GetInstance();
  return g_break_handler.load();
}

void SetBreakHandler(void (*handler)()) {
  // Assignment goes through this pointer, so the registered function object stays and only its
  // target changes.
  std::function<void()>* slot = GetBreakHandler();
  if (!slot) return;
  if (handler) {
    *slot = handler;
  } else {
    *slot = nullptr;
  }
}

void DefaultBreakHandler() { abort(); }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity) {
  stream_ << "[" << file << ":" << line << "] ";
}

LogMessage::~LogMessage() {
  {
    std::lock_guard<std::mutex> lock(internal::LogMutex());
    WriteRecord(severity_, stream_.str());
  }
  // Runs after the lock above is released, since the fatal path locks the same mutex.
  HandleFatalSeverity(severity_);
}

NullLogger::NullLogger(LogSeverity severity) { HandleFatalSeverity(severity); }

std::ostream& NullLogger::GetStream() { return DiscardingStream(); }

void HandleFatalSeverity(LogSeverity severity) {
  // kDFatal returns here too, so it does not reach the break handler.
  if (severity != kFatal) return;
  {
    std::lock_guard<std::mutex> lock(internal::LogMutex());
    // This platform captures no stack frames, so the dump is empty.
    const std::string stack;
    WriteRecord(kFatal, "Dumping stack:\n" + stack + "\n");
  }
  // Called with the mutex released, so a handler can write records itself.
  std::function<void()>* handler = GetBreakHandler();
  if (handler && *handler) (*handler)();
}

std::string BuildCheckMessage(const char* check_name, const char* expression) {
  std::string message(check_name);
  message += " failed: expression='";
  message += expression;
  message += "' ";
  return message;
}

}  // namespace base
}  // namespace orel
