#include "engine/util/random.h"

#include <random>

namespace corvane {

namespace {
std::mt19937_64& Engine() {
  // Never destroyed: callers may draw during static destruction.
  static std::mt19937_64* engine = new std::mt19937_64(std::mt19937_64::default_seed);
  return *engine;
}
}  // namespace

void SeedRandom(uint64_t seed) { Engine().seed(seed); }

uint64_t RandomUint64() { return Engine()(); }

double RandomDouble(double a, double b) { return util::ScaleRandomBits(RandomUint64(), a, b); }

namespace util {
double ScaleRandomBits(uint64_t bits, double a, double b) {
  // 2^-64.
  const double u = static_cast<double>(bits) * 0x1p-64;
  return a + (b - a) * u;
}
}  // namespace util

}  // namespace corvane
