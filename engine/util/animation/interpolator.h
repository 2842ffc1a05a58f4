#ifndef CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"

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

// Each of the four sides on its own; the result is not re-normalised.
template <>
inline rect Interpolator<rect>::Lerp(const rect& from, const rect& to, float amount) const {
  return rect::FromSides(from.Left() + (to.Left() - from.Left()) * amount,
                         from.Bottom() + (to.Bottom() - from.Bottom()) * amount,
                         from.Right() + (to.Right() - from.Right()) * amount,
                         from.Top() + (to.Top() - from.Top()) * amount);
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_INTERPOLATOR_H_
