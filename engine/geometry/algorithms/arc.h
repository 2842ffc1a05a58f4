#ifndef CORVANE_ENGINE_GEOMETRY_ALGORITHMS_ARC_H_
#define CORVANE_ENGINE_GEOMETRY_ALGORITHMS_ARC_H_

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/vertex.h"

namespace corvane {

// The number of points of an arc over |end - start| radians at `points_per_turn`
// points per full turn: max(2, round(points_per_turn * |end - start| / 2pi)), the
// product in float, the division in double, rounded half away from zero. Sweeps of
// several turns get their full count; a sweep that is not finite gives 2, and no arc
// has more than kMaxArcPoints points (a mesh's whole vertex range), so an absurd sweep
// or resolution cannot ask for a huge list.
constexpr uint32_t kMaxArcPoints = 65536;
uint32_t ArcPointCount(float start_angle, float end_angle, uint32_t points_per_turn);

// Calls emit(vertex) for each point of the arc of BuildArc, in order, without
// building a list.
template <typename Emit>
void ForEachArcPoint(float radius, float start_angle, float end_angle, glm::vec2 centre,
                     uint32_t points_per_turn, Emit&& emit) {
  const uint32_t count = ArcPointCount(start_angle, end_angle, points_per_turn);
  const float step = (end_angle - start_angle) / static_cast<float>(count - 1);
  for (uint32_t i = 0; i < count; ++i) {
    const float a = start_angle + static_cast<float>(i) * step;
    vertex v;
    v.position = glm::vec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    emit(v);
  }
}

// Samples the circular arc of `radius` around `centre` from `start_angle` to
// `end_angle` (radians; the sweep direction is the sign of end - start) into
// ArcPointCount points at equal angle steps, both ends included. Each vertex has only
// its position set.
std::vector<vertex> BuildArc(float radius, float start_angle, float end_angle,
                             glm::vec2 centre, uint32_t points_per_turn);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_ALGORITHMS_ARC_H_
