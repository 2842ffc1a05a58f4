#ifndef CORVANE_ENGINE_SCENE_FRAME_STATE_FRAMERATE_LIMITER_H_
#define CORVANE_ENGINE_SCENE_FRAME_STATE_FRAMERATE_LIMITER_H_

#include <cstdint>
#include <memory>

#include "engine/input/input_handler.h"
#include "engine/scene/frame_state/frame_state.h"

namespace corvane {

namespace service {
class Registry;
}  // namespace service

// Holds a framerate lock while pointers are down, so that input is answered at full
// speed: 60 fps for one pointer (30 for the right mouse button), 30 for several. When
// the last pointer goes up it pokes for one more frame and lets go. Wheel samples only
// poke. Never captures or refuses input; it is offered samples ahead of the tools.
class FramerateLimiter : public input::InputHandler {
 public:
  static constexpr int kPriority = 5;
  // The ids of the mouse wheel's pseudo-pointers.
  static constexpr uint32_t kWheelUpPointerId = 0x10003;
  static constexpr uint32_t kWheelDownPointerId = 0x10004;

  // Takes the input dispatch and the frame state from the registry and registers with
  // the dispatch.
  explicit FramerateLimiter(const service::Registry& registry);
  ~FramerateLimiter() override;

  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

 private:
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<FramerateLock> lock_;
  int32_t last_pointer_count_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_FRAME_STATE_FRAMERATE_LIMITER_H_
