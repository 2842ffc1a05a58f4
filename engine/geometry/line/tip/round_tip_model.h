#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_ROUND_TIP_MODEL_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_ROUND_TIP_MODEL_H_

#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/line/tip/tip_model.h"
#include "engine/util/funcs/geo_utils.h"

namespace corvane {

// Brings an angle into [-pi, pi] in float (2pi = 6.2831855, pi = 3.1415927).
float WrapAngle(float angle);

// The outer common tangents of the circles (a, ra) and (b, rb); where they do not
// exist (coincident centres, one circle inside the other, circles touching from
// inside) the perpendicular offsets of the centre line at +90 and -90 degrees.
TangentPair TangentSegments(glm::vec2 a, glm::vec2 b, float ra, float rb);

// Joins one side of the outline at the turn around centre `c`: the crossing point of
// the incoming and outgoing side segments when they cross; otherwise, on the outer
// side of the turn, an arc of radius r from the end of `in` to the start of `out`;
// otherwise in.end and out.start. `turn` is the wrapped turn angle (positive for a
// left turn); a straight continuation counts as outer on both sides.
void JoinTurnSide(const vertex& c, const VertexSegment& in, const VertexSegment& out, bool is_left, float r,
                  float turn, int arc_segments, const VertexSink& sink);

// The turn at p1 of the hull of three consecutive circles: the left (forward) side
// first, then the right (backward) side.
void RoundTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
               int arc_segments, const VertexSink& forward, const VertexSink& backward);

// Tip type 1: every point is a circle of its radius; the ends are half circles.
class RoundTipModel : public TipModel {
 public:
  void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
                  int arc_segments, VertexSink forward, VertexSink backward) override;
  int TypeId() const override { return kRoundTip; }
  std::vector<vertex> StartCap(const FatLinePoint& first, const FatLinePoint& second,
                               int arc_segments) override;
  std::vector<vertex> EndCap(const FatLinePoint& second_last, const FatLinePoint& last,
                             int arc_segments) override;
  // The candidate's circle swallows every earlier circle.
  bool ShouldRestart(const std::vector<FatLinePoint>& points,
                     const FatLinePoint& candidate) const override;
  // The candidate's circle lies inside the last point's circle.
  bool ShouldDiscard(const FatLinePoint& last, const FatLinePoint& candidate) const override;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_ROUND_TIP_MODEL_H_
