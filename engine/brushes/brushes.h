#ifndef CORVANE_ENGINE_BRUSHES_BRUSHES_H_
#define CORVANE_ENGINE_BRUSHES_BRUSHES_H_

#include <glm/glm.hpp>

namespace corvane {

// The two extents of a tip of size s and aspect a: (2s/(1+a), 2sa/(1+a)); their sum is
// 2s and their ratio a.
inline glm::vec2 SplitSizeByAspect(float s, float a) {
  const float h = 2.0f * s * a / (1.0f + a);
  return glm::vec2(h / a, h);
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_BRUSHES_H_
