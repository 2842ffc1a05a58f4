#ifndef CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_

// Temporary minimal forms of the camera and the angle-range helper, until that code
// lands; replaced by includes of the real headers.

#include <cmath>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/vertex.h"

namespace corvane {

enum class CoordType : int {
  kScreenDistance = 0,
  kScreenPosition = 1,
  kWorldDistance = 2,
  kWorldPosition = 3,
};

class Camera {
 public:
  glm::vec2 ConvertPoint(glm::vec2 p, CoordType from, CoordType to) const {
    if (from == CoordType::kScreenPosition && to == CoordType::kWorldPosition) {
      return p - glm::vec2(500, 500);
    }
    if (from == CoordType::kWorldPosition && to == CoordType::kScreenPosition) {
      return p + glm::vec2(500, 500);
    }
    return p;
  }
};

inline void NormalizeAngleRange(float& a, float& b, bool reverse) {
  const double two_pi = 2 * M_PI;
  auto norm = [two_pi](float& x) {
    double v = x;
    if (v < 0) v = v + std::floor(1 - v / two_pi) * two_pi;
    x = static_cast<float>(std::fmod(v, two_pi));
  };
  norm(a);
  norm(b);
  if (!reverse && b < a) b += 6.2831855f;
  if (reverse && a < b) a += 6.2831855f;
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_
