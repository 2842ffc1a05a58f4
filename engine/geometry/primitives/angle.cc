/*
 * Wraps each angle into one turn, then raises one end by a turn where needed so the sweep keeps
 * its direction.
 */
#include "engine/geometry/primitives/angle.h"

#include <cmath>

namespace corvane {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiFloat = 6.2831855f;

float NormalizeAngle(float angle) {
  double x = angle;
  // fmod keeps its dividend's sign, so negatives first gain whole turns: -pi/2 gains one and gives
  // 3pi/2.
  if (x < 0) x += std::floor(1 - x / kTwoPi) * kTwoPi;
  return static_cast<float>(std::fmod(x, kTwoPi));
}

}  // namespace

void NormalizeAngleRange(float& a, float& b, bool reverse) {
  a = NormalizeAngle(a);
  b = NormalizeAngle(b);
  if (!reverse && b < a) b += kTwoPiFloat;
  if (reverse && a < b) a += kTwoPiFloat;
}

}  // namespace corvane
