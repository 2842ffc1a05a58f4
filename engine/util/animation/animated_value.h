#ifndef CORVANE_ENGINE_UTIL_ANIMATION_ANIMATED_VALUE_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_ANIMATED_VALUE_H_

#include <functional>
#include <memory>
#include <utility>

#include "engine/util/animation/animation_controller.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/fixed_interp_animation.h"
#include "engine/util/animation/interpolator.h"

namespace corvane {

// Owns the running animation of one property, reached through a getter and a setter.
template <typename T>
class PropertyAnimator {
 public:
  PropertyAnimator(std::shared_ptr<AnimationController> controller,
                   std::function<T()> getter, std::function<void(T)> setter)
      : controller_(std::move(controller)),
        getter_(std::move(getter)),
        setter_(std::move(setter)) {}
  virtual ~PropertyAnimator() = default;

  // Starts an animation to `target` from wherever the property is at its first
  // update. A running animation is destroyed first, without its callback.
  void AnimateTo(T target, double duration, std::unique_ptr<AnimationCurve> curve,
                 std::unique_ptr<Interpolator<T>> interpolator) {
    animation_.reset();
    animation_ = std::make_unique<FixedInterpAnimation<T>>(
        duration, std::move(target), getter_, setter_, std::move(curve),
        std::move(interpolator));
    controller_->AddAnimation(animation_.get());
  }

  // The animation started last, null when none was started; it stays after it ends.
  FixedInterpAnimation<T>* animation() const { return animation_.get(); }

 private:
  std::shared_ptr<AnimationController> controller_;
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  std::unique_ptr<FixedInterpAnimation<T>> animation_;
};

// A value that owns its running animation. Its getter and setter refer to the object
// itself, so it is neither copied nor moved.
template <typename T>
class AnimatedValue : public PropertyAnimator<T> {
 public:
  AnimatedValue(T initial_value, std::shared_ptr<AnimationController> controller)
      : PropertyAnimator<T>(
            std::move(controller), [this] { return value_; },
            [this](T value) { value_ = std::move(value); }),
        value_(std::move(initial_value)) {}
  AnimatedValue(const AnimatedValue&) = delete;
  AnimatedValue& operator=(const AnimatedValue&) = delete;
  AnimatedValue(AnimatedValue&&) = delete;
  AnimatedValue& operator=(AnimatedValue&&) = delete;

  const T& Value() const { return value_; }
  void SetValue(T value) { value_ = std::move(value); }

 private:
  T value_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_ANIMATED_VALUE_H_
