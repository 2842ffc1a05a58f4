/*
 * Builds the two outline sides of a stroke drawn with a flat nib. Each ExtendTurn call places both
 * nib corners at the middle point and hands them to the left track, which writes to the forward
 * sink, or the right one, which writes to the backward sink. A track joins at its newest corner
 * once another arrives, so output lags one corner behind input. When one track takes both corners,
 * the other stores them as a pending pair for a later stitch. Without a Reset between strokes, the
 * old trail would be joined to the new one.
 */
#include "engine/geometry/line/tip/chisel_tip_model.h"

#include <cmath>

#include "engine/geometry/line/tip/round_tip_model.h"
#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {
// The source line that the fatal report of a negative corner radius names.
constexpr int kPushCheckLine = 66;
}  // namespace

namespace {

using NibPoint = ChiselTipModel::NibPoint;
using NibHistory = ChiselTipModel::NibHistory;
using CornerTrack = ChiselTipModel::CornerTrack;

float AngleOf(glm::vec2 d) { return std::atan2(d.y, d.x); }

NibPoint MakeNib(const vertex& v, float radius) {
  NibPoint p;
  p.vertex = v;
  p.radius = radius;
  return p;
}

// Radius -1 marks an empty slot, so a negative radius stored here would read as no point at all;
// NaN fails the comparison too.
void Push(NibHistory& history, const NibPoint& point) {
  Expect(point.radius >= 0, "point.radius >= 0", "Push", __FILE__, kPushCheckLine);
  history.slots[1] = history.slots[0];
  history.slots[0] = point;
}

void SetPendingPair(CornerTrack& track, const NibPoint& a, const NibPoint& b) {
  track.pending.slots[0] = a;
  track.pending.slots[1] = b;
}

VertexSegment TangentSide(const NibPoint& a, const NibPoint& b, bool left) {
  const TangentPair t = TangentSegments(a.vertex.position, b.vertex.position, a.radius, b.radius);
  return left ? t.left : t.right;
}

void JoinCornerTurn(const NibPoint& p0, const NibPoint& p1, const NibPoint& p2, bool left,
                    int arc_segments, const VertexSink& sink) {
  const VertexSegment in = TangentSide(p0, p1, left);
  const VertexSegment out = TangentSide(p1, p2, left);
  // Headings can differ by almost a full circle, hence the wrap: from 170 to -170 degrees the raw
  // difference is -340, the real turn 20.
  const float turn = WrapAngle(AngleOf(p2.vertex.position - p1.vertex.position) -
                               AngleOf(p1.vertex.position - p0.vertex.position));
  JoinTurnSide(p1.vertex, in, out, left, p1.radius, turn, arc_segments, sink);
}

void AddCornerPoint(const vertex& n_vertex, float r, CornerTrack& track, int arc_segments,
                    const VertexSink& sink) {
  const NibPoint n = MakeNib(n_vertex, r);
  NibHistory& trail = track.trail;
  // The oldest slot fills last, so testing it alone tells whether two points are held. A pending
  // pair survives this early return and waits for the third point.
  if (trail.slots[1].radius < 0) {
    // A side starts emitting with its third corner point.
    Push(trail, n);
    return;
  }
  NibPoint p0 = trail.slots[1];
  NibPoint p1 = trail.slots[0];
  if (track.pending.slots[0].radius >= 0 && track.pending.slots[1].radius >= 0) {
    // Copies, not references: pushing the sharp point shifts the slots before the join below reads
    // a1 and a0.
    const NibPoint a0 = trail.slots[0];
    const NibPoint a1 = trail.slots[1];
    const NibPoint b0 = track.pending.slots[0];
    const NibPoint b1 = track.pending.slots[1];
    // The old trail is extended to the pending corner b1 and the new one starts at b0, so the
    // order within the pair decides which tangents are crossed.
    const VertexSegment s_a = TangentSide(a0, b1, track.left_side);
    const VertexSegment s_b = TangentSide(b0, n, track.left_side);
    glm::vec2 crossing_at;
    const bool crosses = FirstSegmentIntersection(s_a, s_b, &crossing_at);
    // The pair is used once, crossing or not. Without a crossing the old trail simply joins
    // straight on to n.
    track.pending.slots[0].radius = -1;
    track.pending.slots[1].radius = -1;
    if (crosses) {
      // The old and the new trail meet at a sharp point.
      vertex x;
      x.position = crossing_at;
      const NibPoint sharp = MakeNib(x, 0);
      Push(trail, sharp);
      JoinCornerTurn(a1, a0, sharp, track.left_side, arc_segments, sink);
      p0 = a0;
      p1 = sharp;
    }
  }
  JoinCornerTurn(p0, p1, n, track.left_side, arc_segments, sink);
  Push(trail, n);
}

// Adds both corners to one track, the one nearer to its newest trail point first.
// Returns true when P went first.
bool AddBothCorners(const vertex& p, const vertex& q, float r, CornerTrack& track,
                    int arc_segments, const VertexSink& sink) {
  const NibPoint& a0 = track.trail.slots[0];
  bool p_first = true;
  // An empty or sharp newest point leaves P first. Otherwise squared distances decide, and a tie
  // puts Q first: from (20, 4), P at (30, 0) gives 116 and Q at (30, 4) gives 100, so Q leads.
  if (a0.radius > 0) {
    const glm::vec2 dp = p.position - a0.vertex.position;
    const glm::vec2 dq = q.position - a0.vertex.position;
    p_first = glm::dot(dq, dq) > glm::dot(dp, dp);
  }
  if (p_first) {
    AddCornerPoint(p, r, track, arc_segments, sink);
    AddCornerPoint(q, r, track, arc_segments, sink);
  } else {
    AddCornerPoint(q, r, track, arc_segments, sink);
    AddCornerPoint(p, r, track, arc_segments, sink);
  }
  return p_first;
}

// Only the radii are reset; old positions remain but are ignored while the radius is negative.
void ClearHistory(NibHistory& h) {
  h.slots[0].radius = -1;
  h.slots[1].radius = -1;
}

}  // namespace

ChiselTipModel::ChiselTipModel() {
  left_.left_side = true;
  right_.left_side = false;
}

void ChiselTipModel::Reset() {
  ClearHistory(left_.trail);
  ClearHistory(left_.pending);
  ClearHistory(right_.trail);
  ClearHistory(right_.pending);
}

void ChiselTipModel::ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1,
                                const FatLinePoint& p2, int arc_segments, VertexSink forward,
                                VertexSink backward) {
  const float c = static_cast<float>(std::cos(static_cast<double>(p1.orientation)));
  const float s = static_cast<float>(std::sin(static_cast<double>(p1.orientation)));
  const float w = 2 * p1.radius.x;
  const float cr = p1.radius.y;
  const float incoming = AngleOf(p1.position() - p0.position());
  const float turn = WrapAngle(AngleOf(p2.position() - p1.position()) - incoming);

  // The nib runs from the input point over its full length in the nib direction.
  const vertex& p = p1.vertex;
  vertex q;
  q.position = p1.position() + w * glm::vec2(c, s);

  const float rel = WrapAngle(AngleOf(q.position - p1.position()) - incoming);
  const float rel_opp = WrapAngle(static_cast<float>(static_cast<double>(rel) + M_PI));
  // Both nib directions are compared with the turn, all relative to the incoming heading. Going
  // straight with the nib at 45 degrees, 45 > 0 but -135 is not, so P goes right and Q left. With
  // a turn of about -117 and the nib at 90, both 90 and -90 are greater, so the left side takes
  // both.
  const bool ahead = rel > turn;
  const bool ahead_opp = rel_opp > turn;

  if (ahead != ahead_opp) {
    // The nib lies across the path: one corner per side.
    if (ahead_opp) {
      AddCornerPoint(p, cr, left_, arc_segments, forward);
      AddCornerPoint(q, cr, right_, arc_segments, backward);
    } else {
      AddCornerPoint(p, cr, right_, arc_segments, backward);
      AddCornerPoint(q, cr, left_, arc_segments, forward);
    }
    return;
  }
  // The direction of travel swung across the nib's line: one side takes both
  // corners, the other keeps the nib edge to stitch on its next point.
  CornerTrack& chosen = ahead_opp ? left_ : right_;
  CornerTrack& other = ahead_opp ? right_ : left_;
  const VertexSink& sink = ahead_opp ? forward : backward;
  const bool ordered = AddBothCorners(p, q, cr, chosen, arc_segments, sink);
  // Slot 0 gets the corner that the chosen side took first, the order in which AddCornerPoint
  // reads the pair.
  if (ordered) {
    SetPendingPair(other, MakeNib(p, cr), MakeNib(q, cr));
  } else {
    SetPendingPair(other, MakeNib(q, cr), MakeNib(p, cr));
  }
}

std::vector<vertex> ChiselTipModel::StartCap(const FatLinePoint& first,
                                             const FatLinePoint& second, int arc_segments) {
  (void)first;
  (void)second;
  (void)arc_segments;
  return {};
}

std::vector<vertex> ChiselTipModel::EndCap(const FatLinePoint& second_last,
                                           const FatLinePoint& last, int arc_segments) {
  (void)second_last;
  (void)last;
  (void)arc_segments;
  return {};
}

}  // namespace corvane
