#ifndef CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_

#include <glm/glm.hpp>

namespace corvane {

// Mixes two values of T: from + (to - from) * amount, component by component.
// Instances: float, the four-float vector (colours), the 4x4 matrix (transforms) and
// rect.
template <typename T>
class Interpolator {
 public:
  virtual ~Interpolator() = default;
  virtual T Lerp(const T& from, const T& to, float amount) const {
    return from + (to - from) * amount;
  }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_
