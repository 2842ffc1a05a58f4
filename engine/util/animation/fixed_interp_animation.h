#ifndef CORVANE_ENGINE_UTIL_ANIMATION_FIXED_INTERP_ANIMATION_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_FIXED_INTERP_ANIMATION_H_

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "engine/util/animation/animation_controller.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/interpolator.h"

namespace corvane {

// Animates a property from the value it has at the first update to a fixed end value
// over a fixed duration, shaped by an easing curve. It writes the end value in the
// update that finishes it; an animation of no duration finishes at once at its end
// value.
template <typename T>
class FixedInterpAnimation : public Animation {
 public:
  FixedInterpAnimation(double duration, T end_value, std::function<T()> getter,
                       std::function<void(T)> setter, std::unique_ptr<AnimationCurve> curve,
                       std::unique_ptr<Interpolator<T>> interpolator)
      : duration_(duration),
        getter_(std::move(getter)),
        setter_(std::move(setter)),
        end_value_(std::move(end_value)),
        curve_(std::move(curve)),
        interpolator_(std::move(interpolator)) {}

  bool IsDone() const override {
    return started_ && last_update_time() >= start_time_ + duration_;
  }

  bool started() const { return started_; }
  double duration() const { return duration_; }
  const T& end_value() const { return end_value_; }

 protected:
  void UpdateImpl(double time) override {
    if (!started_) {
      start_time_ = time;
      start_value_ = getter_();
      started_ = true;
    }
    // With no duration the animation is over as soon as it starts.
    float progress =
        duration_ > 0 ? static_cast<float>((time - start_time_) / duration_) : 1.0f;
    progress = std::min(std::max(progress, 0.0f), 1.0f);
    const float weight = curve_->Evaluate(progress);
    setter_(interpolator_->Lerp(start_value_, end_value_, weight));
  }

 private:
  bool started_ = false;
  double start_time_ = 0;
  double duration_;
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T start_value_{};
  T end_value_;
  std::unique_ptr<AnimationCurve> curve_;
  std::unique_ptr<Interpolator<T>> interpolator_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_FIXED_INTERP_ANIMATION_H_
