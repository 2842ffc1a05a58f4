/*
 * Tests the point count on its own, then the positions that BuildArc produces from it. The count
 * table covers rounding, both sweep directions, several turns, non-finite angles and the cap; the
 * arc tests check radius, direction and end points within a small tolerance.
 */
#include "engine/geometry/algorithms/arc.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The huge sweep stays finite in float (20 * 2e30 = 4e31), so it reaches the cap, while infinite
// and NaN angles fall back to 2.
TEST(ArcPointCountTest, FollowsTheRoundedShareOfATurn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float start, end;
    uint32_t per_turn;
    uint32_t expected;
  } cases[] = {
      {"quarter turn at 40", 0, kPi / 2, 40, 10},
      {"quarter turn backwards", kPi / 2, 0, 40, 10},
      {"full turn at 20", 0, -kTwoPi, 20, 20},
      {"half turn at 20", kPi, 0, 20, 10},
      {"zero span", 1, 1, 40, 2},
      {"tiny span never below 2", 0, 0.01f, 20, 2},
      // 20 * 0.55 / 2pi = 1.75 -> 2; 20 * 0.8 / 2pi = 2.546 -> 3: half away from zero.
      {"rounds 2.546 up", 0, 0.8f, 20, 3},
      {"rounds 2.5 half away from zero", 0, 0.7853982f, 20, 3},
      {"zero points per turn", 0, kTwoPi, 0, 2},
      {"NaN sweep", 0, nan, 40, 2},
      {"NaN start", nan, 1, 40, 2},
      {"two turns keep every point", 0, 2 * kTwoPi, 20, 40},
      {"three turns backwards", 3 * kTwoPi, 0, 20, 60},
      {"infinite sweep", 0, inf, 40, 2},
      {"infinite start", -inf, 0, 40, 2},
      {"huge sweep is capped", -1e30f, 1e30f, 20, kMaxArcPoints},
      {"huge resolution is capped", 0, kTwoPi, 4294967295u, kMaxArcPoints},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArcPointCount(c.start, c.end, c.per_turn), c.expected) << c.name;
  }
}

TEST(BuildArcTest, QuarterTurnRunsFromStartToEndOnTheCircle) {
  // An off-origin centre with unequal coordinates exposes a swapped or forgotten offset.
  const glm::vec2 centre(3, -2);
  const float r = 5;
  const auto arc = BuildArc(r, 0, kPi / 2, centre, 40);
  ASSERT_EQ(arc.size(), 10u);
  EXPECT_NEAR(arc.front().position.x, 8, 1e-5);
  EXPECT_NEAR(arc.front().position.y, -2, 1e-5);
  // Ten points make nine steps of 10 degrees, so the last one lands on the end angle.
  EXPECT_NEAR(arc.back().position.x, 3, 1e-5);
  EXPECT_NEAR(arc.back().position.y, 3, 1e-5);
  // Below the first angle, 0, so the strict increase also holds for the first point.
  float last_angle = -1;
  for (const vertex& v : arc) {
    const glm::vec2 d = v.position - centre;
    EXPECT_NEAR(glm::length(d), r, 1e-5);
    const float angle = std::atan2(d.y, d.x);
    EXPECT_GT(angle, last_angle);  // counter-clockwise, since end > start
    last_angle = angle;
    // Comparing whole objects byte by byte reveals a write to any field besides the position.
    vertex only_position;
    only_position.position = v.position;
    EXPECT_EQ(std::memcmp(&v, &only_position, sizeof(vertex)), 0) << "only the position is set";
  }
}

TEST(BuildArcTest, ZeroSpanGivesTwoEqualPointsAndFullTurnRepeatsTheFirst) {
  const auto zero = BuildArc(2, 1, 1, glm::vec2(0, 0), 40);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].position, zero[1].position);

  // Both ends are included, so the 20 points span 19 steps and the last coincides with the first.
  const auto circle = BuildArc(2, 0, -kTwoPi, glm::vec2(1, 1), 20);
  ASSERT_EQ(circle.size(), 20u);
  EXPECT_NEAR(circle.front().position.x, circle.back().position.x, 1e-5);
  EXPECT_NEAR(circle.front().position.y, circle.back().position.y, 1e-5);
  // Clockwise: the second point lies below the first.
  EXPECT_LT(circle[1].position.y, circle[0].position.y);
}

// Only the size is checked: the NaN step makes both positions NaN, even at index 0.
TEST(BuildArcTest, NanAngleGivesTwoPoints) {
  EXPECT_EQ(BuildArc(1, 0, std::numeric_limits<float>::quiet_NaN(), glm::vec2(0, 0), 20).size(),
            2u);
}

}  // namespace
}  // namespace corvane
