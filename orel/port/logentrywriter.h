#ifndef OREL_PORT_LOGENTRYWRITER_H_
#define OREL_PORT_LOGENTRYWRITER_H_

#include <string>

#include "orel/base/logseverity.h"

namespace orel {
namespace port {

// The abstract sink of log records.
class LogEntryWriter {
 public:
  virtual ~LogEntryWriter() = default;
  virtual void Write(base::LogSeverity severity, const std::string& text) = 0;
};

// Where records go besides standard error: the page consoles of the plug-in
// instances. The host module installs one while it exists; tests install a capture.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void WriteToConsoles(base::LogSeverity severity, const std::string& text) = 0;
};

// Installs `sink` (null for none) and returns the one it replaces. Serialised with
// the writing of records.
ConsoleSink* SetConsoleSink(ConsoleSink* sink);

// The sink of the Tolm platform: the consoles (when a module exists), then standard
// error as the severity name, a blank, the text and a line break.
class TolmLogEntryWriter : public LogEntryWriter {
 public:
  void Write(base::LogSeverity severity, const std::string& text) override;
};

}  // namespace port
}  // namespace orel

#endif  // OREL_PORT_LOGENTRYWRITER_H_
