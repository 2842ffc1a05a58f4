#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_SQUARE_TIP_MODEL_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_SQUARE_TIP_MODEL_H_

#include <vector>

#include "engine/geometry/line/tip/tip_model.h"

namespace corvane {

// Tip type 2: turns as the round tip; the ends are square caps that project one
// radius beyond the end point.
class SquareTipModel : public TipModel {
 public:
  void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
                  int arc_segments, VertexSink forward, VertexSink backward) override;
  int TypeId() const override { return kSquareTip; }
  // EndCap of the reversed pair.
  std::vector<vertex> StartCap(const FatLinePoint& first, const FatLinePoint& second,
                               int arc_segments) override;
  // Four corners: the end of the left side, front left, front right, the end of the
  // right side. Uses the last point's radius only; `arc_segments` is not used.
  std::vector<vertex> EndCap(const FatLinePoint& second_last, const FatLinePoint& last,
                             int arc_segments) override;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_SQUARE_TIP_MODEL_H_
