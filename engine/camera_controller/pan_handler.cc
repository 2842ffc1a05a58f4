/*
 * Applies pointer samples to the shared camera. OnInput settles a switched-off handler and a
 * cancel first, then on the first pointer-down saves the view and picks the tracker's mode. Wheel
 * samples go to Zoom, which passes the resulting view to the camera controller; other samples go
 * to tracker_, whose step moves the camera directly.
 */
#include "engine/camera_controller/pan_handler.h"

#include <cmath>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/input/input_dispatch.h"
#include "engine/settings/flags.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {

// Zoom per unit of wheel delta: the single-precision value of 0.0005.
constexpr double kWheelZoomPerDelta = 0.0005000000237487257;

}  // namespace

DefaultPanHandler::DefaultPanHandler(std::shared_ptr<input::InputDispatch> dispatch,
                                     std::shared_ptr<Camera> camera,
                                     std::shared_ptr<settings::Flags> flags,
                                     std::shared_ptr<CameraController> camera_controller)
    : input::InputHandler(kPriority),
      camera_(std::move(camera)),
      camera_controller_(std::move(camera_controller)),
      flags_(std::move(flags)) {
  RegisterInputHandler(std::move(dispatch));
}

void DefaultPanHandler::EnableOneFingerPan(bool enabled) {
  SLOG(kLogManipulation, "enabling one finger pan: %d", enabled ? 1 : 0);
  one_finger_pan_ = enabled;
}

input::CaptureResult DefaultPanHandler::OnInput(const InputData& data, const Camera&) {
  // Tested before the cancel, so while the flag is off even a cancel leaves the camera where it
  // is.
  if (!flags_->GetFlag(settings::Flag::kPanZoomEnabled)) {
    tracker_.Reset();
    return input::CaptureResult::kRefuse;
  }

  if (data.Get(input::Cancel)) {
    tracker_.Reset();
    // Before the first pointer-down of a sequence there is no view to go back to.
    if (gesture_start_view_.Width() > 0 && gesture_start_view_.Height() > 0) {
      camera_->SetWorldWindow(gesture_start_view_);
    }
    return input::CaptureResult::kRefuse;
  }

  const bool outside = !camera_->IsZoomInWorkingRange();
  const input::CaptureResult wheel_result =
      outside ? input::CaptureResult::kCapture : input::CaptureResult::kNone;

  if (data.Get(input::TDown) && data.pointers_down == 1) {
    gesture_start_view_ = camera_->WorldWindow();
    tracker_.Reset();
    tracker_.set_one_finger_mode(
        one_finger_pan_ || data.Get(input::Right) ||
        (data.type == input::InputType::Touch &&
         flags_->GetFlag(settings::Flag::kStylusDetected)));
  }

  if (data.Get(input::WheelDown) || data.Get(input::WheelUp)) {
    if (!std::isfinite(data.wheel_delta)) {
      SLOG(kLogWarning, "Dropping packet with non-finite wheel delta. data: %s",
           data.ToString().c_str());
      return input::CaptureResult::kNone;
    }
    // The flag, not the delta's sign, gives the direction: a delta of 100 makes step 0.95, so
    // WheelDown scales by 0.95 and WheelUp by 1 / 0.95, about 1.0526.
    const double step = 1.0 - kWheelZoomPerDelta * std::fabs(data.wheel_delta);
    const float factor =
        static_cast<float>(data.Get(input::WheelDown) ? step : 1.0 / step);
    Zoom(factor, data);
    return wheel_result;
  }

  const input::CaptureResult result = tracker_.OnInput(data, *camera_);
  TouchTransform t;
  if (tracker_.GetTransform(&t)) {
    // The pivot p is the new centroid's world point in the old view. Scaling keeps p in place;
    // moving the centre by -translation then brings p - translation, the point that was under the
    // old centroid, under the new one.
    camera_->Scale(t.scale, t.pivot);
    // The page follows the fingers.
    camera_->CenterOn(camera_->WorldWindow().Center() - t.translation);
  }
  return result;
}

void DefaultPanHandler::Zoom(float factor, const InputData& data) {
  // From a delta of 2000 on, the step is 0 (out), infinite or negative: such a factor is
  // refused like one the camera refuses.
  if (std::isfinite(factor) && factor > 0) camera_->Scale(factor, data.world_pos);
  // Also reached when the factor was refused, so any finite wheel delta brings the view back
  // within its bounds.
  camera_controller_->SetView(camera_->WorldWindow());
}

}  // namespace corvane
