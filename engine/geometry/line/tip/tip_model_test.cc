/*
 * Checks the tip models against outlines worked out by hand: which type the factory makes, how
 * angles wrap, where tangents, turns and caps put their vertices, and when a point is dropped or
 * restarts the line. Turn tests collect vertices through a pair of sinks and then look at count,
 * distance from the centre and direction of rotation. Most shapes use simple axis-aligned circles,
 * so the expected coordinates can be read off directly.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "engine/geometry/algorithms/arc.h"
#include "engine/geometry/line/tip/chisel_tip_model.h"
#include "engine/geometry/line/tip/round_tip_model.h"
#include "engine/geometry/line/tip/square_tip_model.h"
#include "engine/geometry/line/tip/tip_model_factory.h"
#include "engine/geometry/line/tip/tip_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

using testing::OnlyPositionSet;
using testing::Pt;
using testing::Sinks;

constexpr float kPi = 3.1415927f;

// The tolerance absorbs float trigonometry. The last check also fails if a model fills any vertex
// field besides the position.
void ExpectAt(const vertex& v, glm::vec2 expected, const std::string& what) {
  EXPECT_NEAR(v.position.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(v.position.y, expected.y, 1e-4) << what;
  EXPECT_TRUE(OnlyPositionSet(v)) << what;
}

TEST(CreateTipModelTest, KnownTypesReportTheirNumber) {
  for (int type : {1, 2, 3}) {
    std::unique_ptr<TipModel> model = CreateTipModel(type);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->TypeId(), type);
  }
  auto chisel = CreateTipModel(3);
  // The cast is valid because type 3 is built as a ChiselTipModel; it gives access to the tracks,
  // which the base class does not expose.
  const auto& typed = static_cast<const ChiselTipModel&>(*chisel);
  EXPECT_TRUE(typed.left_track().left_side);
  EXPECT_FALSE(typed.right_track().left_side);
  EXPECT_EQ(typed.left_track().trail.slots[0].radius, -1);
}

TEST(CreateTipModelDeathTest, UnknownTypeIsFatal) {
  // 0 and 4 lie just outside the known range 1 to 3. The first check pins the report's whole text,
  // including the fixed line number.
  EXPECT_FATAL(CreateTipModel(0), ::corvane::testing::Literal(
                                    "expected false in CreateTipModel at tip_model_factory.cc:21"));
  EXPECT_EXPECT_FAILS(CreateTipModel(4), "false");
}

// Square and chisel keep the base defaults: nothing is dropped or restarts the line,
// however the circles lie.
TEST(TipModelTest, SquareAndChiselNeverDiscardOrRestart) {
  const std::vector<FatLinePoint> points = {Pt(0, 0, 1), Pt(0.5f, 0, 1)};
  // This circle touches the last one from inside (0.5 + 0.5 = 1), so a containment test would drop
  // it; false therefore shows that the base default is in force.
  const FatLinePoint inside = Pt(0, 0, 0.5f);
  const FatLinePoint swallowing = Pt(0, 0, 100);
  for (int type : {2, 3}) {
    auto model = CreateTipModel(type);
    EXPECT_FALSE(model->ShouldDiscard(points.back(), inside)) << type;
    EXPECT_FALSE(model->ShouldRestart(points, swallowing)) << type;
  }
  auto round = CreateTipModel(1);
  EXPECT_TRUE(round->ShouldDiscard(points.back(), Pt(0.5f, 0, 0.5f)));
  EXPECT_TRUE(round->ShouldRestart(points, swallowing));
}

// The table covers both ends of the range, which stay put, values needing one fold, values beyond
// a full turn, and a full turn itself, which the first loop takes to 0.
TEST(WrapAngleTest, BringsAnglesIntoMinusPiToPi) {
  struct Case {
    float in, out;
  } cases[] = {
      {0, 0},        {1, 1},          {kPi, kPi},        {-kPi, -kPi}, {4, 4 - 6.2831855f},
      {-4, -4 + 6.2831855f}, {13, 13 - 2 * 6.2831855f}, {-13, -13 + 2 * 6.2831855f},
      {6.2831855f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-5) << c.in;
    // No tolerance here: the result may not pass pi even by a rounding step, because callers
    // compare angles against that bound.
    EXPECT_LE(std::fabs(WrapAngle(c.in)), kPi) << c.in;
  }
}

// Equal circles have real tangents, which coincide with the perpendicular offsets. In the other
// rows one circle lies inside the other, so each end is its own centre moved by its own radius at
// 90 degrees to the heading.
TEST(TangentSegmentsTest, FallsBackToPerpendicularOffsets) {
  struct Case {
    const char* name;
    glm::vec2 a, b;
    float ra, rb;
    glm::vec2 left_start, left_end, right_start, right_end;
  } cases[] = {
      {"equal circles", {0, 0}, {10, 0}, 2, 2, {0, 2}, {10, 2}, {0, -2}, {10, -2}},
      {"coincident centres use angle 0", {3, 3}, {3, 3}, 1, 2, {3, 4}, {3, 5}, {3, 2}, {3, 1}},
      {"second inside first", {0, 0}, {1, 0}, 5, 1, {0, 5}, {1, 1}, {0, -5}, {1, -1}},
      {"vertical, first inside second", {0, 0}, {0, 1}, 1, 5, {-1, 0}, {-5, 1}, {1, 0}, {5, 1}},
  };
  for (const auto& c : cases) {
    const TangentPair t = TangentSegments(c.a, c.b, c.ra, c.rb);
    ExpectAt(t.left.start, c.left_start, std::string(c.name) + " left.start");
    ExpectAt(t.left.end, c.left_end, std::string(c.name) + " left.end");
    ExpectAt(t.right.start, c.right_start, std::string(c.name) + " right.start");
    ExpectAt(t.right.end, c.right_end, std::string(c.name) + " right.end");
  }
}

// A turn emits one crossing point on its inner side and an arc of the turn angle on
// its outer side; a straight continuation gives one meeting point per side.
TEST(RoundTurnTest, InnerSideCrossesOuterSideArcs) {
  const int n = 20;
  struct Case {
    const char* name;
    glm::vec2 p2;
    bool left_turn;
    glm::vec2 inner_point;
  } cases[] = {
      {"left turn", {10, 10}, true, {9, 1}},
      {"right turn", {10, -10}, false, {9, -1}},
  };
  for (const auto& c : cases) {
    Sinks sinks;
    RoundTurn(Pt(0, 0, 1), Pt(10, 0, 1), Pt(c.p2.x, c.p2.y, 1), n, sinks.Forward(),
              sinks.Backward());
    // In a left turn the left, forward side is the inner one. Its segments run along y = 1 and x =
    // 9 and cross at (9, 1); the right turn mirrors this.
    const std::vector<vertex>& inner = c.left_turn ? sinks.forward : sinks.backward;
    const std::vector<vertex>& outer = c.left_turn ? sinks.backward : sinks.forward;
    ASSERT_EQ(inner.size(), 1u) << c.name;
    ExpectAt(inner[0], c.inner_point, c.name);
    // A quarter turn at 20 points per turn: 5 arc points from the end of the incoming
    // side to the start of the outgoing one.
    ASSERT_EQ(outer.size(), 5u) << c.name;
    // The outer arc starts straight below or above the middle centre, where the incoming side
    // ends, and finishes at (11, 0), where the outgoing side starts.
    ExpectAt(outer.front(), {10, c.left_turn ? -1.0f : 1.0f}, c.name);
    ExpectAt(outer.back(), {11, 0}, c.name);
    for (const vertex& v : outer) {
      EXPECT_NEAR(glm::length(v.position - glm::vec2(10, 0)), 1, 1e-5) << c.name;
    }
  }
  // Both segments of a side share the end (10, 1) or (10, -1), and that shared point must come out
  // once, not twice.
  Sinks straight;
  RoundTurn(Pt(0, 0, 1), Pt(10, 0, 1), Pt(20, 0, 1), n, straight.Forward(), straight.Backward());
  ASSERT_EQ(straight.forward.size(), 1u);
  ASSERT_EQ(straight.backward.size(), 1u);
  ExpectAt(straight.forward[0], {10, 1}, "straight forward");
  ExpectAt(straight.backward[0], {10, -1}, "straight backward");
}

// For equal radii the outer arc sweeps exactly the turn angle, the short way round,
// whatever the direction of travel.
TEST(RoundTurnTest, OuterArcSweepsTheTurnAngle) {
  const int n = 40;
  // Some sums pass pi, which tests the wrapping of the turn: heading 2.5 plus turn 2 is 4.5, seen
  // by atan2 as -1.78, and -1.78 - 2.5 = -4.28 wraps back to 2.
  for (float heading : {0.0f, 1.0f, 2.5f, -2.0f}) {
    // The values lie on both sides of 90 degrees (1.57), so turns with and without the short-way
    // correction are covered.
    for (float turn : {-2.5f, -1.2f, -0.3f, 0.2f, 0.9f, 2.0f}) {
      const glm::vec2 p1(5, 5);
      const glm::vec2 p0 = p1 - 10.0f * glm::vec2(std::cos(heading), std::sin(heading));
      const glm::vec2 p2 =
          p1 + 10.0f * glm::vec2(std::cos(heading + turn), std::sin(heading + turn));
      Sinks sinks;
      RoundTurn(Pt(p0.x, p0.y, 2), Pt(p1.x, p1.y, 2), Pt(p2.x, p2.y, 2), n, sinks.Forward(),
                sinks.Backward());
      const auto& outer = turn > 0 ? sinks.backward : sinks.forward;
      const auto& inner = turn > 0 ? sinks.forward : sinks.backward;
      EXPECT_EQ(inner.size(), 1u) << heading << " " << turn;
      // The expected count comes from the arc code's own counting for a sweep of |turn|, so a
      // sweep going the long way round would give too many points.
      EXPECT_EQ(outer.size(), ArcPointCount(0, std::fabs(turn), n)) << heading << " " << turn;
      for (const vertex& v : outer) {
        EXPECT_NEAR(glm::length(v.position - p1), 2, 1e-4) << heading << " " << turn;
      }
    }
  }
}

// Overlapping circles whose side segments do not meet: after normalisation the
// outer arc of this gentle left turn would sweep 4.76 radians counter-clockwise; it
// goes the short way round instead, 1.52 radians clockwise.
TEST(RoundTurnTest, GentleTurnArcGoesTheShortWayRound) {
  // The path turns left by only about 0.16 radians, but the last two centres are 4.98 apart with
  // radii differing by 4.94, so the large circle nearly swallows the middle one. Seen from p1, the
  // incoming right side ends near -1.04 and the outgoing one starts almost behind, near -2.56.
  const glm::vec2 p1(18.504f, 5.505f);
  Sinks sinks;
  RoundTurn(Pt(0, 0, 7.766f), Pt(p1.x, p1.y, 3.088f), Pt(22.995f, 7.667f, 8.028f), 20,
            sinks.Forward(), sinks.Backward());
  ASSERT_EQ(sinks.backward.size(), 5u);
  for (size_t i = 1; i < sinks.backward.size(); ++i) {
    const glm::vec2 u = sinks.backward[i - 1].position - p1;
    const glm::vec2 w = sinks.backward[i].position - p1;
    // The cross product of successive radius vectors is negative for a clockwise step.
    EXPECT_LT(u.x * w.y - u.y * w.x, 0) << "clockwise step " << i;
  }
  const glm::vec2 first = sinks.backward.front().position - p1;
  const glm::vec2 last = sinks.backward.back().position - p1;
  // The arc cosine gives the size of the sweep without its sign; the loop above has already
  // settled the direction.
  EXPECT_NEAR(std::acos(glm::dot(first, last) / (glm::length(first) * glm::length(last))),
              1.5225, 1e-3);
}

// Both caps are clockwise half circles: the start cap from the right side round the
// back to the left side, the end cap from the left side round the front to the right.
TEST(RoundTipModelTest, CapsAreClockwiseHalfCircles) {
  RoundTipModel model;
  const FatLinePoint a = Pt(0, 0, 2), b = Pt(10, 0, 2);
  const auto start = model.StartCap(a, b, 20);
  const auto end = model.EndCap(a, b, 20);
  ASSERT_EQ(start.size(), ArcPointCount(0, kPi, 20));
  ASSERT_EQ(end.size(), ArcPointCount(0, kPi, 20));
  ExpectAt(start.front(), {0, -2}, "start cap first");
  ExpectAt(start.back(), {0, 2}, "start cap last");
  ExpectAt(end.front(), {10, 2}, "end cap first");
  ExpectAt(end.back(), {10, -2}, "end cap last");
  for (size_t i = 0; i < start.size(); ++i) {
    // The start cap must stay behind x = 0 and the end cap beyond x = 10. An arc between the same
    // ends but through the stroke's body would fail here.
    EXPECT_LE(start[i].position.x, 1e-5);
    EXPECT_GE(end[i].position.x, 10 - 1e-5);
    if (i == 0) continue;
    for (const auto* cap : {&start, &end}) {
      const glm::vec2 centre = cap == &start ? a.position() : b.position();
      const glm::vec2 u = (*cap)[i - 1].position - centre;
      const glm::vec2 w = (*cap)[i].position - centre;
      EXPECT_LT(u.x * w.y - u.y * w.x, 0) << "clockwise step " << i;
    }
  }
}

// The limits are exact: at distance 1, radius 4 just fits in 5 (1 + 4 = 5) and 4.5 does not (5.5).
TEST(RoundTipModelTest, ContainmentDecidesDiscardAndRestart) {
  RoundTipModel model;
  struct DiscardCase {
    const char* name;
    FatLinePoint last, candidate;
    bool discard;
  } discards[] = {
      {"same place, smaller", Pt(0, 0, 5), Pt(0, 0, 4), true},
      {"same place, equal", Pt(0, 0, 5), Pt(0, 0, 5), true},
      {"same place, larger", Pt(0, 0, 5), Pt(0, 0, 5.5f), false},
      {"touching inside", Pt(0, 0, 5), Pt(1, 0, 4), true},
      {"poking out", Pt(0, 0, 5), Pt(1, 0, 4.5f), false},
  };
  for (const auto& c : discards) {
    EXPECT_EQ(model.ShouldDiscard(c.last, c.candidate), c.discard) << c.name;
  }
  const std::vector<FatLinePoint> points = {Pt(0, 0, 1), Pt(1, 0, 1)};
  // Each earlier circle needs 0.5 + 1 = 1.5, so 1.5 is the smallest radius that swallows both.
  EXPECT_TRUE(model.ShouldRestart(points, Pt(0.5f, 0, 1.5f)));
  EXPECT_FALSE(model.ShouldRestart(points, Pt(0.5f, 0, 1.4f)));
  // Swallowing the last circle alone is not enough.
  EXPECT_FALSE(model.ShouldRestart(points, Pt(1, 0, 1.5f)));
}

// The two points have different radii in the first two rows, which shows that a cap takes its size
// from its own end. The start cap begins on the right side and the end cap on the left.
TEST(SquareTipModelTest, CapsProjectOneRadiusBeyondTheEnds) {
  SquareTipModel model;
  struct Case {
    const char* name;
    bool start;
    FatLinePoint a, b;
    std::vector<glm::vec2> corners;
  } cases[] = {
      {"end cap", false, Pt(0, 0, 5), Pt(10, 0, 2), {{10, 2}, {12, 2}, {12, -2}, {10, -2}}},
      {"start cap", true, Pt(0, 0, 2), Pt(10, 0, 5), {{0, -2}, {-2, -2}, {-2, 2}, {0, 2}}},
      {"coincident points point along +x", false, Pt(3, 3, 1), Pt(3, 3, 1),
       {{3, 4}, {4, 4}, {4, 2}, {3, 2}}},
      {"upwards", false, Pt(0, 0, 1), Pt(0, 10, 1), {{-1, 10}, {-1, 11}, {1, 11}, {1, 10}}},
  };
  for (const auto& c : cases) {
    const auto cap = c.start ? model.StartCap(c.a, c.b, 20) : model.EndCap(c.a, c.b, 20);
    ASSERT_EQ(cap.size(), c.corners.size()) << c.name;
    for (size_t i = 0; i < cap.size(); ++i) {
      ExpectAt(cap[i], c.corners[i], std::string(c.name) + " corner " + std::to_string(i));
    }
  }
  // Turns are the round tip's.
  Sinks square, round;
  model.ExtendTurn(Pt(0, 0, 1), Pt(10, 0, 1), Pt(10, 10, 1), 20, square.Forward(),
                   square.Backward());
  RoundTurn(Pt(0, 0, 1), Pt(10, 0, 1), Pt(10, 10, 1), 20, round.Forward(), round.Backward());
  // This is a left turn, so the backward side holds the arc. Both models run the same join on the
  // same input, hence the exact comparison below.
  ASSERT_EQ(square.backward.size(), round.backward.size());
  for (size_t i = 0; i < round.backward.size(); ++i) {
    EXPECT_EQ(square.backward[i].position, round.backward[i].position);
  }
}

}  // namespace
}  // namespace corvane
