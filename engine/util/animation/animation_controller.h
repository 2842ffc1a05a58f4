#ifndef CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CONTROLLER_H_
#define CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CONTROLLER_H_

#include <functional>
#include <memory>

#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/types/event_dispatch.h"

namespace corvane {

// The base of every animation: advanced once per frame with the frame time; runs its
// callback once when it finishes, then leaves the controller.
class Animation : public EventListener<Animation> {
 public:
  Animation() = default;
  ~Animation() override = default;

  // Called by the controller once per frame. A callback must not destroy the
  // animation that runs it.
  void Update(double time);

  virtual void SetCallback(const std::function<void()>& callback) { callback_ = callback; }

  virtual bool IsDone() const { return false; }

  double last_update_time() const { return last_update_time_; }

 protected:
  virtual void UpdateImpl(double time) = 0;

 private:
  double last_update_time_ = 0;
  std::function<void()> callback_;
};

// Advances every registered animation once per frame and holds a 60 fps "animation"
// framerate lock while any runs. It owns no animation. Main thread only.
class AnimationController {
 public:
  explicit AnimationController(std::shared_ptr<FrameState> frame_state);
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  // Registers `animation` (once) and makes sure frames keep coming.
  void AddAnimation(Animation* animation);
  // Advances every registered animation to the frame time; drops the lock once none
  // is left.
  void UpdateAnimations();

  size_t RunningCount() const { return dispatch_->ListenerCount(); }
  bool HoldsFramerateLock() const { return lock_ != nullptr; }

 private:
  std::shared_ptr<EventDispatch<Animation>> dispatch_;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<FramerateLock> lock_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ANIMATION_ANIMATION_CONTROLLER_H_
