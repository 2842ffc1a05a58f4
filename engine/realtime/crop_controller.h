#ifndef CORVANE_ENGINE_REALTIME_CROP_CONTROLLER_H_
#define CORVANE_ENGINE_REALTIME_CROP_CONTROLLER_H_

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"
#include "engine/rendering/idrawable.h"
#include "engine/rendering/shapes/shape.h"
#include "engine/rendering/shapes/shape_drawer.h"
#include "engine/util/animation/animated_value.h"

namespace corvane {

class AnimationController;
class Camera;
class CameraController;
class FrameState;
class GLResourceManager;
class IEngineListener;
class PageBounds;

namespace tools {

// One drag of the crop rectangle's edges, or of the whole rectangle.
struct CropDrag {
  // Bits of `edges`: the edges that follow the pointer.
  enum Edge : uint32_t { kTop = 1, kLeft = 2, kBottom = 4, kRight = 8 };

  // 0 moves the whole rectangle.
  uint32_t edges = 0;
  // World position of the pointer when the drag began.
  glm::vec2 start{0, 0};
  // The rectangle being edited.
  rect* target = nullptr;
  // World range the moved edges (or the moved rectangle) stay in.
  rect limits;
  // The target when the drag began.
  rect start_rect;
};

// Lets the user choose new page bounds. While crop mode is on, the whole background
// image (or page) is shown, the area outside the crop rectangle is dimmed, and the
// rectangle is framed and carries eight handles (four corner angles and four edge
// bars); dragging a handle moves its edges, and, unless moving is locked, a drag inside
// the rectangle moves it as a whole. Commit makes the rectangle the page bounds.
// Driven by the crop tool or by crop mode (the crop flag). An engine service; main
// thread only.
class CropController : public IDrawable, public input::IInputHandler {
 public:
  static constexpr int kPriority = 4;
  // Distance from a corner or an edge that grabs it.
  static constexpr float kTouchHitRadiusCm = 0.4f;
  static constexpr float kHitRadiusCm = 0.3f;
  // Closest an edge may come to the opposite edge during a drag.
  static constexpr float kMinSizePixels = 40;
  // The white frame around the rectangle; also the width of the thirds-grid lines.
  static constexpr float kFrameWidthCm = 0.03f;
  static constexpr float kHandleThicknessCm = 0.087f;
  // Arms of the corner angles; half the length of the edge bars.
  static constexpr float kHandleLengthCm = 0.3f;
  // Opacity of the thirds grid while a handle is held.
  static constexpr float kHighlight = 0.6f;
  static constexpr double kHighlightSeconds = 0.25;
  static constexpr double kViewSeconds = 0.5;
  static constexpr float kViewScale = 1.05f;

  CropController(std::shared_ptr<CameraController> camera_controller,
                 std::shared_ptr<Camera> camera, std::shared_ptr<PageBounds> page_bounds,
                 std::shared_ptr<GLResourceManager> gl_resources,
                 std::shared_ptr<IEngineListener> engine_listener,
                 std::shared_ptr<FrameState> frame_state,
                 std::shared_ptr<AnimationController> animation_controller);
  ~CropController() override;
  CropController(const CropController&) = delete;
  CropController& operator=(const CropController&) = delete;

  // Draws the dimming, the frame, the handles and, while a handle is held, the thirds
  // grid, whether or not crop mode is on (its drivers draw it only while it is).
  void Draw(const Camera& camera, double time) override;

  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;
  bool RefuseAllNewInput() override { return false; }
  int Priority() override { return kPriority; }

  // Switches crop mode. On: the crop rectangle and its limits are rebuilt from the page
  // (and the background image), the page is shown over the whole limits and the view
  // moves to them. Off: the page shows its bounds again and the view returns to them.
  void SetEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Makes the crop rectangle the page bounds (an engine change); crop mode stays on.
  // Logs an error and changes nothing while crop mode is off.
  void Commit();

  // 0 lets a touch inside the rectangle move it; 1 does not. Set by the drivers before
  // they switch crop mode on.
  void set_move_locked(int32_t locked) { move_locked_ = locked; }
  int32_t move_locked() const { return move_locked_; }

  const rect& crop_rect() const { return crop_rect_; }
  const rect& limits() const { return limits_; }
  // The running drag, null when none runs.
  const CropDrag* drag() const { return drag_.get(); }
  float highlight() const { return highlight_.Value(); }

 private:
  // Starts a drag when `data` grabs a handle (or, unlocked, lies inside the rectangle);
  // false when it grabs nothing.
  bool StartDrag(const InputData& data, const Camera& camera);
  void UpdateDrag(const InputData& data);
  // Drops the running drag, if any, and fades the thirds grid out.
  void EndDrag();
  void DrawRect(const Camera& camera, Shape& shape, const rect& r, double time);

  std::shared_ptr<CameraController> camera_controller_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<PageBounds> page_bounds_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<IEngineListener> engine_listener_;
  std::shared_ptr<FrameState> frame_state_;
  ShapeDrawer shape_drawer_;
  AnimatedValue<float> highlight_;
  Shape handle_shape_;
  Shape frame_shape_;
  Shape dim_shape_;
  rect limits_;
  rect crop_rect_;
  std::unique_ptr<CropDrag> drag_;
  int32_t move_locked_ = 0;
  bool enabled_ = false;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_CROP_CONTROLLER_H_
