#ifndef CORVANE_ENGINE_CAMERA_CONTROLLER_PAN_HANDLER_H_
#define CORVANE_ENGINE_CAMERA_CONTROLLER_PAN_HANDLER_H_

#include <memory>

#include "engine/camera_controller/multi_touch_tracker.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_handler.h"

namespace corvane {

class Camera;
class CameraController;

namespace input {
class InputDispatch;
}  // namespace input

namespace settings {
class Flags;
}  // namespace settings

// View navigation by pointer.
class PanHandler {
 public:
  virtual ~PanHandler() = default;
  // Lets a single pointer pan from the next first pointer-down on.
  virtual void EnableOneFingerPan(bool enabled) = 0;
};

// The engine's pan handler: the wheel zooms about the pointer (constrained by the
// camera controller at once); a gesture of two fingers, or of one pointer in one-finger
// mode, pans and pinch-zooms the camera freely and captures its pointers. A cancel puts
// the view back where it was when the contact sequence began. Main thread only.
class DefaultPanHandler : public PanHandler, public input::InputHandler {
 public:
  static constexpr int kPriority = 1;

  DefaultPanHandler(std::shared_ptr<input::InputDispatch> dispatch,
                    std::shared_ptr<Camera> camera, std::shared_ptr<settings::Flags> flags,
                    std::shared_ptr<CameraController> camera_controller);

  void EnableOneFingerPan(bool enabled) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  bool one_finger_pan() const { return one_finger_pan_; }
  const MultiTouchTracker& tracker() const { return tracker_; }

 private:
  // Zooms by `factor` about the sample's world position and has the view constrained.
  void Zoom(float factor, const InputData& data);

  bool one_finger_pan_ = false;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<CameraController> camera_controller_;
  MultiTouchTracker tracker_;
  // The world window when the first pointer of the contact sequence came down; empty
  // until then.
  rect gesture_start_view_;
  std::shared_ptr<settings::Flags> flags_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_CAMERA_CONTROLLER_PAN_HANDLER_H_
