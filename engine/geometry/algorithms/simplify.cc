/*
 * Runs the keep-flag reduction over a vector of points and copies the kept ones out in their
 * original order.
 */
#include "engine/geometry/algorithms/simplify.h"

#include <memory>

namespace corvane {

std::vector<glm::vec2> SimplifyPolyline(const std::vector<glm::vec2>& points, float tolerance) {
  const size_t n = points.size();
  // A plain bool array, because std::vector<bool> packs bits and cannot supply a bool*.
  std::unique_ptr<bool[]> keep(new bool[n == 0 ? 1 : n]);
  RamerDouglasPeuckerKeep(
      n, [&points](size_t i) { return points[i]; }, tolerance, keep.get());
  std::vector<glm::vec2> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

}  // namespace corvane
