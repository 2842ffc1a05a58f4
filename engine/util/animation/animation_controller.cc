/*
 * Drives registered animations from the frame clock. Adding one takes the framerate lock if none
 * is held, each frame sends the frame time to every listener, and a finished animation runs its
 * callback and unregisters.
 */
#include "engine/util/animation/animation_controller.h"

#include <utility>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

void Animation::Update(double time) {
  UpdateImpl(time);
  // Set before the callback, which can therefore read this frame's time.
  last_update_time_ = time;
  if (IsDone()) {
    if (callback_) callback_();
    UnregisterFromAll();
  }
}

AnimationController::AnimationController(std::shared_ptr<FrameState> frame_state)
    : dispatch_(std::make_shared<EventDispatch<Animation>>()),
      frame_state_(std::move(frame_state)) {}

void AnimationController::AddAnimation(Animation* animation) {
  if (lock_ == nullptr) lock_ = frame_state_->AcquireFramerateLock(60, "animation");
  animation->RegisterOnDispatch(dispatch_);
}

void AnimationController::UpdateAnimations() {
  SLOG(kLogAnimation, "updating animations (%s targets)",
       StringPrintf("%u", static_cast<unsigned>(dispatch_->ListenerCount())).c_str());
  const double t = frame_state_->GetFrameTime();
  dispatch_->Send(&Animation::Update, t);
  // Counted after the send, so an animation added by a callback keeps the lock.
  if (dispatch_->ListenerCount() == 0) lock_.reset();
}

}  // namespace corvane
