#ifndef CORVANE_ENGINE_UTIL_FUNCS_GEO_UTILS_H_
#define CORVANE_ENGINE_UTIL_FUNCS_GEO_UTILS_H_

#include <glm/glm.hpp>

#include "engine/geometry/mesh/vertex.h"

namespace corvane {

// A segment between two vertices; only their positions matter.
struct VertexSegment {
  vertex start;
  vertex end;
};

// The two outer common tangents of two circles. `left` lies counter-clockwise of the
// direction from the first circle to the second, `right` clockwise; each segment
// starts on the first circle and ends on the second.
struct TangentPair {
  VertexSegment left;
  VertexSegment right;
};

// Fills `out` with the outer common tangents of the circles (a, ra) and (b, rb) and
// returns true; returns false and leaves `out` alone for coincident centres, for one
// circle inside the other and for circles touching from inside (within `eps` of the
// tangent angle 0 or pi). `out` must not be null.
bool CommonTangents(glm::vec2 a, float ra, glm::vec2 b, float rb, TangentPair* out, float eps);

// The first intersection point of the two segments, in float, when there is one
// (for overlapping collinear segments the first of the two ends of the overlap).
bool FirstSegmentIntersection(const VertexSegment& s1, const VertexSegment& s2, glm::vec2* point);

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_FUNCS_GEO_UTILS_H_
