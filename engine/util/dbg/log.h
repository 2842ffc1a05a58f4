/*
 * Filters and writes the engine's log records by category. SLOG tests the category's bits first;
 * only when they pass does it format the text and hand it to WriteLog, which picks the severity
 * and streams the text into a LogMessage.
 */
#ifndef CORVANE_ENGINE_UTIL_DBG_LOG_H_
#define CORVANE_ENGINE_UTIL_DBG_LOG_H_

#include <cstdint>
#include <string>

#include "engine/util/stringprintf.h"
#include "orel/base/logging.h"

namespace corvane {

// Every log site names one category. Only errors and warnings are enabled.
enum LogCategory : uint32_t {
  // Bits 0 and 1 are the ones LogCategoryEnabled tests, so a new category that should stay silent
  // must use neither.
  kLogError = 0x1,
  kLogWarning = 0x2,
  kLogInfo = 0x4,
  kLogRendering = 0x8,
  kLogShaderSetup = 0x20,
  kLogGLResources = 0x40,
  kLogFrameState = 0x80,
  kLogTasks = 0x200,
  kLogHost = 0x800,
  kLogInput = 0x1000,
  kLogAnimation = 0x4000,
  kLogCamera = 0x8000,
  kLogManipulation = 0x20000,
  kLogStorage = 0x40000,
  kLogDocumentApply = 0x80000,
};

// For example 0x8 & 0x3 is 0, so kLogRendering is off.
inline constexpr bool LogCategoryEnabled(uint32_t category) { return (category & 0x3) != 0; }

// The error bit is tested first, so a category with both low bits set counts as an error.
inline constexpr orel::base::LogSeverity SeverityOfCategory(uint32_t category) {
  return (category & 0x1) ? orel::base::kError
                          : (category & 0x2) ? orel::base::kWarning : orel::base::kInfo;
}

namespace internal {
inline void WriteLog(const char* file, int line, uint32_t category, const std::string& text) {
  // The text is already formatted and is streamed as it is, so a percent sign in it is not read as
  // a format again.
  orel::base::LogMessage(file, line, SeverityOfCategory(category)).GetStream() << text;
}
}  // namespace internal

}  // namespace corvane

// SLOG(category, format, ...): a disabled site costs one mask test; its arguments are
// not evaluated.
#define SLOG(category, ...)                                                   \
  do {                                                                        \
    if (::corvane::LogCategoryEnabled(category)) {                            \
      ::corvane::internal::WriteLog(__FILE__, __LINE__, (category),           \
                                    ::corvane::StringPrintf(__VA_ARGS__));    \
    }                                                                         \
  } while (0)

#endif  // CORVANE_ENGINE_UTIL_DBG_LOG_H_
