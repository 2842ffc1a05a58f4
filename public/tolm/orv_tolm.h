#ifndef CORVANE_PUBLIC_TOLM_ORV_TOLM_H_
#define CORVANE_PUBLIC_TOLM_ORV_TOLM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "platform/kx/completion_callback.h"
#include "platform/kx/graphics3d.h"
#include "platform/kx/input_event.h"
#include "platform/kx/module.h"
#include "platform/kx/view.h"
#include "public/tolm/instance_engine.h"

namespace corvane {

class IDrawable;
class RenderTarget;

// The plug-in module: makes one `OrvInstance` per embedding element. Its composer
// makes each instance's engine (`ComposeDefaultEngine` unless told otherwise).
class OrvModule : public kx::Module {
 public:
  // Composes the whole engine (kx::CreateModule makes this one).
  OrvModule();
  explicit OrvModule(EngineComposer composer);
  ~OrvModule() override;

  kx::Instance* CreateInstance(KX_Instance instance) override;

 private:
  EngineComposer composer_;
};

// One embedding element: reads its attributes, makes the GL context, composes the
// engine with its host controller and document, presents frames, turns pointer events
// into engine input and hands page messages on. Main thread only.
class OrvInstance : public kx::Instance {
 public:
  // Attribute sizes outside [kMinAttributeSize, kMaxAttributeSize], or that are no
  // decimal integer, fall back to kDefaultAttributeSize.
  static constexpr int32_t kDefaultAttributeSize = 800;
  static constexpr int32_t kMinAttributeSize = 1;
  static constexpr int32_t kMaxAttributeSize = 100000;

  // Pointer ids of the mouse and wheel samples.
  static constexpr uint32_t kLeftMouseId = 0x10001;
  static constexpr uint32_t kRightMouseId = 0x10002;
  static constexpr uint32_t kWheelUpId = 0x10003;
  static constexpr uint32_t kWheelDownId = 0x10004;

  // Asks the host for mouse, wheel, touch and coalesced touch events.
  OrvInstance(KX_Instance instance, EngineComposer composer);
  // Empties the fatal hook when this instance installed it, deletes the GL owners and
  // the engine while the context is current, and releases the context last.
  ~OrvInstance() override;

  // Installs the fatal hook, reads the attributes, makes the context and the engine
  // and draws the first frame. Always true: every failure on the way is fatal.
  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;
  void DidChangeView(const kx::View& view) override;
  bool HandleInputEvent(const kx::InputEvent& event) override;
  // Hands the message to the page message protocol over the engine; dropped before
  // Init.
  void HandleMessage(const kx::Var& message) override;

  // --- Frames -----------------------------------------------------------------------
  // Draws one frame and asks for a swap; nothing while a swap is pending or before
  // the engine exists.
  void DrawFrame();
  // Posts DrawFrame to the main thread.
  void ScheduleFrame();
  // Frames per second the engine asks for; 0 when it needs none.
  int32_t target_fps() const { return target_fps_; }
  void set_target_fps(int32_t fps) { target_fps_ = fps; }

  // --- Read by the host controller and the page message protocol -----------------------
  // Null before Init.
  InstanceEngine* engine() { return engine_.get(); }
  const std::string& platform_id() const { return platform_id_; }
  bool single_buffer() const { return single_buffer_; }
  int32_t screen_rotation() const { return screen_rotation_; }
  bool frame_in_flight() const { return frame_in_flight_; }
  float device_scale() const { return device_scale_; }
  const std::shared_ptr<RenderTarget>& render_target() const { return render_target_; }

  // The view unit position (x, y) in the engine's screen units (device pixels, y from
  // the top; mirrored in single-buffer mode at rotation 180).
  glm::vec2 ToEngineScreenPosition(float x, float y) const;

  // True when all 16 world-to-NDC entries of `a` and `b` compare equal as floats.
  static bool ViewMatrixEquals(const Camera& a, const Camera& b);

 private:
  void InitGraphics(int32_t width, int32_t height, bool single_buffer);
  void CreateContext(int32_t width, int32_t height, bool single_buffer);
  // Whether the context was made and the host bound it.
  bool BindContext();

  void DrawFrameCallback(int32_t result);
  void OnSwapComplete(int32_t result);
  void BlitToScreen(glm::ivec2 size);
  void PostHwOverlay(bool enable);
  void RedrawDirtyRegion(int32_t result);

  bool HandleMouseEvent(const kx::MouseInputEvent& event);
  void HandleWheelEvent(const kx::WheelInputEvent& event);
  void HandleTouchEvent(const kx::TouchInputEvent& event);

  EngineComposer composer_;
  std::string platform_id_;

  int32_t target_fps_ = 0;
  std::unique_ptr<InstanceEngine> engine_;
  kx::Graphics3D context_;
  kx::CompletionCallbackFactory<OrvInstance> callback_factory_;
  glm::vec2 last_mouse_position_{0, 0};
  int32_t captured_mouse_button_ = -1;
  bool frame_in_flight_ = false;
  float device_scale_ = 1.0f;
  int32_t screen_rotation_ = 0;
  bool single_buffer_ = false;
  std::shared_ptr<RenderTarget> render_target_;
  std::unordered_set<uint32_t> active_touch_ids_;
  double last_redrawn_input_time_ = 0;
  bool redraw_posted_ = false;
  bool view_moving_ = false;
  Camera last_camera_;
  std::unique_ptr<IDrawable> background_renderer_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_TOLM_ORV_TOLM_H_
