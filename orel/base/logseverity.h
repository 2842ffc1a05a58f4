#ifndef OREL_BASE_LOGSEVERITY_H_
#define OREL_BASE_LOGSEVERITY_H_

namespace orel {
namespace base {

using LogSeverity = int;
constexpr LogSeverity kInfo = 0;
constexpr LogSeverity kWarning = 1;
constexpr LogSeverity kError = 2;
constexpr LogSeverity kFatal = 3;
constexpr LogSeverity kDFatal = 4;

// "INFO", "WARNING", "ERROR", "FATAL", "DFATAL"; "<Unknown severity>" for others.
const char* GetSeverityName(LogSeverity severity);
// The page console level of a severity: 1 log, 2 warning, 3 error.
int GetConsoleLevel(LogSeverity severity);

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_LOGSEVERITY_H_
