/*
 * Checks the wrapping and ordering of arc angles, first on a table of worked cases, then on a
 * sweep of opposite angles over several turns each way.
 */
#include "engine/geometry/primitives/angle.h"

#include <cmath>

#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr float kPi = 3.14159265f;

TEST(NormalizeAngleRangeTest, Table) {
  struct Case {
    float a, b;
    bool reverse;
    float expected_a, expected_b;
  } cases[] = {
      {-kPi / 2, kPi / 2, false, 3 * kPi / 2, 5 * kPi / 2},
      {-kPi / 2, kPi / 2, true, 3 * kPi / 2, kPi / 2},
      {kPi / 4, kPi, false, kPi / 4, kPi},
      {kPi / 4, kPi, true, kPi / 4 + 2 * kPi, kPi},
      {5 * kPi, -7 * kPi / 2, false, kPi, 5 * kPi / 2},  // Whole turns dropped both ways.
      {-9 * kPi / 2, 0, true, 3 * kPi / 2, 0},
      {1, 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    float a = c.a, b = c.b;
    NormalizeAngleRange(a, b, c.reverse);
    // Expected values are rounded float multiples of kPi, so exact equality would be too strict.
    EXPECT_NEAR(a, c.expected_a, 2e-6) << c.a << " " << c.b << " " << c.reverse;
    EXPECT_NEAR(b, c.expected_b, 2e-6) << c.a << " " << c.b << " " << c.reverse;
  }
}

TEST(NormalizeAngleRangeTest, ResultsStartInsideOneTurn) {
  for (float x = -40.0f; x <= 40.0f; x += 0.37f) {
    // Opposite angles exercise both orders: x = -1 wraps a to about 5.28 and b to 1, which is then
    // raised to about 7.28.
    float a = x, b = -x;
    NormalizeAngleRange(a, b, false);
    EXPECT_GE(a, 0) << x;
    EXPECT_LT(a, 2 * kPi) << x;
    EXPECT_GE(b, a) << x;
    EXPECT_LE(b - a, 2 * kPi) << x;
  }
}

}  // namespace
}  // namespace corvane
