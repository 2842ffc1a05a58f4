/*
 * Checks the tangent and intersection helpers against small figures that can be worked out by
 * hand, and the tangents of unequal circles by their geometric properties. V and S build the
 * inputs, and ExpectNear compares points with a tolerance. Refusals are checked by filling the
 * output beforehand and looking for changes.
 */
#include "engine/util/funcs/geo_utils.h"

#include <cmath>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

// Passed to CommonTangents as an angle in radians: how close to 0 or pi the tangent angle may come
// before the circles count as touching from inside.
constexpr float kEps = 1e-6f;

vertex V(float x, float y) {
  vertex v;
  v.position = glm::vec2(x, y);
  return v;
}

VertexSegment S(float x0, float y0, float x1, float y1) { return VertexSegment{V(x0, y0), V(x1, y1)}; }

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
}

// Equal radii make the tangent angle pi/2, so the points sit one radius above and below each
// centre.
TEST(CommonTangentsTest, EqualCirclesGivePerpendicularOffsets) {
  TangentPair t;
  ASSERT_TRUE(CommonTangents({0, 0}, 2, {10, 0}, 2, &t, kEps));
  ExpectNear(t.left.start.position, {0, 2}, "left.start");
  ExpectNear(t.left.end.position, {10, 2}, "left.end");
  ExpectNear(t.right.start.position, {0, -2}, "right.start");
  ExpectNear(t.right.end.position, {10, -2}, "right.end");
}

// With different radii each tangent point lies on its circle and the tangent segment
// is perpendicular to both radii.
TEST(CommonTangentsTest, DifferentRadiiTouchBothCircles) {
  const glm::vec2 a(1, 2), b(7, -3);
  const float ra = 1.5f, rb = 3.0f;
  TangentPair t;
  ASSERT_TRUE(CommonTangents(a, ra, b, rb, &t, kEps));
  for (const VertexSegment& s : {t.left, t.right}) {
    const glm::vec2 dir = s.end.position - s.start.position;
    EXPECT_NEAR(glm::length(s.start.position - a), ra, 1e-4);
    EXPECT_NEAR(glm::length(s.end.position - b), rb, 1e-4);
    // A tangent meets the radius at a right angle, so the dot product is 0. Its tolerance is wider
    // than the one for lengths because the product scales the rounding error by both lengths.
    EXPECT_NEAR(glm::dot(dir, s.start.position - a), 0, 1e-3);
    EXPECT_NEAR(glm::dot(dir, s.end.position - b), 0, 1e-3);
  }
  // Left is counter-clockwise of the direction a -> b.
  const glm::vec2 ab = b - a;
  const glm::vec2 to_left = t.left.start.position - a;
  // The z component of the cross product is positive when the second vector is counter-clockwise
  // of the first.
  EXPECT_GT(ab.x * to_left.y - ab.y * to_left.x, 0);
}

// The cases reach different checks: distance 0, then a radius difference of 4 against distance 1
// in both orders. When touching from inside, the difference equals the distance, so only the `eps`
// test on the angle refuses it.
TEST(CommonTangentsTest, RefusesWhereNoOuterTangentsExistAndLeavesOutputAlone) {
  struct Case {
    const char* name;
    glm::vec2 a;
    float ra;
    glm::vec2 b;
    float rb;
  } cases[] = {
      {"coincident centres", {3, 3}, 1, {3, 3}, 1},
      {"second inside first", {0, 0}, 5, {1, 0}, 1},
      {"first inside second", {0, 0}, 1, {1, 0}, 5},
      {"touching from inside", {0, 0}, 1, {1, 0}, 2},
  };
  for (const auto& c : cases) {
    TangentPair t;
    // A marker that a partial write would destroy; right.end is left at its default to watch the
    // last field written.
    t.left.start = V(42, 43);
    EXPECT_FALSE(CommonTangents(c.a, c.ra, c.b, c.rb, &t, kEps)) << c.name;
    EXPECT_EQ(t.left.start.position, glm::vec2(42, 43)) << c.name;
    EXPECT_EQ(t.right.end.position, glm::vec2(0, 0)) << c.name;
  }
}

// These circles do have tangents, so the null output alone causes the fatal exit.
TEST(CommonTangentsDeathTest, NullOutputIsFatal) {
  EXPECT_FATAL(
      CommonTangents({0, 0}, 1, {1, 0}, 1, nullptr, kEps),
      ::corvane::testing::Literal("expected out in CommonTangents at geo_utils.cc:217"));
}

// In "would cross beyond the ends" the full lines meet at (1.5, 1.5), past the end of both
// segments, so there is no hit.
TEST(FirstSegmentIntersectionTest, Cases) {
  struct Case {
    const char* name;
    VertexSegment a, b;
    bool crosses;
    glm::vec2 point;
  } cases[] = {
      {"crossing", S(0, 0, 2, 2), S(0, 2, 2, 0), true, {1, 1}},
      {"touching at an end", S(0, 0, 1, 0), S(1, 0, 1, 5), true, {1, 0}},
      {"disjoint", S(0, 0, 1, 0), S(0, 1, 1, 1), false, {0, 0}},
      {"would cross beyond the ends", S(0, 0, 1, 1), S(3, 0, 2, 1), false, {0, 0}},
      {"collinear end to end", S(0, 0, 1, 0), S(1, 0, 2, 0), true, {1, 0}},
  };
  for (const auto& c : cases) {
    glm::vec2 p(-7, -7);
    EXPECT_EQ(FirstSegmentIntersection(c.a, c.b, &p), c.crosses) << c.name;
    // The point is compared only for a hit, so the {0, 0} of the other rows is a filler.
    if (c.crosses) ExpectNear(p, c.point, c.name);
  }
  // Overlapping collinear segments give one of the ends of the overlap.
  glm::vec2 p;
  ASSERT_TRUE(FirstSegmentIntersection(S(0, 0, 4, 0), S(1, 0, 6, 0), &p));
  // The overlap runs from x = 1 to x = 4, and the test accepts either end so as not to depend on
  // the order in which Boost lists them.
  EXPECT_TRUE(p == glm::vec2(1, 0) || p == glm::vec2(4, 0)) << p.x << "," << p.y;
}

}  // namespace
}  // namespace corvane
