#include "engine/geometry/line/tip/chisel_tip_model.h"

#include <cmath>
#include <limits>
#include <vector>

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

// Feeds the turns of `points` to the model as the extruder does: one call per
// interior point.
std::vector<Sinks> Feed(ChiselTipModel& model, const std::vector<FatLinePoint>& points,
                        int n = 20) {
  std::vector<Sinks> per_call(points.size() < 3 ? 0 : points.size() - 2);
  for (size_t i = 0; i + 2 < points.size(); ++i) {
    model.ExtendTurn(points[i], points[i + 1], points[i + 2], n, per_call[i].Forward(),
                     per_call[i].Backward());
  }
  return per_call;
}

TEST(ChiselTipModelTest, NoCapsAndTypeThree) {
  ChiselTipModel model;
  EXPECT_EQ(model.TypeId(), 3);
  EXPECT_TRUE(model.StartCap(Pt(0, 0, 2, 1), Pt(10, 0, 2, 1), 20).empty());
  EXPECT_TRUE(model.EndCap(Pt(0, 0, 2, 1), Pt(10, 0, 2, 1), 20).empty());
}

// A straight stroke along +x with the nib at 45 degrees: P (the input point) goes to
// the right track, Q (the far nib corner) to the left; each side runs along its
// corner circles, offset by the corner radius, and starts emitting at its third
// corner point.
TEST(ChiselTipModelTest, StraightStrokeFollowsBothNibCorners) {
  const float half_length = 2, cr = 0.5f, angle = kPi / 4;
  std::vector<FatLinePoint> points;
  for (int i = 0; i < 8; ++i) points.push_back(Pt(10.0f * i, 0, half_length, cr, angle));
  ChiselTipModel model;
  const std::vector<Sinks> calls = Feed(model, points);

  const float q_y = 2 * half_length * std::sin(angle);
  const float q_dx = 2 * half_length * std::cos(angle);
  EXPECT_TRUE(calls[0].forward.empty());
  EXPECT_TRUE(calls[0].backward.empty());
  EXPECT_TRUE(calls[1].forward.empty());
  EXPECT_TRUE(calls[1].backward.empty());
  for (size_t c = 2; c < calls.size(); ++c) {
    ASSERT_FALSE(calls[c].forward.empty()) << c;
    ASSERT_FALSE(calls[c].backward.empty()) << c;
    for (const vertex& v : calls[c].forward) {
      EXPECT_NEAR(v.position.y, q_y + cr, 1e-4) << c;
      EXPECT_TRUE(OnlyPositionSet(v));
    }
    for (const vertex& v : calls[c].backward) EXPECT_NEAR(v.position.y, -cr, 1e-4) << c;
  }
  // The joins sit at the previous corner: call c joins at the corner of point c.
  EXPECT_NEAR(calls[2].forward[0].position.x, 20 + q_dx, 1e-4);
  EXPECT_NEAR(calls[2].backward[0].position.x, 20, 1e-4);
  // The newest corners stay in the trails.
  EXPECT_EQ(model.left_track().trail.slots[0].vertex.position, glm::vec2(60 + q_dx, q_y));
  EXPECT_EQ(model.right_track().trail.slots[0].vertex.position, glm::vec2(60, 0));
  EXPECT_EQ(model.right_track().trail.slots[0].radius, cr);
}

// The path swings across the nib's line (a vertical nib, the path turning back down
// to the left): one side takes both corners nearest first and the other keeps the
// edge; on its next point the other side stitches its trails at the crossing of the
// old trail's tangent and the new one, which enters the trail as a sharp point.
TEST(ChiselTipModelTest, CrossingTurnStitchesTheOtherSide) {
  const float half_length = 2, cr = 0.5f, up = kPi / 2;
  const float w = 2 * half_length;
  const std::vector<FatLinePoint> points = {
      Pt(0, 0, half_length, cr, up),    Pt(10, 0, half_length, cr, up),
      Pt(20, 0, half_length, cr, up),   Pt(30, 0, half_length, cr, up),
      Pt(25, -10, half_length, cr, up), Pt(20, -20, half_length, cr, up),
  };
  ChiselTipModel model;
  // Two straight steps fill both trails.
  Feed(model, {points[0], points[1], points[2], points[3]});
  EXPECT_EQ(model.left_track().trail.slots[0].vertex.position, glm::vec2(20, w));
  EXPECT_EQ(model.right_track().trail.slots[0].vertex.position, glm::vec2(20, 0));

  // The turn at (30, 0): the left side takes Q (nearer to its last corner) then P;
  // the right side keeps the edge (Q, P) and emits nothing.
  Sinks turn;
  model.ExtendTurn(points[2], points[3], points[4], 20, turn.Forward(), turn.Backward());
  EXPECT_FALSE(turn.forward.empty());
  EXPECT_TRUE(turn.backward.empty());
  const auto& left = model.left_track();
  EXPECT_EQ(left.trail.slots[0].vertex.position, glm::vec2(30, 0));
  EXPECT_EQ(left.trail.slots[1].vertex.position, glm::vec2(30, w));
  const auto& right = model.right_track();
  EXPECT_EQ(right.pending.slots[0].vertex.position, glm::vec2(30, w));
  EXPECT_EQ(right.pending.slots[1].vertex.position, glm::vec2(30, 0));
  EXPECT_EQ(right.pending.slots[0].radius, cr);
  EXPECT_EQ(right.pending.slots[1].radius, cr);
  EXPECT_EQ(right.trail.slots[0].vertex.position, glm::vec2(20, 0));

  // The next point: the right side's old trail runs along y = -cr; its new one is
  // the right tangent from Q(30, w) to Q(25, -10 + w). They cross at y = -cr.
  Sinks next;
  model.ExtendTurn(points[3], points[4], points[5], 20, next.Forward(), next.Backward());
  EXPECT_LT(right.pending.slots[0].radius, 0);
  EXPECT_LT(right.pending.slots[1].radius, 0);
  const auto& sharp = right.trail.slots[1];
  EXPECT_EQ(sharp.radius, 0);
  const glm::vec2 dir = glm::normalize(glm::vec2(-5, -10));
  const glm::vec2 offset = cr * glm::vec2(dir.y, -dir.x);  // clockwise of travel
  const glm::vec2 from = glm::vec2(30, w) + offset;
  const float t = (from.y + cr) / 10;
  const glm::vec2 expected = from + t * glm::vec2(-5, -10);
  EXPECT_NEAR(sharp.vertex.position.x, expected.x, 1e-3);
  EXPECT_NEAR(sharp.vertex.position.y, -cr, 1e-4);
  EXPECT_EQ(right.trail.slots[0].vertex.position, glm::vec2(25, -10 + w));
  bool emitted_sharp = false;
  for (const vertex& v : next.backward) {
    emitted_sharp |= glm::length(v.position - sharp.vertex.position) < 1e-3f;
  }
  EXPECT_TRUE(emitted_sharp);
}

// Both corners to one side: nearest first, except after a sharp (radius 0) newest
// point, where P always goes first. With a corner radius of 0 every trail point is
// sharp.
TEST(ChiselTipModelTest, BothCornersGoNearestFirstUnlessTheTrailEndsSharp) {
  const float up = kPi / 2;
  struct Case {
    const char* name;
    float corner_radius;
    glm::vec2 first_pending;  // the corner that went first to the chosen side
  } cases[] = {
      {"round corners: Q nearer goes first", 0.5f, {30, 4}},
      {"sharp corners: P first", 0.0f, {30, 0}},
  };
  for (const auto& c : cases) {
    ChiselTipModel model;
    Feed(model, {Pt(0, 0, 2, c.corner_radius, up), Pt(10, 0, 2, c.corner_radius, up),
                 Pt(20, 0, 2, c.corner_radius, up), Pt(30, 0, 2, c.corner_radius, up),
                 Pt(25, -10, 2, c.corner_radius, up)});
    EXPECT_EQ(model.right_track().pending.slots[0].vertex.position, c.first_pending) << c.name;
    // The chosen side's newest point is the corner that went last.
    EXPECT_NE(model.left_track().trail.slots[0].vertex.position, c.first_pending) << c.name;
  }
}

TEST(ChiselTipModelTest, ResetEmptiesEverySlotAndKeepsTheSides) {
  ChiselTipModel model;
  Feed(model, {Pt(0, 0, 2, 0.5f, 1), Pt(10, 0, 2, 0.5f, 1), Pt(20, 0, 2, 0.5f, 1),
               Pt(30, 0, 2, 0.5f, 1), Pt(25, -10, 2, 0.5f, 1)});
  model.Reset();
  for (const auto* track : {&model.left_track(), &model.right_track()}) {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(track->trail.slots[i].radius, -1);
      EXPECT_EQ(track->pending.slots[i].radius, -1);
    }
  }
  EXPECT_TRUE(model.left_track().left_side);
  EXPECT_FALSE(model.right_track().left_side);
  // A reset model starts over: nothing is emitted for the next two turns.
  const auto calls = Feed(model, {Pt(0, 0, 2, 0.5f), Pt(10, 0, 2, 0.5f), Pt(20, 0, 2, 0.5f),
                                  Pt(30, 0, 2, 0.5f)});
  EXPECT_TRUE(calls[0].forward.empty() && calls[1].forward.empty());
}

TEST(ChiselTipModelDeathTest, NegativeOrNanCornerRadiusIsFatal) {
  for (float cr : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    ChiselTipModel model;
    Sinks sinks;
    EXPECT_FATAL(model.ExtendTurn(Pt(0, 0, 2, cr), Pt(10, 0, 2, cr), Pt(20, 0, 2, cr), 20,
                                  sinks.Forward(), sinks.Backward()),
                 ::corvane::testing::Literal(
                     "expected point.radius >= 0 in Push at chisel_tip_model.cc:66"));
  }
}

}  // namespace
}  // namespace corvane
