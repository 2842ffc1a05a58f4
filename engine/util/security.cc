/*
 * Turns a failed range check into one warning whose brackets show which ends belong to the range:
 * square for included, round for excluded.
 */
#include "engine/util/security.h"

#include "engine/util/dbg/log.h"

namespace corvane {
namespace util {

bool ReportOutOfRange(RangeForm form, const std::string& value, const std::string& low,
                      const std::string& high) {
  const char* v = value.c_str();
  const char* lo = low.c_str();
  const char* hi = high.c_str();
  switch (form) {
    case RangeForm::kClosed:
      SLOG(kLogWarning, "%s not in [%s, %s]", v, lo, hi);
      break;
    case RangeForm::kOpen:
      SLOG(kLogWarning, "%s not in (%s, %s)", v, lo, hi);
      break;
    case RangeForm::kUpperExclusive:
      SLOG(kLogWarning, "%s not in [%s, %s)", v, lo, hi);
      break;
    case RangeForm::kLowerExclusive:
      SLOG(kLogWarning, "%s not in (%s, %s]", v, lo, hi);
      break;
  }
  // The constant result lets a failing check log and return in one statement, as CheckRange does.
  return false;
}

}  // namespace util
}  // namespace corvane
