/*
 * Appends printf-style text to a string, trying a stack buffer first and formatting again into an
 * exactly sized heap buffer when the text is longer. The variadic functions wrap their arguments
 * and pass them on to StringAppendV.
 */
#include "engine/util/stringprintf.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

void StringAppendV(std::string* dst, const char* format, va_list args) {
  char stack_buffer[1024];
  va_list copy;
  // vsnprintf uses up the list it is given, so each pass gets a copy and `args` stays usable for
  // the second.
  va_copy(copy, args);
  int n = vsnprintf(stack_buffer, sizeof(stack_buffer), format, copy);
  va_end(copy);
  if (n < 0) return;  // Formatting error: leave the text as it was.
  // n excludes the terminator: 1023 characters fit, 1024 take the heap path.
  if (n < static_cast<int>(sizeof(stack_buffer))) {
    dst->append(stack_buffer, n);
    return;
  }
  size_t size = static_cast<size_t>(n) + 1;
  char* heap_buffer = static_cast<char*>(malloc(size));
  if (heap_buffer == nullptr) return;
  va_copy(copy, args);
  int m = vsnprintf(heap_buffer, size, format, copy);
  va_end(copy);
  if (m >= 0 && static_cast<size_t>(m) < size) dst->append(heap_buffer, m);
  free(heap_buffer);
}

std::string StringPrintf(const char* format, ...) {
  std::string result;
  va_list args;
  va_start(args, format);
  StringAppendV(&result, format, args);
  va_end(args);
  return result;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(dst, format, args);
  va_end(args);
}

}  // namespace corvane
