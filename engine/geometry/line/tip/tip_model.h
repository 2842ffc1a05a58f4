#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_H_

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/vertex.h"

namespace corvane {

// One accepted input point of a stroke outline.
struct FatLinePoint {
  // The input vertex; callers fill only its position.
  ::corvane::vertex vertex;
  // x: the stroke radius at the point; y: the second extent of the tip (the chisel
  // nib's corner radius).
  glm::vec2 radius{0, 0};
  // Input time in seconds.
  double time = 0;
  // -1 means no pressure.
  float pressure = 0;
  float tilt = 0;
  // Stylus orientation in radians (the chisel nib's angle).
  float orientation = 0;

  glm::vec2 position() const { return vertex.position; }
};

// Receives one outline vertex of one side.
using VertexSink = std::function<void(const vertex&)>;

// Tip types.
enum TipType : int {
  kRoundTip = 1,
  kSquareTip = 2,
  kChiselTip = 3,
};

// Shapes a stroke outline at its turns and ends. The forward sink receives the side
// counter-clockwise (+90 degrees) from the direction of travel, the backward sink the
// other side. Every vertex a model makes has only its position set.
class TipModel {
 public:
  virtual ~TipModel() = default;

  // Forgets per-stroke state.
  virtual void Reset() {}

  // Emits the side vertices of the turn at p1 (between p0 and p2) into the sinks, in
  // outline order. `arc_segments` is the number of points a full circle would get.
  virtual void ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1,
                          const FatLinePoint& p2, int arc_segments, VertexSink forward,
                          VertexSink backward) = 0;

  virtual int TypeId() const = 0;

  // The outline around the start, from the backward side round to the forward side.
  virtual std::vector<vertex> StartCap(const FatLinePoint& first, const FatLinePoint& second,
                                       int arc_segments) = 0;

  // The outline around the end, from the forward side round to the backward side.
  virtual std::vector<vertex> EndCap(const FatLinePoint& second_last, const FatLinePoint& last,
                                     int arc_segments) = 0;

  // True when `candidate` should make the line start afresh from it.
  virtual bool ShouldRestart(const std::vector<FatLinePoint>& points,
                             const FatLinePoint& candidate) const {
    (void)points;
    (void)candidate;
    return false;
  }

  // True when `candidate` should be dropped.
  virtual bool ShouldDiscard(const FatLinePoint& last, const FatLinePoint& candidate) const {
    (void)last;
    (void)candidate;
    return false;
  }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_H_
