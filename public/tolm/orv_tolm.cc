/*
 * Runs one embedded drawing surface: it parses the element's attributes, makes a GL context, has
 * the composer build the engine on it, and then presents frames and translates pointer events.
 * Frames form a loop in which DrawFrame asks for a swap and OnSwapComplete draws again while
 * target_fps_ is nonzero; frame_in_flight_ keeps a second frame from starting in between. In
 * single-buffer mode the engine draws into render_target_, and handled input also posts
 * RedrawDirtyRegion, which repaints just the box around new line points. Input goes through
 * ToEngineScreenPosition, which depends on the device scale from DidChangeView and on the mode
 * InitGraphics settled on. Deferred work runs through callback_factory_, so cancelling that
 * factory detaches it from the instance.
 */
#include "public/tolm/orv_tolm.h"

#include <GLES2/gl2.h>
#include <sys/time.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/rendering/baseGL/render_target.h"
#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/idrawable.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "platform/gles2/kxapi.h"
#include "platform/kx/message_loop.h"
#include "platform/kx/text_input_controller.h"
#include "platform/kx/var.h"

namespace corvane {

namespace {

// Input flag bits of the engine's samples.
constexpr uint32_t kInContact = 0x1;
// The bits are combined per sample: a left press is kInContact | kLeft | kTDown = 0xB, its release
// kLeft | kTUp = 0x12.
constexpr uint32_t kLeft = 0x2;
constexpr uint32_t kRight = 0x4;
constexpr uint32_t kTDown = 0x8;
constexpr uint32_t kTUp = 0x10;
constexpr uint32_t kWheelUp = 0x20;
constexpr uint32_t kWheelDown = 0x40;
constexpr uint32_t kCancel = 0x80;
constexpr uint32_t kEraser = 0x400;

// Input kinds of the engine's samples.
constexpr int32_t kMouse = 1;
constexpr int32_t kTouch = 2;
constexpr int32_t kPen = 3;

// The instance whose hook is installed; written on the main thread only.
OrvInstance* g_fatal_hook_owner = nullptr;

// Callers may add further fields to the returned dictionary before posting it, as PostHwOverlay
// does with "enable".
kx::VarDictionary EventOfType(const char* type) {
  kx::VarDictionary event;
  event.Set("event_type", kx::Var(type));
  return event;
}

// An attribute size: the leading decimal integer of `text` when it lies in
// [kMinAttributeSize, kMaxAttributeSize], else the default (logged).
int32_t ReadAttributeSize(const char* name, const char* text) {
  // A null text is read like an empty one, so it ends in the default and can still be printed by
  // the log call.
  const char* value = text ? text : "";
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE from an earlier call
  // would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(value, &end, 10);
  // No digits were consumed, as with "" or "wide". Trailing text is accepted: "64px" stops at the
  // 'p' and gives 64.
  if (end == value) {
    SLOG(kLogWarning, "Attribute %s is not a number: '%s'; using %d", name, value,
         OrvInstance::kDefaultAttributeSize);
    return OrvInstance::kDefaultAttributeSize;
  }
  // "0" and "100001" both fall back to 800. The range check also guarantees that the narrowing
  // cast below keeps the value.
  if (errno == ERANGE || parsed < OrvInstance::kMinAttributeSize ||
      parsed > OrvInstance::kMaxAttributeSize) {
    SLOG(kLogWarning, "Attribute %s: %s not in [%d, %d]; using %d", name, value,
         OrvInstance::kMinAttributeSize, OrvInstance::kMaxAttributeSize,
         OrvInstance::kDefaultAttributeSize);
    return OrvInstance::kDefaultAttributeSize;
  }
  return static_cast<int32_t>(parsed);
}

// An all-zero touch point stands for a touch the list does not hold.
bool IsAbsent(const kx::TouchPoint& point) {
  // A single nonzero field makes the point present: id 0 at (0, 0) with pressure 0.5 counts as a
  // touch. Only a point with every field zero is taken for a failed lookup.
  return point.id == 0 && point.position.x() == 0 && point.position.y() == 0 &&
         point.radius.x() == 0 && point.radius.y() == 0 && point.rotation_angle == 0 &&
         point.pressure == 0;
}

// A camera showing the world rectangle (0, 0)-(size) on a screen of that size.
Camera PixelCamera(glm::vec2 size) {
  Camera camera;
  camera.SetScreenDim(size);
  camera.SetWorldWindow(rect(0, 0, size.x, size.y));
  return camera;
}

}  // namespace

// --- OrvModule ----------------------------------------------------------------------

OrvModule::OrvModule(EngineComposer composer) : composer_(std::move(composer)) {}

OrvModule::~OrvModule() = default;

// Each instance gets its own copy of the composer, so the module can make further instances with
// the one it keeps. The module holds no pointer to what it returns.
kx::Instance* OrvModule::CreateInstance(KX_Instance instance) {
  return new OrvInstance(instance, composer_);
}

// --- OrvInstance: life cycle ----------------------------------------------------------

OrvInstance::OrvInstance(KX_Instance instance, EngineComposer composer)
    : kx::Instance(instance), composer_(std::move(composer)), callback_factory_(this) {
  RequestInputEvents(KX_INPUTEVENT_CLASS_MOUSE | KX_INPUTEVENT_CLASS_WHEEL |
                     KX_INPUTEVENT_CLASS_TOUCH | KX_INPUTEVENT_CLASS_COALESCED_TOUCH);
}

OrvInstance::~OrvInstance() {
  // Another instance's hook stays: its page must still hear "exit".
  if (g_fatal_hook_owner == this) {
    // The hook's lambda captures this, so it must not outlive the instance.
    SetFatalHook(nullptr);
    g_fatal_hook_owner = nullptr;
  }
  // Every GL object goes while its context is current; the context goes last.
  if (!context_.is_null()) glSetCurrentContextKXAPI(context_.kx_resource());
  // The background renderer and the render target were both made from the engine, so they are
  // dropped before it.
  background_renderer_.reset();
  active_touch_ids_.clear();
  render_target_.reset();
  // Drops pending swap, frame and redraw callbacks, which would otherwise run on a destroyed
  // instance.
  callback_factory_.CancelAll();
  engine_.reset();
  context_ = kx::Graphics3D();
  glSetCurrentContextKXAPI(0);
}

bool OrvInstance::Init(uint32_t argc, const char* argn[], const char* argv[]) {
  // Installed before any step that can fail, so that the page can be told "exit" even when Init
  // does not get as far as an engine.
  SetFatalHook([this]() { PostMessage(EventOfType("exit")); });
  g_fatal_hook_owner = this;

  platform_id_ = "Tolm/";
  int32_t width = kDefaultAttributeSize;
  int32_t height = kDefaultAttributeSize;
  bool single_buffer = false;
  bool passthrough_document = false;
  // Attributes are taken in the order given, so a repeated width or height overrides the earlier
  // one. Entries without a name are skipped; a missing value counts as empty, which for a size
  // means the default of 800.
  for (uint32_t i = 0; i < argc; ++i) {
    if (!argn || !argn[i]) continue;
    const std::string name = argn[i];
    const char* value = argv && argv[i] ? argv[i] : "";
    if (name == "width") {
      width = ReadAttributeSize("width", value);
    } else if (name == "height") {
      height = ReadAttributeSize("height", value);
    } else if (name == "use_msaa") {
      // Only the exact text "true" counts as on. The result is "Tolm/MSAA" or "Tolm/NoMSAA", and
      // it stays "Tolm/" when the attribute is not given.
      platform_id_ += std::strcmp(value, "true") == 0 ? "MSAA" : "NoMSAA";
    } else if (name == "use_single_buffer") {
      if (std::strcmp(value, "true") == 0) single_buffer = true;
    } else if (name == "vengine_type") {
      if (std::strcmp(value, "makeVEnginePassthroughDocument") == 0) {
        passthrough_document = true;
      }
    }
  }

  kx::TextInputController(this).SetTextInputType(KX_TEXTINPUT_TYPE_NONE);
  last_mouse_position_ = glm::vec2(0, 0);
  captured_mouse_button_ = -1;

  // Must come before the engine is composed, so that a context is current when GL objects are
  // made. It also sets single_buffer_, which says what was obtained, while the local single_buffer
  // is only what was asked for.
  InitGraphics(width, height, single_buffer);

  EngineConfig config;
  config.platform_id = platform_id_;
  config.viewport.set_width(static_cast<uint32_t>(width));
  config.viewport.set_height(static_cast<uint32_t>(height));
  config.viewport.set_ppi(72.0f);
  struct timeval now;
  gettimeofday(&now, nullptr);
  config.seed = static_cast<uint32_t>(now.tv_sec);
  config.passthrough_document = passthrough_document;

  engine_.reset();
  // The composer receives this instance while engine_ is still null, so engine() returns null
  // during the call. OnCreated runs only after the pointer is stored.
  engine_ = composer_(this, config);
  CV_EXPECT_NOT_NULL(engine_.get());
  engine_->OnCreated();

  // Tests the member, not the attribute: when the single-buffer context was refused, no target is
  // made and the engine draws without one.
  if (single_buffer_) {
    render_target_ = std::make_shared<RenderTarget>(engine_->gl_resources());
    render_target_->Resize(glm::ivec2(width, height));
    engine_->SetRenderTarget(render_target_);
    background_renderer_ = engine_->MakeBackgroundRenderer();
    engine_->AssignFlag(9, true);
  }

  DrawFrame();
  return true;
}

// --- GL context ---------------------------------------------------------------------

void OrvInstance::InitGraphics(int32_t width, int32_t height, bool single_buffer) {
  // Tries contexts in order of preference and returns at the first one the host binds. A later
  // attempt replaces the context of the failed one.
  kx::Module* module = kx::Module::Get();
  if (!glInitializeKXAPI(module ? module->get_browser_interface() : nullptr)) {
    CV_RUNTIME_ERROR("Unable to initialize GL KXAPI!");
  }
  // If this attempt fails, single_buffer_ stays false and screen_rotation_ stays 0, so the rest of
  // the class behaves as if single buffering had not been requested.
  if (single_buffer) {
    CreateContext(width, height, true);
    if (BindContext()) {
      glSetCurrentContextKXAPI(context_.kx_resource());
      single_buffer_ = true;
      PostMessage(EventOfType("single_buffer"));
      // Together with single_buffer_, this value makes ToEngineScreenPosition mirror y.
      screen_rotation_ = 180;
      SLOG(kLogHost, "Got context with MSAA and single buffer");
      return;
    }
  }
  CreateContext(width, height, false);
  if (BindContext()) {
    glSetCurrentContextKXAPI(context_.kx_resource());
    SLOG(kLogHost, "Got context with MSAA but no single buffer");
    return;
  }
  CreateContext(width, height, false);
  if (BindContext()) {
    glSetCurrentContextKXAPI(context_.kx_resource());
    SLOG(kLogHost, "Got context without MSAA or single buffer");
    return;
  }
  // Nothing may stay current once the last attempt has failed, so the context is released and
  // unset before the error is raised.
  context_ = kx::Graphics3D();
  glSetCurrentContextKXAPI(0);
  CV_RUNTIME_ERROR("Failed to set graphics context.");
}

void OrvInstance::CreateContext(int32_t width, int32_t height, bool single_buffer) {
  // The list is made of name and value pairs closed by KX_GRAPHICS3DATTRIB_NONE, so optional pairs
  // have to be appended before that terminator.
  std::vector<int32_t> attributes = {
      KX_GRAPHICS3DATTRIB_RED_SIZE,       8,
      KX_GRAPHICS3DATTRIB_GREEN_SIZE,     8,
      KX_GRAPHICS3DATTRIB_BLUE_SIZE,      8,
      KX_GRAPHICS3DATTRIB_ALPHA_SIZE,     0,
      KX_GRAPHICS3DATTRIB_DEPTH_SIZE,     16,
      KX_GRAPHICS3DATTRIB_STENCIL_SIZE,   0,
      KX_GRAPHICS3DATTRIB_WIDTH,          width,
      KX_GRAPHICS3DATTRIB_HEIGHT,         height,
      KX_GRAPHICS3DATTRIB_SAMPLES,        0,
      KX_GRAPHICS3DATTRIB_SAMPLE_BUFFERS, 0,
      KX_GRAPHICS3DATTRIB_SWAP_BEHAVIOR,  KX_GRAPHICS3DATTRIB_BUFFER_DESTROYED,
  };
  if (single_buffer) {
    attributes.push_back(KX_GRAPHICS3DATTRIB_SINGLE_BUFFER);
    attributes.push_back(1);
  }
  attributes.push_back(KX_GRAPHICS3DATTRIB_NONE);
  // Releases the previous context first, so that the old and new ones are not held at the same
  // time.
  context_ = kx::Graphics3D();
  context_ = kx::Graphics3D(this, attributes.data());
}

bool OrvInstance::BindContext() { return !context_.is_null() && BindGraphics(context_); }

void OrvInstance::DidChangeView(const kx::View& view) {
  // Stored even before there is an engine, because pointer positions are scaled by it too.
  device_scale_ = view.GetDeviceScale();
  const float w = static_cast<float>(view.GetRect().width()) * device_scale_;
  const float h = static_cast<float>(view.GetRect().height()) * device_scale_;
  // Buffers need whole pixels, so fractions are cut off: 33 view units at scale 1.25 are 41.25 and
  // give 41.
  const int32_t iw = static_cast<int32_t>(w);
  const int32_t ih = static_cast<int32_t>(h);
  context_.ResizeBuffers(iw, ih);
  // A hidden element may have no area: the target keeps its size until it has one.
  if (render_target_ && iw >= 1 && ih >= 1) {
    render_target_->Resize(glm::ivec2(iw, ih));
    render_target_->Clear(PixelCamera(glm::vec2(w, h)));
  }
  if (!engine_) return;
  proto::Viewport viewport;
  viewport.set_width(static_cast<uint32_t>(iw));
  viewport.set_height(static_cast<uint32_t>(ih));
  viewport.set_ppi(device_scale_ * 96.0f);
  engine_->SetViewport(viewport);
}

// --- Frames -------------------------------------------------------------------------

bool OrvInstance::ViewMatrixEquals(const Camera& a, const Camera& b) {
  const glm::mat4& ma = a.WorldToNdc();
  const glm::mat4& mb = b.WorldToNdc();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // Exact comparison, so the slightest camera change counts as movement. A NaN entry makes a
      // camera unequal even to itself.
      if (!(ma[c][r] == mb[c][r])) return false;
    }
  }
  return true;
}

void OrvInstance::DrawFrame() {
  // A request made while a swap is pending is dropped, not queued; OnSwapComplete carries on if
  // the engine still wants frames.
  if (frame_in_flight_ || !engine_) return;
  frame_in_flight_ = true;
  Camera& camera = engine_->camera();
  const bool unchanged = ViewMatrixEquals(last_camera_, camera);
  // The overlay message goes out only when movement starts or stops, not on each frame. The view
  // counts as still after one frame whose matrix equals the previous frame's.
  if (!view_moving_ && !unchanged) {
    view_moving_ = true;
    PostHwOverlay(false);
  } else if (view_moving_ && unchanged) {
    view_moving_ = false;
    PostHwOverlay(true);
  }
  // Copied before Draw, so a camera change made while drawing is noticed by the next frame's
  // comparison.
  last_camera_ = camera;
  engine_->Draw();
  if (render_target_) BlitToScreen(camera.ScreenDim());
  context_.SwapBuffers(callback_factory_.NewCallback(&OrvInstance::OnSwapComplete));
}

void OrvInstance::DrawFrameCallback(int32_t /*result*/) { DrawFrame(); }

void OrvInstance::OnSwapComplete(int32_t result) {
  // Only a successful swap clears frame_in_flight_. With target_fps_ at 0 the loop rests here
  // until DrawFrame is called again, directly or through ScheduleFrame.
  if (result == KX_OK) {
    frame_in_flight_ = false;
    if (target_fps_ != 0) DrawFrame();
    return;
  }
  if (result == KX_ERROR_NOMEMORY) {
    SLOG(kLogError, "Out of memory!");
  } else if (result == KX_ERROR_CONTEXT_LOST) {
    SLOG(kLogError, "Lost GL context!");
  } else {
    SLOG(kLogError, "An unknown error occurred: %d", result);
  }
  RunFatalHookAndExit();
}

void OrvInstance::ScheduleFrame() {
  // Deferred through the message loop, so a caller in the middle of engine work does not re-enter
  // drawing.
  kx::MessageLoop::GetForMainThread().PostWork(
      callback_factory_.NewCallback(&OrvInstance::DrawFrameCallback), 0);
}

void OrvInstance::BlitToScreen(glm::ivec2 size) {
  const glm::ivec2 target_size = render_target_->GetSize();
  // Nothing to show before the target has an area.
  if (target_size.x < 1 || target_size.y < 1 || size.x < 1 || size.y < 1) return;
  // Framebuffer 0 is the context's own buffer. The viewport takes the screen's size while the
  // camera spans the target's own size, as the two may differ after a view change.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  render_target_->Blit(PixelCamera(glm::vec2(target_size)),
                       TexturedQuadEffect(kFilterPlain));
}

void OrvInstance::PostHwOverlay(bool enable) {
  kx::VarDictionary event = EventOfType("hwoverlay");
  event.Set("enable", kx::Var(enable));
  PostMessage(event);
}

void OrvInstance::RedrawDirtyRegion(int32_t /*result*/) {
  // Cleared before the early returns below; otherwise a pass with nothing to draw would block all
  // later redraws.
  redraw_posted_ = false;
  if (!engine_ || !render_target_) return;
  std::vector<FatLinePoint> current, first, prediction;
  if (!engine_->LineToolPoints(&current, &first, &prediction)) return;
  if (current.empty() && first.empty()) return;

  std::vector<glm::vec2> points;
  float r = 0;
  for (const std::vector<FatLinePoint>* list : {&first, &current}) {
    for (const FatLinePoint& point : *list) {
      // Takes only points newer than those already redrawn, and moves the mark forward as it goes.
      // With the mark at 1.00, times 0.99, 1.00, 1.01 and 1.02 yield the last two and leave it at
      // 1.02.
      if (point.time > last_redrawn_input_time_) {
        last_redrawn_input_time_ = point.time;
        r = std::max(r, point.radius.x);
        points.push_back(point.position());
      }
    }
  }
  if (points.empty()) return;
  // Predicted points widen the box but do not move the time mark, so real points arriving later at
  // those times are still redrawn. Radii of 2 and 3 with a predicted 4 give r = 4.
  for (const FatLinePoint& point : prediction) {
    points.push_back(point.position());
    r = std::max(r, point.radius.x);
  }

  Camera& camera = engine_->camera();
  // The points lie on the line's path, so the negative inset grows their box by the largest radius
  // to take in the line's width.
  rect dirty = rect::CreateBoundingRect(points).Inset(glm::vec2(-r, -r));
  const rect page =
      camera.ConvertRect(engine_->PageDrawingRect(), CoordType::kWorldPosition,
                         CoordType::kScreenPosition);
  dirty = rect::Intersection(dirty, page);
  // Leaves before any GL state or the camera is touched, so there is nothing to restore.
  if (dirty.Empty()) return;

  const int32_t screen_height = camera.ScreenDim().y;
  glScissor(static_cast<GLint>(dirty.Left()),
            static_cast<GLint>(static_cast<float>(screen_height) - dirty.Bottom() -
                               dirty.Height()),
            static_cast<GLsizei>(dirty.Width()), static_cast<GLsizei>(dirty.Height()));
  // Stays on through the final blit, so the copy to the screen is limited to the dirty box as
  // well.
  glEnable(GL_SCISSOR_TEST);
  camera.FlipY();
  render_target_->Bind();
  const double t = engine_->CurrentTime();
  if (background_renderer_) background_renderer_->Draw(camera, t);
  engine_->DrawSceneAndLineTool(camera, t);
  // No swap is requested here: the blit writes straight to framebuffer 0, and frame_in_flight_
  // plays no part.
  BlitToScreen(camera.ScreenDim());
  // Undoes FlipY by rebuilding the matrices. A camera left flipped would differ from last_camera_
  // in DrawFrame and be reported as movement.
  camera.RecalculateMatrices();
  glDisable(GL_SCISSOR_TEST);
}

// --- Page messages --------------------------------------------------------------------

void OrvInstance::HandleMessage(const kx::Var& message) {
  if (engine_) engine_->HandleMessage(this, message);
}

// --- Input ----------------------------------------------------------------------------

bool OrvInstance::HandleInputEvent(const kx::InputEvent& event) {
  bool handled = false;
  switch (event.GetType()) {
    case KX_INPUTEVENT_TYPE_MOUSEDOWN:
    case KX_INPUTEVENT_TYPE_MOUSEUP:
    case KX_INPUTEVENT_TYPE_MOUSEMOVE:
    case KX_INPUTEVENT_TYPE_MOUSELEAVE:
      handled = HandleMouseEvent(kx::MouseInputEvent(event));
      break;
    case KX_INPUTEVENT_TYPE_TOUCHSTART:
    case KX_INPUTEVENT_TYPE_TOUCHMOVE:
    case KX_INPUTEVENT_TYPE_TOUCHEND:
    case KX_INPUTEVENT_TYPE_TOUCHCANCEL:
      HandleTouchEvent(kx::TouchInputEvent(event));
      handled = true;
      break;
    case KX_INPUTEVENT_TYPE_WHEEL:
      HandleWheelEvent(kx::WheelInputEvent(event));
      // Wheel input reaches the engine but is reported as unhandled, and it posts no line redraw.
      return false;
    default:
      return false;
  }
  // Several events arriving before the posted task runs share one redraw, since redraw_posted_
  // stays set until RedrawDirtyRegion starts.
  if (render_target_ && handled && !redraw_posted_) {
    redraw_posted_ = true;
    kx::MessageLoop::GetForMainThread().PostWork(
        callback_factory_.NewCallback(&OrvInstance::RedrawDirtyRegion), 0);
  }
  return handled;
}

bool OrvInstance::HandleMouseEvent(const kx::MouseInputEvent& event) {
  const kx::Point position = event.GetPosition();
  // Recorded before any filtering, because HandleWheelEvent uses this position even when no button
  // is held.
  last_mouse_position_ =
      glm::vec2(static_cast<float>(position.x()), static_cast<float>(position.y()));
  const KX_InputEvent_Type type = event.GetType();
  const int32_t button = event.GetButton();
  if (type == KX_INPUTEVENT_TYPE_MOUSEDOWN) {
    // One button owns the pointer at a time. With left held, a right press and its release are
    // both refused, and only the left release frees the capture.
    if (captured_mouse_button_ != -1) return false;
    captured_mouse_button_ = button;
  }
  // Moves and releases without an accepted press end here, so hovering produces no engine input.
  if (captured_mouse_button_ == -1) return false;
  if (type == KX_INPUTEVENT_TYPE_MOUSEUP || type == KX_INPUTEVENT_TYPE_MOUSELEAVE) {
    if (button != captured_mouse_button_) return false;
    captured_mouse_button_ = -1;
  }
  uint32_t flags = 0;
  switch (type) {
    case KX_INPUTEVENT_TYPE_MOUSEDOWN: flags = kInContact | kTDown; break;
    case KX_INPUTEVENT_TYPE_MOUSEUP: flags = kTUp; break;
    case KX_INPUTEVENT_TYPE_MOUSEMOVE: flags = kInContact; break;
    case KX_INPUTEVENT_TYPE_MOUSELEAVE: flags = kTUp; break;
    default: flags = 0; break;
  }
  uint32_t id = 0;
  if (button == KX_INPUTEVENT_MOUSEBUTTON_RIGHT) {
    flags |= kRight;
    id = kRightMouseId;
  } else if (button == KX_INPUTEVENT_MOUSEBUTTON_LEFT) {
    flags |= kLeft;
    id = kLeftMouseId;
  } else {
    // Other buttons are captured but never dispatched. While the middle button is held, a left
    // press is therefore refused until the middle one is released.
    return false;
  }
  if (!engine_) return false;
  const glm::vec2 p = ToEngineScreenPosition(last_mouse_position_.x, last_mouse_position_.y);
  engine_->DispatchInputWithoutPressure(kMouse, id, flags, event.GetTimeStamp(), p.x, p.y);
  return true;
}

void OrvInstance::HandleWheelEvent(const kx::WheelInputEvent& event) {
  const kx::FloatPoint delta = event.GetDelta();
  // Only a vertical delta above 0 selects the up values; zero and negative deltas take the down
  // ones. The two directions use separate pointer ids.
  uint32_t flags = kWheelDown;
  uint32_t id = kWheelDownId;
  if (delta.y() > 0.0f) {
    flags = kWheelUp;
    id = kWheelUpId;
  }
  if (!engine_) return;
  const glm::vec2 p = ToEngineScreenPosition(last_mouse_position_.x, last_mouse_position_.y);
  engine_->DispatchInput(kMouse, id, flags, event.GetTimeStamp(), p.x, p.y, delta.y(), -1.0f,
                         0.0f, 0.0f);
}

// Works in two passes: the first compares the event's touches with active_touch_ids_ and collects
// samples, the second dispatches them. The id set is therefore up to date before the engine sees
// any sample, and is kept up even without an engine.
void OrvInstance::HandleTouchEvent(const kx::TouchInputEvent& event) {
  struct PendingTouch {
    kx::TouchPoint point;
    uint32_t flags;
  };
  std::vector<PendingTouch> pending;
  const KX_InputEvent_Type type = event.GetType();
  const uint32_t count = event.GetTouchCount(KX_TOUCHLIST_TYPE_TARGETTOUCHES);
  pending.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const kx::TouchPoint t = event.GetTouchByIndex(KX_TOUCHLIST_TYPE_TARGETTOUCHES, i);
    // Being in the full touch list means the finger is still down; a lifted one appears only among
    // the target touches.
    const kx::TouchPoint down = event.GetTouchById(KX_TOUCHLIST_TYPE_TOUCHES, t.id);
    if (active_touch_ids_.count(t.id) == 0) {
      // Only a touch start with the touch down begins a touch. A move, lift or cancel
      // of a touch whose start never came here (or a start of a touch that is no
      // longer down) is no input: a down made up for it would never be lifted, and
      // would keep the engine drawing frames for it.
      if (type != KX_INPUTEVENT_TYPE_TOUCHSTART || IsAbsent(down)) {
        SLOG(kLogInput, "Touch %d was never started here: ignored", static_cast<int>(t.id));
        continue;
      }
      SLOG(kLogInput, "TOUCHSTART id: %d", static_cast<int>(t.id));
      pending.push_back({t, kInContact | kTDown});
      active_touch_ids_.insert(t.id);
      continue;
    }
    // The state is decided per finger, not by the event type. If 7 and 8 are down and 8 lifts, the
    // touch end still finds 7 in the list and sends it as a contact sample, while 8 gets kTUp.
    if (!IsAbsent(down)) {
      SLOG(kLogInput, "TOUCHMOVE id: %d", static_cast<int>(t.id));
      pending.push_back({t, kInContact});
    } else if (type == KX_INPUTEVENT_TYPE_TOUCHEND) {
      SLOG(kLogInput, "TOUCHEND id: %d", static_cast<int>(t.id));
      pending.push_back({t, kTUp});
      active_touch_ids_.erase(t.id);
    } else if (type == KX_INPUTEVENT_TYPE_TOUCHCANCEL) {
      SLOG(kLogInput, "TOUCHCANCEL id: %d", static_cast<int>(t.id));
      pending.push_back({t, kTUp | kCancel});
      active_touch_ids_.erase(t.id);
    } else {
      // An active touch that vanished without a lift or cancel is closed as cancelled, so that the
      // engine is not left with a pointer that stays down.
      SLOG(kLogInput, "Touch %d not active, but we never got an end!", static_cast<int>(t.id));
      pending.push_back({t, kTUp | kCancel});
      active_touch_ids_.erase(t.id);
    }
  }
  if (!engine_) return;
  const uint32_t modifiers = event.GetModifiers();
  const bool eraser = (modifiers & KX_INPUTEVENT_MODIFIER_ERASER) != 0;
  // The eraser modifier alone is enough to be treated as a pen, so eraser samples carry real
  // pressure.
  const bool pen = eraser || (modifiers & KX_INPUTEVENT_MODIFIER_PEN) != 0;
  const int32_t kind = pen ? kPen : kTouch;
  for (const PendingTouch& entry : pending) {
    // Fingers pass -1.0 in place of a pressure, as wheel samples do.
    const float pressure = pen ? entry.point.pressure : -1.0f;
    const glm::vec2 p =
        ToEngineScreenPosition(entry.point.position.x(), entry.point.position.y());
    const uint32_t flags = entry.flags | (eraser ? kEraser : 0u);
    engine_->DispatchInput(kind, entry.point.id, flags, event.GetTimeStamp(), p.x, p.y, 0.0f,
                           pressure, 0.0f, 0.0f);
  }
}

glm::vec2 OrvInstance::ToEngineScreenPosition(float x, float y) const {
  // At scale 2, (10, 5) becomes (20, 10). When mirrored on a screen 96 pixels high, y becomes 96 -
  // 10 = 86. The height comes from the engine's camera, so without an engine the point is only
  // scaled.
  glm::vec2 p(x * device_scale_, y * device_scale_);
  if (single_buffer_ && screen_rotation_ == 180 && engine_) {
    p.y = static_cast<float>(engine_->camera().ScreenDim().y) - p.y;
  }
  return p;
}

}  // namespace corvane
