#ifndef OREL_BASE_LOGOBSERVER_H_
#define OREL_BASE_LOGOBSERVER_H_

#include <string>

#include "orel/base/logseverity.h"

namespace orel {
namespace base {

// Sees the composed texts of the library's own INFO, WARNING and ERROR records,
// which the null logger otherwise drops. Tests install one to pin those texts.
class LogObserver {
 public:
  virtual ~LogObserver() = default;
  virtual void OnLibraryLog(LogSeverity severity, const std::string& text) = 0;
};

// Installs `observer` (null for none) and returns the one it replaces.
LogObserver* SetLogObserver(LogObserver* observer);

// One record of the library's own log: the observer (if any) sees the text, then the
// null logger discards it (a FATAL severity still stops the program).
void WriteLibraryLog(LogSeverity severity, const std::string& text);

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_LOGOBSERVER_H_
