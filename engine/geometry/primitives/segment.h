#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_SEGMENT_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_SEGMENT_H_

#include "glm/glm.hpp"

namespace corvane {

// A line segment between two points.
struct Segment {
  glm::vec2 from{0, 0};
  glm::vec2 to{0, 0};

  Segment() = default;
  Segment(glm::vec2 from_point, glm::vec2 to_point) : from(from_point), to(to_point) {}
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_SEGMENT_H_
