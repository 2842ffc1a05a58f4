/*
 * Limits which part of the world the camera may show and moves it back when it strays. Requested
 * windows and pointer samples both pass through ConstrainView, which returns an acceptable window
 * without touching the camera. SetView writes that result at once, while AnimateView and the
 * snap-back hand it to AnimateTo. The one animation held here reads and writes the camera through
 * two stored functions, stepped by the animation controller. Margins and padding are only stored,
 * and take part at the next ConstrainView.
 */
#include "engine/camera_controller/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/interpolator.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {

// Views within 1 % of a limit pass it.
constexpr float kSlack = 1.01f;
// Screen pixels; smaller off-page corrections are not worth a move.
constexpr float kMinOffPageCorrection = 0.1f;
// At least a fifth of the screen stays usable in each direction, whatever the margins.
constexpr float kMaxMarginFraction = 0.4f;

// A margin as a share of the screen extent, limited to [0, 0.4] (0 when undefined).
float MarginFraction(float margin, float extent) {
  const float f = margin / extent;
  // A zero margin on a zero extent gives NaN, which fails the comparison and so counts as 0, as do
  // negative margins.
  return f > 0 ? std::min(f, kMaxMarginFraction) : 0.0f;
}

}  // namespace

DefaultCameraController::DefaultCameraController(
    std::shared_ptr<Camera> camera, std::shared_ptr<PageBounds> page_bounds,
    std::shared_ptr<FrameState> frame_state, std::shared_ptr<input::InputDispatch> dispatch,
    std::shared_ptr<AnimationController> animation_controller)
    : input::InputHandler(kPriority),
      camera_(std::move(camera)),
      page_bounds_(std::move(page_bounds)),
      frame_state_(std::move(frame_state)),
      animation_controller_(std::move(animation_controller)) {
  // The functions hold a plain pointer, valid because camera_ keeps the camera alive as long as
  // this object. It is read from the member since the parameter has been moved from.
  Camera* view = camera_.get();
  get_window_ = [view] { return view->WorldWindow(); };
  set_window_ = [view](rect r) { view->SetWorldWindow(r); };
  // Registered last, once the members that OnInput uses are set.
  RegisterInputHandler(std::move(dispatch));
}

DefaultCameraController::~DefaultCameraController() { animation_.reset(); }

void DefaultCameraController::SetMargins(float top, float bottom, float left, float right) {
  margin_top_ = top;
  margin_bottom_ = bottom;
  margin_left_ = left;
  margin_right_ = right;
}

// The padding works in two ways: at 0.1 a 1000 unit page may be zoomed out to 1100 units, and a
// page edge may come 100 px into a 1000 px screen.
void DefaultCameraController::SetFractionPadding(float padding) { fraction_padding_ = padding; }

void DefaultCameraController::StopAnimation() { animation_.reset(); }

void DefaultCameraController::SetView(const rect& world_window) {
  // Comes before the checks, so a running animation ends even when the window is then refused, and
  // cannot overwrite the new one.
  StopAnimation();
  if (!page_bounds_->HasBounds()) return;
  const rect target = ConstrainView(world_window);
  // A constrained window can still be impossible to show: a 100 x 0 crop area gives zoom-out
  // bounds of 110 x 0.
  if (!camera_->CanShowWorldWindow(target)) {
    SLOG(kLogWarning, "not showing the invalid world window %s", target.ToString().c_str());
    return;
  }
  camera_->SetWorldWindow(target);
}

void DefaultCameraController::AnimateView(const rect& world_window, double seconds) {
  // Without bounds there is no acceptable window to go to.
  if (!page_bounds_->HasBounds()) return;
  const rect target = ConstrainView(world_window);
  if (!camera_->CanShowWorldWindow(target)) {
    SLOG(kLogWarning, "not animating to the invalid world window %s",
         target.ToString().c_str());
    return;
  }
  // Reached only with a showable target; a refused request leaves an earlier animation running.
  AnimateTo(target, seconds);
}

input::CaptureResult DefaultCameraController::OnInput(const InputData& data, const Camera&) {
  // Lifting one of two fingers still leaves a pointer down, so the snap-back waits for the last
  // one. Hover samples count as none down and can start it too.
  if (!page_bounds_->HasBounds() || data.pointers_down != 0) {
    StopAnimation();
  } else {
    SnapBackIfNeeded();
  }
  return input::CaptureResult::kNone;
}

rect DefaultCameraController::ConstrainView(const rect& view) const {
  const rect page = page_bounds_->DisplayBounds();
  rect zoom_out = page.Scale(1 + fraction_padding_);
  SLOG(kLogCamera, "page bounds: %s, zoomOutBounds: %s", page.ToString().c_str(),
       zoom_out.ToString().c_str());

  const glm::ivec2 dim = camera_->ScreenDim();
  const float screen_w = static_cast<float>(dim.x);
  const float screen_h = static_cast<float>(dim.y);

  if (margin_top_ != 0 || margin_bottom_ != 0 || margin_left_ != 0 || margin_right_ != 0) {
    const float ft = MarginFraction(margin_top_, screen_h);
    const float fb = MarginFraction(margin_bottom_, screen_h);
    const float fl = MarginFraction(margin_left_, screen_w);
    const float fr = MarginFraction(margin_right_, screen_w);
    const float usable_w = screen_w - fl * screen_w - fr * screen_w;
    const float usable_h = screen_h - fb * screen_h - ft * screen_h;
    // The zoomed-out page fills exactly the usable area when the grown bounds fill the
    // screen.
    const rect fitted = zoom_out.ContainingRectWithAspectRatio(usable_w / usable_h);
    // Dividing by the share the margins leave makes the fitted rectangle that share of the whole.
    // With a top margin of 100 on a 1000 x 1000 screen and a 1000 x 1000 page, 1222.2 x 1100 grows
    // to 1222.2 x 1222.2, with the top at 672.2. The 0.4 limit per side keeps the divisor at about
    // 0.2 or more.
    const float grown_w = fitted.Width() / (1 - (fl + fr));
    const float grown_h = fitted.Height() / (1 - (ft + fb));
    zoom_out = rect::FromSides(fitted.Left() - fl * grown_w, fitted.Bottom() - fb * grown_h,
                               fitted.Right() + fr * grown_w, fitted.Top() + ft * grown_h);
    SLOG(kLogCamera, "zoom bounds after margin correction: %s", zoom_out.ToString().c_str());
  }

  // Both sides must exceed the limit, so a 1200 x 1000 view of a 1000 x 1000 page passes.
  if (view.Width() > zoom_out.Width() * kSlack && view.Height() > zoom_out.Height() * kSlack) {
    SLOG(kLogCamera, "zoomed out too far, animating from %s to %s", view.ToString().c_str(),
         zoom_out.ToString().c_str());
    return zoom_out;
  }
  // While the whole page is in sight nothing else applies.
  if (view.Scale(kSlack).Contains(page)) return view;
  // Nothing to measure against on a screen or with a window that cannot be shown.
  if (!camera_->CanShowWorldWindow(view) || dim.x <= 0 || dim.y <= 0) return view;

  rect result = view;
  Camera cam = *camera_;
  cam.SetWorldWindow(view);

  // Taken from Bounds, not DisplayBounds, so cropping does not change the zoom-in limit.
  const float min_width = page_bounds_->Bounds().Width() / 10;
  const bool zoomed_in = min_width > view.Width();
  SLOG(kLogCamera, "zoomed in too far: %d", zoomed_in ? 1 : 0);
  if (zoomed_in) {
    result = view.Scale(min_width / view.Width());
    // The drift below must be measured at the widened zoom, or its pixel distances would not fit
    // the returned window.
    cam.SetWorldWindow(result);
  }

  // A page edge may come no further into the screen than the padding; a page smaller on
  // screen than the screen less the padding on both sides is centred instead.
  const rect converted = cam.ConvertRect(page, CoordType::kWorldPosition,
                                         CoordType::kScreenPosition);
  const rect p(converted.Leftbottom(), converted.Righttop());
  // With this padding at most one edge per axis can be out of place. At zoom 2, a left edge 140 px
  // into a 1000 px screen gives dx = 40, which moves the window 20 world units towards the page.
  const float px = std::max(fraction_padding_, (1 - p.Width() / screen_w) * 0.5f);
  float dx = 0;
  if (p.Right() < (1 - px) * screen_w) dx = p.Right() - (1 - px) * screen_w;
  if (p.Left() - px * screen_w > 0) dx += p.Left() - px * screen_w;
  const float py = std::max(fraction_padding_, (1 - p.Height() / screen_h) * 0.5f);
  float dy = 0;
  if (p.Top() < (1 - py) * screen_h) dy = p.Top() - (1 - py) * screen_h;
  if (p.Bottom() - py * screen_h > 0) dy += p.Bottom() - py * screen_h;

  if (zoomed_in || std::sqrt(dx * dx + dy * dy) > kMinOffPageCorrection) {
    result = result + cam.ConvertPoint(glm::vec2(dx, dy), CoordType::kScreenDistance,
                                       CoordType::kWorldDistance);
    SLOG(kLogCamera, "looking too far off page, animating from %s to %s",
         view.ToString().c_str(), result.ToString().c_str());
    return result;
  }
  return view;
}

void DefaultCameraController::SnapBackIfNeeded() {
  // Without this, each further sample would restart the snap-back from the beginning.
  if (animation_ != nullptr && !animation_->IsDone()) return;
  const rect current = camera_->WorldWindow();
  const rect target = ConstrainView(current);
  // Containment both ways compares size and position together. The 1 % is split between two sides:
  // a 200 unit wide view gains 1 unit per side, so a shift of 4 starts the animation.
  if (current.Scale(kSlack).Contains(target) && target.Scale(kSlack).Contains(current)) return;
  if (!camera_->CanShowWorldWindow(target)) return;
  AnimateTo(target, kSnapBackSeconds);
}

void DefaultCameraController::AnimateTo(const rect& target, double seconds) {
  animation_.reset();
  animation_ = std::make_unique<FixedInterpAnimation<rect>>(
      seconds, target, get_window_, set_window_, std::make_unique<SmoothStepAnimationCurve>(),
      std::make_unique<Interpolator<rect>>());
  // The animation controller gets a plain pointer while ownership stays here, so resetting
  // animation_ is what ends the animation.
  animation_controller_->AddAnimation(animation_.get());
}

}  // namespace corvane
