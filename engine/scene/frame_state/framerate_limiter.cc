#include "engine/scene/frame_state/framerate_limiter.h"

#include <utility>

#include "engine/input/input_dispatch.h"
#include "engine/service/registry.h"

namespace corvane {

FramerateLimiter::FramerateLimiter(const service::Registry& registry)
    : input::InputHandler(kPriority), frame_state_(registry.Get<FrameState>()) {
  RegisterInputHandler(registry.Get<input::InputDispatch>());
}

// The lock is released before the handler leaves the dispatch.
FramerateLimiter::~FramerateLimiter() { lock_.reset(); }

input::CaptureResult FramerateLimiter::OnInput(const InputData& data, const Camera&) {
  if (data.id == kWheelUpPointerId || data.id == kWheelDownPointerId) {
    frame_state_->Poke();
    return input::CaptureResult::kNone;
  }
  const int32_t n = data.pointers_down;
  if (n == last_pointer_count_) return input::CaptureResult::kNone;

  std::unique_ptr<FramerateLock> new_lock;
  if (n == 1) {
    new_lock = data.Get(input::Right)
                   ? frame_state_->AcquireFramerateLock(30, "right mouse button down")
                   : frame_state_->AcquireFramerateLock(60, "single input down");
  } else if (n >= 2) {
    new_lock = frame_state_->AcquireFramerateLock(30, "multiple inputs down");
  } else {
    frame_state_->Poke();
  }
  // The new request is held before the old one goes, so the rate never dips to 0.
  std::swap(lock_, new_lock);
  new_lock.reset();
  last_pointer_count_ = n;
  return input::CaptureResult::kNone;
}

}  // namespace corvane
