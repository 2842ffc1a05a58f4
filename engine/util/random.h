#ifndef CORVANE_ENGINE_UTIL_RANDOM_H_
#define CORVANE_ENGINE_UTIL_RANDOM_H_

#include <cstdint>

namespace corvane {

// The process-wide 64-bit Mersenne twister (main thread only). It starts with the
// standard default seed 5489; the engine facade reseeds it.
void SeedRandom(uint64_t seed);

// One raw 64-bit output, uniform over [0, 2^64 - 1].
uint64_t RandomUint64();

// a + (b - a) * u, with u one raw output times 2^-64: in [a, b], b only when the raw
// output rounds to 2^64.
double RandomDouble(double a, double b);

namespace util {
// The mapping RandomDouble applies to one raw output.
double ScaleRandomBits(uint64_t bits, double a, double b);
}  // namespace util

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_RANDOM_H_
