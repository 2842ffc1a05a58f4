#ifndef CORVANE_ENGINE_CAMERA_CONTROLLER_CAMERA_CONTROLLER_H_
#define CORVANE_ENGINE_CAMERA_CONTROLLER_CAMERA_CONTROLLER_H_

#include <functional>
#include <memory>

#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_handler.h"
#include "engine/util/animation/fixed_interp_animation.h"

namespace corvane {

class AnimationController;
class Camera;
class FrameState;
class PageBounds;

namespace input {
class InputDispatch;
}  // namespace input

// Keeps the view on the page.
class CameraController {
 public:
  virtual ~CameraController() = default;
  // Screen pixels the page reserves for its own controls at each side; used from the
  // next constraint on.
  virtual void SetMargins(float top, float bottom, float left, float right) = 0;
  // The share of the screen (per side) that may show beyond the page; used from the
  // next constraint on.
  virtual void SetFractionPadding(float padding) = 0;
  // Ends a running view animation where it is.
  virtual void StopAnimation() = 0;
  // Shows the nearest acceptable window to `world_window` at once (only while the page
  // has bounds).
  virtual void SetView(const rect& world_window) = 0;
  // Animates the view to the nearest acceptable window to `world_window`.
  virtual void AnimateView(const rect& world_window, double seconds) = 0;
};

// The engine's camera controller. The acceptable windows: not zoomed out much beyond
// the page plus its padding (adjusted for the margins), not zoomed in closer than a
// tenth of the page width, and not drifted so far that the page leaves its place on the
// screen. It watches every pointer sample ahead of everyone else: while pointers are
// down it stops its animation; when none is down any more it animates the view back
// within 0.2 s when it has left the acceptable range by more than 1 %. It never
// captures or refuses a pointer. Main thread only.
class DefaultCameraController : public CameraController, public input::InputHandler {
 public:
  static constexpr int kPriority = 5;
  static constexpr double kSnapBackSeconds = 0.2;

  DefaultCameraController(std::shared_ptr<Camera> camera,
                          std::shared_ptr<PageBounds> page_bounds,
                          std::shared_ptr<FrameState> frame_state,
                          std::shared_ptr<input::InputDispatch> dispatch,
                          std::shared_ptr<AnimationController> animation_controller);
  ~DefaultCameraController() override;

  void SetMargins(float top, float bottom, float left, float right) override;
  void SetFractionPadding(float padding) override;
  void StopAnimation() override;
  void SetView(const rect& world_window) override;
  void AnimateView(const rect& world_window, double seconds) override;

  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // The acceptable world window nearest to `view`. Changes nothing.
  rect ConstrainView(const rect& view) const;

  // The view animation started last, null when none is held.
  const FixedInterpAnimation<rect>* animation() const { return animation_.get(); }

 private:
  // Animates back into the acceptable range when the view has left it by more than 1 %.
  void SnapBackIfNeeded();
  // Replaces the running animation by one to `target`.
  void AnimateTo(const rect& target, double seconds);

  std::shared_ptr<Camera> camera_;
  std::shared_ptr<PageBounds> page_bounds_;
  // Top, bottom, left, right; screen pixels.
  float margin_top_ = 0;
  float margin_bottom_ = 0;
  float margin_left_ = 0;
  float margin_right_ = 0;
  float fraction_padding_ = 0.1f;
  std::shared_ptr<FrameState> frame_state_;
  // The view animator: the animation controller, the window's getter and setter and the
  // running animation (declared last, so that it goes first).
  std::shared_ptr<AnimationController> animation_controller_;
  std::function<rect()> get_window_;
  std::function<void(rect)> set_window_;
  std::unique_ptr<FixedInterpAnimation<rect>> animation_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_CAMERA_CONTROLLER_CAMERA_CONTROLLER_H_
