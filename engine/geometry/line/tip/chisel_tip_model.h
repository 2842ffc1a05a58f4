#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_CHISEL_TIP_MODEL_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_CHISEL_TIP_MODEL_H_

#include <vector>

#include "engine/geometry/line/tip/tip_model.h"

namespace corvane {

// Tip type 3: a flat calligraphic nib of fixed direction whose two corners are small
// circles. Each outline side follows the nib corner on its side; when the direction
// of travel swings across the nib's line, one side takes both corners and the other
// side stitches its old and new corner trails at their crossing on its next point.
// No caps; never drops or restarts a line.
class ChiselTipModel : public TipModel {
 public:
  // One nib corner: radius -1 marks an empty slot, 0 a sharp crossing point.
  struct NibPoint {
    ::corvane::vertex vertex;
    float radius = -1;
  };
  // The two most recent points of a trail, newest first.
  struct NibHistory {
    NibPoint slots[2];
  };
  // The state of one outline side.
  struct CornerTrack {
    NibHistory trail;    // A0 (newest), A1
    NibHistory pending;  // B0, B1: a nib edge left by a side change
    bool left_side = false;
  };

  ChiselTipModel();

  void Reset() override;
  void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1, const FatLinePoint& p2,
                  int arc_segments, VertexSink forward, VertexSink backward) override;
  int TypeId() const override { return kChiselTip; }
  std::vector<vertex> StartCap(const FatLinePoint& first, const FatLinePoint& second,
                               int arc_segments) override;
  std::vector<vertex> EndCap(const FatLinePoint& second_last, const FatLinePoint& last,
                             int arc_segments) override;

  // Read-only views of the two tracks (left feeds the forward sink).
  const CornerTrack& left_track() const { return left_; }
  const CornerTrack& right_track() const { return right_; }

 private:
  CornerTrack left_;
  CornerTrack right_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_CHISEL_TIP_MODEL_H_
