/*
 * Decides how many points an arc gets and collects them into a list. The count is computed
 * separately so that BuildArc can reserve exactly what ForEachArcPoint will emit from the same
 * arguments.
 */
#include "engine/geometry/algorithms/arc.h"

#include <algorithm>

namespace corvane {

uint32_t ArcPointCount(float start_angle, float end_angle, uint32_t points_per_turn) {
  const float product = static_cast<float>(points_per_turn) * std::fabs(end_angle - start_angle);
  const float turns = static_cast<float>(static_cast<double>(product) / (2.0 * M_PI));
  // Also catches a product that overflowed float although both angles were finite.
  if (!std::isfinite(start_angle) || !std::isfinite(end_angle) || !std::isfinite(turns)) {
    return 2;
  }
  // Clamped before any conversion to an integer.
  const double count = std::round(turns);
  // At least 2 keeps the divisor count - 1 in ForEachArcPoint above zero.
  if (!(count > 2.0)) return 2;
  return static_cast<uint32_t>(std::min(count, static_cast<double>(kMaxArcPoints)));
}

std::vector<vertex> BuildArc(float radius, float start_angle, float end_angle,
                             glm::vec2 centre, uint32_t points_per_turn) {
  std::vector<vertex> out;
  out.reserve(ArcPointCount(start_angle, end_angle, points_per_turn));
  ForEachArcPoint(radius, start_angle, end_angle, centre, points_per_turn,
                  [&out](const vertex& v) { out.push_back(v); });
  return out;
}

}  // namespace corvane
