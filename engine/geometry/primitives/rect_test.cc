/*
 * Checks rect's construction, queries, set operations, margin fractions and mapping between rects,
 * mostly through tables of literal sides. Expected values are built with Sides, which keeps its
 * arguments as given, so inverted and NaN rects can be written down too. Comparisons are exact
 * where the arithmetic comes out exact, and go through ExpectRectNear where rotation or fractions
 * bring rounding. The rects and points are local to their test, so the tests can run in any order.
 */
#include "engine/geometry/primitives/rect.h"

#include <limits>
#include <ostream>

#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"

namespace corvane {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in corvane itself: inside
// the unnamed namespace below it would not be found, and failures would not show the four sides.
void PrintTo(const rect& r, std::ostream* os) {
  *os << "L" << r.Left() << " B" << r.Bottom() << " R" << r.Right() << " T" << r.Top();
}

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sides in reading order: left, bottom, right, top.
rect Sides(float l, float b, float r, float t) { return rect::FromSides(l, b, r, t); }

// Compares side by side instead of with ==, so a failure names the side that is off and rounding
// up to 1e-4 passes.
void ExpectRectNear(const rect& actual, const rect& expected) {
  EXPECT_NEAR(actual.Left(), expected.Left(), 1e-4) << "left";
  EXPECT_NEAR(actual.Bottom(), expected.Bottom(), 1e-4) << "bottom";
  EXPECT_NEAR(actual.Right(), expected.Right(), 1e-4) << "right";
  EXPECT_NEAR(actual.Top(), expected.Top(), 1e-4) << "top";
}

// The point gets w = 1 so that the matrix's translation applies to it; z and w are dropped from
// the result.
glm::vec2 Apply(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0, 1)); }

TEST(RectTest, ConstructorsNormalise) {
  rect r(glm::vec2(3, 7), glm::vec2(1, 2));
  EXPECT_EQ(r, Sides(1, 2, 3, 7));
  // The text gives centre and size, not sides: (1 + 3) / 2 = 2 and (2 + 7) / 2 = 4.5, with size 2
  // by 5.
  EXPECT_EQ(r.ToString(), "(cx:2.00, cy:4.50), (w:2.00, h:5.00)");
  EXPECT_EQ(rect(3, 2, 1, 7), r);
  EXPECT_TRUE(rect().IsZero());
  // A negative size counts by its magnitude: -4 by 2 about the origin reaches 2 to either side and
  // 1 up and down.
  EXPECT_EQ(rect::CreateAtPoint(glm::vec2(0, 0), -4, 2), Sides(-2, -1, 2, 1));
  EXPECT_EQ(rect::CreateAtPoint(glm::vec2(1, 1), glm::vec2(2, -6)), Sides(0, -2, 2, 4));
}

TEST(RectTest, BoundingRects) {
  // No points give the zero rect, while a single point gives a rect of no size at that point.
  EXPECT_TRUE(rect::CreateBoundingRect(std::vector<glm::vec2>{}).IsZero());
  EXPECT_TRUE(rect::CreateBoundingRect(std::vector<vertex>{}).IsZero());
  EXPECT_EQ(rect::CreateBoundingRect(std::vector<glm::vec2>{{5, -3}}), Sides(5, -3, 5, -3));
  EXPECT_EQ(rect::CreateBoundingRect(std::vector<glm::vec2>{{5, -3}, {-1, 4}, {2, 9}}),
            Sides(-1, -3, 5, 9));
  EXPECT_EQ(rect::CreateBoundingRect(
                std::vector<vertex>{vertex(5, -3), vertex(-1, 4), vertex(2, 9)}),
            Sides(-1, -3, 5, 9));
}

// Empty and zero are separate: a height of 1e-8 is already empty, though only the all-zero row is
// zero. Inverted rows keep positive sizes, since left 1 and right 0 still give width 1, and it is
// IsValid that tells them apart.
TEST(RectTest, QueriesOfNormalAndInvertedRects) {
  struct Case {
    rect r;
    float width, height;
    glm::vec2 center;
    bool empty, zero, valid;
  } cases[] = {
      {Sides(0, 0, 4, 2), 4, 2, {2, 1}, false, false, true},
      {Sides(0, 0, 1, 1e-8f), 1, 1e-8f, {0.5f, 0.5e-8f}, true, false, true},
      {Sides(0, 0, 0, 0), 0, 0, {0, 0}, true, true, true},
      {Sides(1, 0, 0, 1), 1, 1, {0.5f, 0.5f}, false, false, false},
      {Sides(0, 3, 2, 1), 2, 2, {1, 2}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.r));
    EXPECT_EQ(c.r.Width(), c.width);
    EXPECT_EQ(c.r.Height(), c.height);
    EXPECT_EQ(c.r.Dim(), glm::vec2(c.width, c.height));
    EXPECT_EQ(c.r.Center(), c.center);
    EXPECT_EQ(c.r.Empty(), c.empty);
    EXPECT_EQ(c.r.IsZero(), c.zero);
    EXPECT_EQ(c.r.IsValid(), c.valid);
  }
  EXPECT_FALSE(Sides(kNaN, 0, 1, 1).IsValid());
  // NaN is unequal to itself, so two rects built from the same NaN side must differ.
  EXPECT_NE(Sides(kNaN, 0, 1, 1), Sides(kNaN, 0, 1, 1));
  EXPECT_EQ(Sides(0, 0, 4, 2).AspectRatio(), 2);
  EXPECT_EQ(Sides(0, 0, 4, 2).Area(), 8);
}

// The sides do not form a loop: left and right run upwards, top and bottom run left to right.
TEST(RectTest, CornersAndSides) {
  rect r = Sides(1, 2, 3, 4);
  EXPECT_EQ(r.Leftbottom(), glm::vec2(1, 2));
  EXPECT_EQ(r.Lefttop(), glm::vec2(1, 4));
  EXPECT_EQ(r.Righttop(), glm::vec2(3, 4));
  EXPECT_EQ(r.Rightbottom(), glm::vec2(3, 2));
  struct Case {
    Segment s;
    glm::vec2 from, to;
  } cases[] = {
      {r.LeftSide(), {1, 2}, {1, 4}},
      {r.TopSide(), {1, 4}, {3, 4}},
      {r.RightSide(), {3, 2}, {3, 4}},
      {r.BottomSide(), {1, 2}, {3, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.s.from, c.from);
    EXPECT_EQ(c.s.to, c.to);
  }
}

TEST(RectTest, ContainmentAndIntersection) {
  rect unit = Sides(0, 0, 1, 1);
  EXPECT_TRUE(unit.Contains(unit));
  EXPECT_TRUE(unit.Contains(Sides(0.25f, 0, 1, 0.5f)));
  EXPECT_FALSE(unit.Contains(Sides(0.25f, -0.1f, 1, 0.5f)));
  // Containment includes the border, so a corner of the rect is inside it.
  EXPECT_TRUE(unit.Contains(glm::vec2(1, 0)));
  EXPECT_FALSE(unit.Contains(glm::vec2(1.01f, 0)));

  // For rects that are apart, the intersection collapses to the middle of the gap: unit ends at x
  // = 1 and the other starts at 3, so both sides land on 2. A shared edge gives a rect of zero
  // width there, which does not count as intersecting.
  struct Case {
    rect a, b, intersection;
    bool intersects;
  } cases[] = {
      // Apart: a zero-width rect in the gap.
      {unit, Sides(3, 0, 4, 1), Sides(2, 0, 2, 1), false},
      // Apart vertically.
      {unit, Sides(0, 5, 1, 7), Sides(0, 3, 1, 3), false},
      // Sharing an edge only.
      {unit, Sides(1, 0, 2, 1), Sides(1, 0, 1, 1), false},
      {unit, Sides(0.5f, 0.5f, 2, 2), Sides(0.5f, 0.5f, 1, 1), true},
      {Sides(-5, -5, 5, 5), unit, unit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.b));
    EXPECT_EQ(rect::Intersection(c.a, c.b), c.intersection);
    EXPECT_EQ(rect::Intersects(c.a, c.b), c.intersects);
    EXPECT_EQ(rect::Intersects(c.b, c.a), c.intersects);
  }
  EXPECT_EQ(rect::Join(unit, Sides(3, -2, 4, 0.5f)), Sides(0, -2, 4, 1));
  EXPECT_EQ(rect::Join(unit, glm::vec2(-1, 0.5f)), Sides(-1, 0, 1, 1));
}

// The rows share r, and their initialisers run in order. "set top" still expects left 0 after
// SetLeft(10) has run, so the setters must return a moved copy of the same size and leave r alone.
// The containing rects grow about the centre: 2 by 2 at ratio 2 becomes 4 wide around x = 1, that
// is -1 to 3.
TEST(RectTest, OperationsThatMakeANewRect) {
  rect r = Sides(0, 0, 4, 2);
  struct Case {
    const char* name;
    rect result, expected;
  } cases[] = {
      {"plus", r + glm::vec2(1, -1), Sides(1, -1, 5, 1)},
      {"times", r * 2.0f, Sides(0, 0, 8, 4)},
      {"times negative", r * -1.0f, Sides(-4, -2, 0, 0)},
      {"inset", r.Inset(glm::vec2(1, 0.5f)), Sides(1, 0.5f, 3, 1.5f)},
      {"inset past centre", Sides(0, 0, 1, 1).Inset(glm::vec2(1, 1)), Sides(1, 1, 0, 0)},
      {"scale", r.Scale(0.5f), Sides(1, 0.5f, 3, 1.5f)},
      {"set center", r.SetCenter(glm::vec2(10, 10)), Sides(8, 9, 12, 11)},
      {"set left", r.SetLeft(10), Sides(10, 0, 14, 2)},
      {"set right", r.SetRight(10), Sides(6, 0, 10, 2)},
      {"set top", r.SetTop(10), Sides(0, 8, 4, 10)},
      {"set bottom", r.SetBottom(10), Sides(0, 10, 4, 12)},
      {"aspect wider", Sides(0, 0, 2, 2).ContainingRectWithAspectRatio(2), Sides(-1, 0, 3, 2)},
      {"aspect taller", Sides(0, 0, 8, 2).ContainingRectWithAspectRatio(2),
       Sides(0, -1, 8, 3)},
      {"min dim", r.ContainingRectWithMinDim(glm::vec2(6, 1)), Sides(-1, 0, 5, 2)},
      {"transform", r.Transform(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f),
                                            glm::vec3(0, 0, 1))),
       Sides(-2, 0, 0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRectNear(c.result, c.expected);
  }
  // An inset beyond the centre stays inverted and is not normalised, whereas multiplying by a
  // negative factor above gives ordered sides.
  EXPECT_FALSE(Sides(0, 0, 1, 1).Inset(glm::vec2(1, 1)).IsValid());
}

// A rect that fits is shifted by the least amount and keeps its size: -3 to 1 moves to 0 to 4. An
// axis longer than the bounds is cut to them, without affecting the other axis.
TEST(RectTest, InteriorRectWithinMovesEachAxisOnItsOwn) {
  rect bounds = Sides(0, 0, 10, 10);
  struct Case {
    rect r, expected;
  } cases[] = {
      {Sides(2, 2, 4, 4), Sides(2, 2, 4, 4)},
      {Sides(-3, 2, 1, 4), Sides(0, 2, 4, 4)},
      {Sides(8, 9, 12, 13), Sides(6, 6, 10, 10)},
      {Sides(-5, 1, 20, 3), Sides(0, 1, 10, 3)},  // Wider than the bounds.
      {Sides(4, -20, 6, 20), Sides(4, 0, 6, 10)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rect::InteriorRectWithin(bounds, c.r), c.expected)
        << ::testing::PrintToString(c.r);
  }
}

TEST(RectTest, MarginFractions) {
  // Places in storage order (right, top, left, bottom) hold the top, bottom, left and
  // right margin.
  rect margins = Sides(/*left margin*/ 30, /*right margin*/ 40, /*top margin*/ 10,
                       /*bottom margin*/ 20);
  // Top and bottom margins are divided by the height, left and right by the width: 10/100, 20/100,
  // 30/200, 40/200.
  EXPECT_EQ(margins.DivideByDim(glm::ivec2(200, 100)), glm::vec4(0.1f, 0.2f, 0.15f, 0.2f));

  glm::vec4 v(-1, 0.5f, 2, kNaN);
  ClampVec4(v, 1.5f);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0.5f);
  EXPECT_EQ(v.z, 1.5f);

  rect r = Sides(0, 0, 200, 100);
  glm::vec4 f(0.1f, 0.2f, 0.15f, 0.25f);  // top, bottom, left, right
  // On 200 by 100, left is 0.15 * 200 = 30, right 200 - 50 = 150, bottom 20 and top 100 - 10 = 90.
  ExpectRectNear(rect::FromFractions(f, r), Sides(30, 20, 150, 90));
  // OuterFromFractions must undo FromFractions, also for a rect that does not start at the origin.
  for (const rect& inner : {r, Sides(-7, 3, 11, 50)}) {
    rect outer = rect::OuterFromFractions(f, inner);
    ExpectRectNear(rect::FromFractions(f, outer), inner);
  }
}

// Width 2 maps to 4 and height 2 to 2, so x doubles, y keeps its scale, and the centre (1, 1)
// lands on (12, 11). With the flip, only y is mirrored: the bottom of `from` goes to y = 12 and
// its top to 10.
TEST(RectToRectTransformTest, MapsOneRectOntoAnother) {
  rect from = Sides(0, 0, 2, 2);
  rect to = Sides(10, 10, 14, 12);
  glm::mat4 m = RectToRectTransform(from, to);
  EXPECT_EQ(Apply(m, glm::vec2(0, 0)), glm::vec2(10, 10));
  EXPECT_EQ(Apply(m, glm::vec2(2, 2)), glm::vec2(14, 12));
  EXPECT_EQ(Apply(m, glm::vec2(1, 1)), glm::vec2(12, 11));
  glm::mat4 flipped = RectToRectTransform(from, to, true);
  EXPECT_EQ(Apply(flipped, glm::vec2(0, 0)), glm::vec2(10, 12));
  EXPECT_EQ(Apply(flipped, glm::vec2(2, 2)), glm::vec2(14, 10));
}

}  // namespace
}  // namespace corvane
