#ifndef CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CURVE_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CURVE_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace corvane {

namespace proto {
class AnimationCurve;
}  // namespace proto

// An easing curve: maps an animation's progress (0 at the start, 1 at the end) to the
// weight the interpolator mixes with.
class AnimationCurve {
 public:
  virtual ~AnimationCurve() = default;
  virtual float Evaluate(float progress) const = 0;
};

// Returns the progress unchanged (no clamping).
class LinearAnimationCurve : public AnimationCurve {
 public:
  float Evaluate(float progress) const override;
};

// c^2 (3 - 2c) of the progress clamped to [0, 1].
class SmoothStepAnimationCurve : public AnimationCurve {
 public:
  float Evaluate(float progress) const override;
};

// The cubic Bezier curve from (0, 0) through the two control points to (1, 1), read as
// a function of x through a table of 21 points.
class CubicBezierAnimationCurve : public AnimationCurve {
 public:
  CubicBezierAnimationCurve(glm::vec2 control1, glm::vec2 control2);
  float Evaluate(float progress) const override;

  const std::vector<glm::vec2>& Points() const { return points_; }

 private:
  std::vector<glm::vec2> points_;
};

// The smooth-step curve.
std::unique_ptr<AnimationCurve> DefaultAnimationCurve();

namespace util {
// The curve a page message asks for; a custom curve without exactly four parameters
// logs an error and gives the smooth-step curve.
std::unique_ptr<AnimationCurve> ReadFromProto(const proto::AnimationCurve& message);
}  // namespace util

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CURVE_H_
