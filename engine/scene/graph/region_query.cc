/*
 * Builds axis-aligned regions directly in world coordinates, except for a segment, whose region is
 * centred on its own origin and placed by the transform.
 */
#include "engine/scene/graph/region_query.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.h"
#include "glm/gtc/matrix_transform.hpp"

namespace corvane {

RegionQuery RegionQuery::Around(glm::vec2 p, float size) {
  RegionQuery query;
  const glm::vec2 half(size / 2, size / 2);
  query.region = rect(p - half, p + half);
  return query;
}

RegionQuery RegionQuery::CenteredOn(const rect& r, float min_size) {
  RegionQuery query;
  // Each axis is raised separately: 10 by 2 with a minimum of 4 becomes 10 by 4.
  const glm::vec2 size(std::max(r.Width(), min_size), std::max(r.Height(), min_size));
  const glm::vec2 center = r.Center();
  query.region = rect(center - size / 2.0f, center + size / 2.0f);
  return query;
}

RegionQuery RegionQuery::AlongSegment(glm::vec2 p0, glm::vec2 p1, float width) {
  const glm::vec2 d = p1 - p0;
  const float length = glm::length(d);
  if (length == 0) return Around(p0, width);
  RegionQuery query;
  // From (0, 0) to (6, 8) with width 2, length is 10 and half is (6, 1).
  const glm::vec2 half((length + width) / 2, width / 2);
  query.region = rect(-half, half);
  const float degrees = std::atan2(d.y, d.x) * 57.295776f;
  const glm::vec2 mid = (p0 + p1) / 2.0f;
  // The rotation acts first, about the region's centre; the reverse order would swing the midpoint
  // around the world origin.
  query.transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(mid, 0)),
                                glm::radians(degrees), glm::vec3(0, 0, 1));
  return query;
}

RegionQuery RegionQuery::ViewWindow(const Camera& camera) {
  RegionQuery query;
  query.region = camera.WorldWindow();
  return query;
}

}  // namespace corvane
