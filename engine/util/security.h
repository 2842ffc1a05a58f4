#ifndef CORVANE_ENGINE_UTIL_SECURITY_H_
#define CORVANE_ENGINE_UTIL_SECURITY_H_

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/util/stringprintf.h"

namespace corvane {
namespace util {

// The four range forms and their warning texts.
enum class RangeForm {
  kClosed,          // "%s not in [%s, %s]"
  kOpen,            // "%s not in (%s, %s)"
  kUpperExclusive,  // "%s not in [%s, %s)"
  kLowerExclusive,  // "%s not in (%s, %s]"
};

// Logs the out-of-range warning of `form` with the three texts already formatted,
// then returns false. For checks whose numbers print in a form of their own.
bool ReportOutOfRange(RangeForm form, const std::string& value, const std::string& low,
                      const std::string& high);

namespace internal {

// Signed integers print "%d", unsigned ones "%u", floating-point numbers "%.2f".
template <typename T>
std::string FormatRangeNumber(T n) {
  static_assert(std::is_arithmetic<T>::value, "range checks take numbers");
  if constexpr (std::is_floating_point<T>::value) {
    return StringPrintf("%.2f", static_cast<double>(n));
  } else if constexpr (std::is_signed<T>::value) {
    if constexpr (sizeof(T) <= sizeof(int)) {
      return StringPrintf("%d", static_cast<int>(n));
    } else {
      return StringPrintf("%lld", static_cast<long long>(n));
    }
  } else {
    if constexpr (sizeof(T) <= sizeof(unsigned)) {
      return StringPrintf("%u", static_cast<unsigned>(n));
    } else {
      return StringPrintf("%llu", static_cast<unsigned long long>(n));
    }
  }
}

// The value's type decides how the comparison is made: the bounds are converted to
// it. An integer value prints its bounds in its own format too (so an unsigned check
// against the literals 0 and 10 prints "%u" three times); a floating-point value
// prints each bound by the bound's own type ("%d" for an int bound). A NaN value fails
// every form.
template <typename T, typename L, typename H>
bool CheckRange(RangeForm form, T value, L low, H high) {
  static_assert(std::is_arithmetic<T>::value && std::is_arithmetic<L>::value &&
                    std::is_arithmetic<H>::value,
                "range checks take numbers");
  const T lo = static_cast<T>(low);
  const T hi = static_cast<T>(high);
  bool ok = false;
  switch (form) {
    case RangeForm::kClosed:
      ok = lo <= value && value <= hi;
      break;
    case RangeForm::kOpen:
      ok = lo < value && value < hi;
      break;
    case RangeForm::kUpperExclusive:
      ok = lo <= value && value < hi;
      break;
    case RangeForm::kLowerExclusive:
      ok = lo < value && value <= hi;
      break;
  }
  if (ok) return true;
  if constexpr (std::is_integral<T>::value) {
    return ReportOutOfRange(form, FormatRangeNumber(value), FormatRangeNumber(lo),
                            FormatRangeNumber(hi));
  } else {
    return ReportOutOfRange(form, FormatRangeNumber(value), FormatRangeNumber(low),
                            FormatRangeNumber(high));
  }
}

}  // namespace internal

// low <= value <= high, else the warning "%s not in [%s, %s]" and false.
template <typename T, typename L, typename H>
bool InRange(T value, L low, H high) {
  return internal::CheckRange(RangeForm::kClosed, value, low, high);
}

// low < value < high, else the warning "%s not in (%s, %s)" and false.
template <typename T, typename L, typename H>
bool InOpenRange(T value, L low, H high) {
  return internal::CheckRange(RangeForm::kOpen, value, low, high);
}

// low <= value < high, else the warning "%s not in [%s, %s)" and false.
template <typename T, typename L, typename H>
bool BoundsCheckUpperExclusive(T value, L low, H high) {
  return internal::CheckRange(RangeForm::kUpperExclusive, value, low, high);
}

// low < value <= high, else the warning "%s not in (%s, %s]" and false.
template <typename T, typename L, typename H>
bool BoundsCheckLowerExclusive(T value, L low, H high) {
  return internal::CheckRange(RangeForm::kLowerExclusive, value, low, high);
}

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_SECURITY_H_
