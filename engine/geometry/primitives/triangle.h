#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_TRIANGLE_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_TRIANGLE_H_

#include <array>

#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/primitives/segment.h"
#include "glm/glm.hpp"

namespace corvane {
namespace geometry {

// Three corners in the order of a mesh's index list; no orientation is assumed.
struct Triangle {
  std::array<glm::vec2, 3> corners;

  Triangle() : corners{{glm::vec2(0), glm::vec2(0), glm::vec2(0)}} {}
  Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) : corners{{a, b, c}} {}
  const glm::vec2& operator[](int i) const { return corners[i]; }
  glm::vec2& operator[](int i) { return corners[i]; }
};

// The rect spanned by corners 0 and 1, grown to hold corner 2.
rect BoundingRect(const Triangle& t);

// Whether the closed segments cross or touch; on true `out` receives the crossing point,
// on false it is left alone. Parallel segments, collinear overlaps included, give no
// crossing; two identical single-point segments meet at that point. Coordinates whose
// products would overflow or underflow single precision are rescaled by a power of two
// first, so the decision matches that of the same configuration at unit scale.
bool SegmentIntersection(const Segment& a, const Segment& b, glm::vec2* out);

// Whether `p` lies inside or on `t`. A cross product within 1e-6 of zero counts as on the
// edge, so points on an edge (or on the line of a degenerate triangle) are inside.
bool PointInTriangle(const Triangle& t, glm::vec2 p);

// Whether the two closed triangles share at least one point.
bool TrianglesIntersect(const Triangle& a, const Triangle& b);

}  // namespace geometry
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_TRIANGLE_H_
