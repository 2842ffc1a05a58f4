#ifndef CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_

// Temporary minimal form of the camera, until the camera code lands; replaced by an
// include of the real header.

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

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_LINE_DEPS_H_
