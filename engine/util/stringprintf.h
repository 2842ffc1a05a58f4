#ifndef CORVANE_ENGINE_UTIL_STRINGPRINTF_H_
#define CORVANE_ENGINE_UTIL_STRINGPRINTF_H_

#include <cstdarg>
#include <string>

namespace corvane {

// printf-style formatting. Output below 1024 characters needs no heap buffer.
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StringAppendF(std::string* dst, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string* dst, const char* format, va_list args);

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_STRINGPRINTF_H_
