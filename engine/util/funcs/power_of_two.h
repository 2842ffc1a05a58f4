#ifndef CORVANE_ENGINE_UTIL_FUNCS_POWER_OF_TWO_H_
#define CORVANE_ENGINE_UTIL_FUNCS_POWER_OF_TWO_H_

#include <cstdint>

namespace corvane {
namespace util {

// True for 1, 2, 4, ...; false for 0 and negative values.
constexpr bool IsPowerOf2(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_FUNCS_POWER_OF_TWO_H_
