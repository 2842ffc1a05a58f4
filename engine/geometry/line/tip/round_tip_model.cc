/*
 * Builds the outline of a stroke whose points are circles, working with angles round each centre.
 * Each pair of neighbouring circles gives a left and a right tangent segment. A turn joins the two
 * segments of each side at the middle circle, by a crossing point, an arc or two plain points,
 * while a cap runs an arc between the two tangent ends of one circle. Containment tests tell
 * whether a new circle adds anything to the line or swallows it.
 */
#include "engine/geometry/line/tip/round_tip_model.h"

#include <cmath>

#include "engine/geometry/algorithms/arc.h"
#include "engine/geometry/line/line_deps.h"

namespace corvane {
namespace {

constexpr float kTwoPiF = 6.2831855f;
constexpr float kPiF = 3.1415927f;

float AngleOf(glm::vec2 d) { return std::atan2(d.y, d.x); }

// angle + offset, added in double and rounded to float.
float AddInDouble(float angle, double offset) {
  return static_cast<float>(static_cast<double>(angle) + offset);
}

vertex AtAngle(glm::vec2 centre, float r, float angle) {
  vertex v;
  v.position = glm::vec2(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
  return v;
}

vertex AtPosition(glm::vec2 p) {
  vertex v;
  v.position = p;
  return v;
}

// A negative count becomes 0, since a plain cast would wrap it to a huge unsigned number.
uint32_t ArcCount(int arc_segments) {
  return static_cast<uint32_t>(arc_segments < 0 ? 0 : arc_segments);
}

// q's circle holds p's circle.
bool Contained(const FatLinePoint& p, const FatLinePoint& q) {
  // Touching from inside counts as contained, and so do equal circles: distance 1 and radius 4 fit
  // exactly in radius 5.
  return q.radius.x >= glm::length(q.position() - p.position()) + p.radius.x;
}

}  // namespace

// The loops bring the angle strictly within one turn of zero, so one more fold is enough. 13
// becomes 6.717, then 0.434; 4 skips the loops and folds to -2.283. Exactly pi or -pi is kept as
// it is.
float WrapAngle(float angle) {
  while (angle >= kTwoPiF) angle -= kTwoPiF;
  while (angle <= -kTwoPiF) angle += kTwoPiF;
  if (angle > kPiF) {
    angle -= kTwoPiF;
  } else if (angle < -kPiF) {
    angle += kTwoPiF;
  }
  return angle;
}

TangentPair TangentSegments(glm::vec2 a, glm::vec2 b, float ra, float rb) {
  TangentPair out;
  if (CommonTangents(a, ra, b, rb, &out, 1e-6f)) return out;
  // Coincident centres give atan2(0, 0) = 0, so the offsets then point straight up and down.
  const float ang = WrapAngle(AngleOf(b - a));
  const float left = AddInDouble(ang, M_PI / 2);
  const float right = AddInDouble(ang, -M_PI / 2);
  out.left.start = AtAngle(a, ra, left);
  out.left.end = AtAngle(b, rb, left);
  out.right.start = AtAngle(a, ra, right);
  out.right.end = AtAngle(b, rb, right);
  return out;
}

void JoinTurnSide(const vertex& c, const VertexSegment& in, const VertexSegment& out, bool is_left, float r,
                  float turn, int arc_segments, const VertexSink& sink) {
  glm::vec2 crossing;
  // Tested before the side is classed as outer or inner, so segments that meet give one point on
  // either side of the turn.
  if (FirstSegmentIntersection(in, out, &crossing)) {
    sink(AtPosition(crossing));
    return;
  }
  float a_in = WrapAngle(AngleOf(in.end.position - c.position));
  float a_out = WrapAngle(AngleOf(out.start.position - c.position));
  const bool outer = (is_left && turn <= 0) || (!is_left && turn >= 0);
  if (!outer) {
    sink(AtPosition(in.end.position));
    sink(AtPosition(out.start.position));
    return;
  }
  // Left arcs run clockwise and right arcs counter-clockwise, so the end angle may move by a full
  // turn to lie on the proper side of the start.
  NormalizeAngleRange(a_in, a_out, is_left);
  if (std::fabs(static_cast<double>(turn)) < M_PI / 2) {
    // A gentle turn goes the short way round.
    const float d = a_out - a_in;
    // A right-side sweep of 4.76 becomes 4.76 - 6.28 = -1.52, reversing its direction. Turns of 90
    // degrees or more keep the normalised sweep.
    if (is_left && static_cast<double>(d) < -M_PI) {
      a_out = AddInDouble(a_out, 2 * M_PI);
    } else if (!is_left && static_cast<double>(d) > M_PI) {
      a_out = AddInDouble(a_out, -2 * M_PI);
    }
  }
  ForEachArcPoint(r, a_in, a_out, c.position, ArcCount(arc_segments), sink);
}

void RoundTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
               int arc_segments, const VertexSink& forward, const VertexSink& backward) {
  const TangentPair t01 =
      TangentSegments(p0.position(), p1.position(), p0.radius.x, p1.radius.x);
  const TangentPair t12 =
      TangentSegments(p1.position(), p2.position(), p1.radius.x, p2.radius.x);
  // The difference of two headings can reach a full turn, so it is wrapped again: from 3 to -3
  // radians is -6, which wraps to 0.28, a slight left turn.
  const float turn =
      WrapAngle(AngleOf(p2.position() - p1.position()) - AngleOf(p1.position() - p0.position()));
  JoinTurnSide(p1.vertex, t01.left, t12.left, true, p1.radius.x, turn, arc_segments, forward);
  JoinTurnSide(p1.vertex, t01.right, t12.right, false, p1.radius.x, turn, arc_segments,
               backward);
}

void RoundTipModel::ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1,
                               const FatLinePoint& p2, int arc_segments, VertexSink forward,
                               VertexSink backward) {
  RoundTurn(p0, p1, p2, arc_segments, forward, backward);
}

std::vector<vertex> RoundTipModel::StartCap(const FatLinePoint& first, const FatLinePoint& second,
                                            int arc_segments) {
  const TangentPair t =
      TangentSegments(first.position(), second.position(), first.radius.x, second.radius.x);
  float a_left = WrapAngle(AngleOf(t.left.start.position - first.position()));
  float a_right = WrapAngle(AngleOf(t.right.start.position - first.position()));
  // Travelling along +x with equal radii, the right side is at -90 degrees and the left at 90;
  // clockwise, the arc ends at -270 and so passes behind the point.
  NormalizeAngleRange(a_right, a_left, true);
  // Clockwise from the right side round the back to the left side.
  return BuildArc(first.radius.x, a_right, a_left, first.position(), ArcCount(arc_segments));
}

std::vector<vertex> RoundTipModel::EndCap(const FatLinePoint& second_last,
                                          const FatLinePoint& last, int arc_segments) {
  const TangentPair t =
      TangentSegments(second_last.position(), last.position(), second_last.radius.x,
                      last.radius.x);
  float a_left = WrapAngle(AngleOf(t.left.end.position - last.position()));
  float a_right = WrapAngle(AngleOf(t.right.end.position - last.position()));
  NormalizeAngleRange(a_left, a_right, true);
  // Clockwise from the left side round the front to the right side.
  return BuildArc(last.radius.x, a_left, a_right, last.position(), ArcCount(arc_segments));
}

// One circle that sticks out is enough to refuse. An empty list gives true.
bool RoundTipModel::ShouldRestart(const std::vector<FatLinePoint>& points,
                                  const FatLinePoint& candidate) const {
  for (const FatLinePoint& p : points) {
    if (!Contained(p, candidate)) return false;
  }
  return true;
}

bool RoundTipModel::ShouldDiscard(const FatLinePoint& last, const FatLinePoint& candidate) const {
  return Contained(candidate, last);
}

}  // namespace corvane
