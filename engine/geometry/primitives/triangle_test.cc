/*
 * Exercises segment crossing, point-in-triangle, triangle overlap and bounding rects with named
 * tables of cases. UnitCases feeds two tests: one at unit scale and one with the coordinates
 * multiplied by large and tiny powers of two, so both must reach the same decisions. Output points
 * start at (-7, -7), a value no case yields, which shows whether a call without a crossing wrote
 * to them.
 */
#include "engine/geometry/primitives/triangle.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace geometry {
namespace {

// The name appears in failure messages and also selects the case that the rescaling test skips, so
// renaming that case means changing the test too.
struct SegmentCase {
  std::string name;
  Segment a, b;
  bool crosses;
  glm::vec2 point;  // When crosses.
};

Segment Seg(float x0, float y0, float x1, float y1) {
  return Segment(glm::vec2(x0, y0), glm::vec2(x1, y1));
}

// The two "would cross" rows have lines that meet outside one segment: at (1.5, 1.5), past a's end
// at (1, 1), and at (2, 2), past b's end at (1, 3). A single point lying on a longer segment gives
// no crossing, because its zero direction makes the denominator zero. The nearly parallel row has
// denominator -8e-3 and t = 0.5, hence (2, 5e-4).
std::vector<SegmentCase> UnitCases() {
  return {
      {"cross", Seg(0, 0, 2, 2), Seg(0, 2, 2, 0), true, {1, 1}},
      {"apart", Seg(0, 0, 1, 0), Seg(0, 1, 1, 1), false, {}},
      {"would cross beyond a's end", Seg(0, 0, 1, 1), Seg(3, 0, 0, 3), false, {}},
      {"would cross beyond b's end", Seg(0, 0, 4, 4), Seg(0, 4, 1, 3), false, {}},
      {"touch at end points", Seg(0, 0, 1, 1), Seg(1, 1, 2, 0), true, {1, 1}},
      {"end on the other's interior", Seg(0, 0, 2, 0), Seg(1, 0, 1, 1), true, {1, 0}},
      {"parallel", Seg(0, 0, 1, 1), Seg(0, 1, 1, 2), false, {}},
      {"collinear overlap", Seg(0, 0, 2, 0), Seg(1, 0, 3, 0), false, {}},
      {"same single point", Seg(1, 2, 1, 2), Seg(1, 2, 1, 2), true, {1, 2}},
      {"single point on a segment", Seg(1, 0, 1, 0), Seg(0, 0, 2, 0), false, {}},
      {"nearly parallel, crossing", Seg(0, 0, 4, 1e-3f), Seg(0, 1e-3f, 4, 0), true, {2, 5e-4f}},
  };
}

TEST(SegmentIntersectionTest, UnitScaleTable) {
  for (const SegmentCase& c : UnitCases()) {
    glm::vec2 out(-7, -7);
    EXPECT_EQ(SegmentIntersection(c.a, c.b, &out), c.crosses) << c.name;
    if (c.crosses) {
      EXPECT_NEAR(out.x, c.point.x, 1e-6f) << c.name;
      EXPECT_NEAR(out.y, c.point.y, 1e-6f) << c.name;
    } else {
      EXPECT_EQ(out, glm::vec2(-7, -7)) << c.name << ": untouched on false";
    }
  }
}

// The same configurations scaled to where products overflow or underflow single
// precision give the same decisions and the scaled points. The axis-aligned cases have
// coordinate ranges of exactly zero, which must not keep tiny segments from rescaling.
TEST(SegmentIntersectionTest, RescaledCopiesGiveTheSameAnswers) {
  // A product of two coordinates near 2^100 is about 2^200, beyond float's 2^128, and near 2^-100
  // it is about 2^-200, which rounds to zero.
  for (int exponent : {100, -100, 120, -120}) {
    const float s = std::ldexp(1.0f, exponent);
    // A normal power of two changes only the exponent when multiplied in, so normal scaled
    // coordinates carry no rounding of their own.
    ASSERT_TRUE(std::isnormal(s));
    for (const SegmentCase& c : UnitCases()) {
      // At 2^-120 the 1e-3 coordinate becomes about 2^-130, below the smallest normal float
      // 2^-126, and loses bits before the call.
      if (c.name == "nearly parallel, crossing" && exponent < 0) continue;  // Subnormal.
      const Segment a(c.a.from * s, c.a.to * s), b(c.b.from * s, c.b.to * s);
      glm::vec2 out(-7, -7);
      const std::string name = c.name + " at 2^" + std::to_string(exponent);
      EXPECT_EQ(SegmentIntersection(a, b, &out), c.crosses) << name;
      if (c.crosses) {
        // Dividing by s returns to unit scale, so one tolerance serves all four exponents.
        EXPECT_NEAR(out.x / s, c.point.x, 1e-5f) << name;
        EXPECT_NEAR(out.y / s, c.point.y, 1e-5f) << name;
      }
    }
  }
}

TEST(SegmentIntersectionTest, NaNGivesNoCrossing) {
  glm::vec2 out(-7, -7);
  // The NaN reaches the denominator, which is then not equal to zero, so it is the range tests on
  // t and u that must reject it.
  EXPECT_FALSE(SegmentIntersection(Seg(0, 0, NAN, 1), Seg(0, 1, 1, 0), &out));
  EXPECT_EQ(out, glm::vec2(-7, -7));
}

// Both windings are covered because the test asks only whether the three cross products disagree
// in sign. For (3, 3) the first edge gives 12 and the second -8, so it is outside. On the
// degenerate triangle, (5, 0) gives three zeros, no signs disagree, and it counts as inside.
TEST(PointInTriangleTest, Table) {
  const Triangle ccw(glm::vec2(0, 0), glm::vec2(4, 0), glm::vec2(0, 4));
  const Triangle cw(glm::vec2(0, 0), glm::vec2(0, 4), glm::vec2(4, 0));
  const Triangle line(glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(2, 0));
  struct Case {
    const char* name;
    Triangle t;
    glm::vec2 p;
    bool inside;
  } cases[] = {
      {"inside", ccw, {1, 1}, true},
      {"inside, clockwise corners", cw, {1, 1}, true},
      {"outside", ccw, {3, 3}, false},
      {"outside, clockwise corners", cw, {-1, 1}, false},
      {"on an edge", ccw, {2, 0}, true},
      {"on the hypotenuse", ccw, {2, 2}, true},
      {"a corner", ccw, {4, 0}, true},
      // Cross product 4 * -2e-7 = -8e-7: inside the dead band, so on the edge.
      {"within the dead band below an edge", ccw, {2, -2e-7f}, true},
      // 4 * -1e-6 = -4e-6: beyond it.
      {"just beyond the dead band", ccw, {2, -1e-6f}, false},
      {"degenerate triangle, on its line beyond the corners", line, {5, 0}, true},
      {"degenerate triangle, off its line", line, {1, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInTriangle(c.t, c.p), c.inside) << c.name;
}

// Each pair is tried in both orders, since containment is found by a different point test
// depending on which triangle comes first. "Apart beyond the hypotenuse" has overlapping bounding
// rects, so comparing those alone would not do. In "share part of an edge" the collinear edges
// report no crossing, and the slanted edges ending on the base's edge give the answer.
TEST(TrianglesIntersectTest, Table) {
  const Triangle base(glm::vec2(0, 0), glm::vec2(4, 0), glm::vec2(0, 4));
  struct Case {
    const char* name;
    Triangle other;
    bool meet;
  } cases[] = {
      {"crossing edges", Triangle({2, -1}, {3, 3}, {5, -1}), true},
      {"apart", Triangle({5, 5}, {6, 5}, {5, 6}), false},
      {"apart beyond the hypotenuse", Triangle({3, 3}, {5, 3}, {3, 5}), false},
      {"share one corner only", Triangle({4, 0}, {6, 0}, {5, 2}), true},
      {"edge ends on the other's edge", Triangle({2, 0}, {3, -2}, {1, -2}), true},
      // Collinear shared part of an edge, on opposite sides of the line.
      {"share part of an edge", Triangle({1, 0}, {3, 0}, {2, -2}), true},
      {"wholly inside", Triangle({0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}), true},
      {"wholly containing", Triangle({-10, -10}, {20, -10}, {-10, 20}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrianglesIntersect(base, c.other), c.meet) << c.name;
    EXPECT_EQ(TrianglesIntersect(c.other, base), c.meet) << c.name << " (swapped)";
  }
}

TEST(BoundingRectTest, SpansAllCorners) {
  // Corners 0 and 1 span -1 to 3 by 1 to 2; corner 2 then raises the top to 5.
  const rect r = BoundingRect(Triangle({3, 1}, {-1, 2}, {0, 5}));
  EXPECT_EQ(r, rect(-1, 1, 3, 5));
}

}  // namespace
}  // namespace geometry
}  // namespace corvane
