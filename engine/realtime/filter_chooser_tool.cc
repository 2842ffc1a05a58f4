/*
 * Turns the primary pointer's horizontal drag into a filter change on the background image, with
 * an animated preview. OnInput moves state_ through the gesture and, rather than jumping progress_
 * to the finger, starts an animation towards it; the animation controller then writes progress_ as
 * frames pass. DrawBackground cuts its band from progress_, and Update waits for the release
 * animation before it commits or resets. Within a frame the animations should advance before
 * Update, so that a finished one is acted on at once.
 */
#include "engine/realtime/filter_chooser_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shaders/textured_shader.h"
#include "engine/service/registry.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/interpolator.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

FilterChooserTool::FilterChooserTool(const service::Registry& registry)
    : Tool(0),
      gl_resources_(registry.Get<GLResourceManager>()),
      animation_controller_(registry.Get<AnimationController>()),
      quad_renderer_(gl_resources_) {
  CV_EXPECT_NOT_NULL(gl_resources_.get());
  CV_EXPECT_NOT_NULL(animation_controller_.get());
  ResetGesture();
  RegisterInputHandler(registry.Get<input::InputDispatch>());
}

FilterChooserTool::~FilterChooserTool() = default;

void FilterChooserTool::Draw(const Camera& camera, double time) {
  (void)camera;
  (void)time;
}

BackgroundImage* FilterChooserTool::GetBackgroundImage() const {
  BackgroundImage* image = nullptr;
  if (!gl_resources_->background_state->GetImage(&image)) return nullptr;
  return image;
}

// There is no check of state_: when idle, progress_ is 0 and both ends of the band coincide, so
// the width test below returns before drawing.
void FilterChooserTool::DrawBackground(const Camera& camera, double time) {
  (void)time;
  BackgroundImage* image = GetBackgroundImage();
  if (image == nullptr) return;
  // An image without a place on the page is not drawn by the background either, and
  // would give no texture coordinates.
  if (!image->HasArea()) return;
  Texture* texture = nullptr;
  if (!gl_resources_->texture_manager->GetTexture(image->TextureHandle(), &texture) ||
      texture == nullptr) {
    SLOG(kLogError, "Texture unavailable");
    return;
  }
  // OnInput limits the progress at 0 but not at 1, and a finger may leave the view. In a view 64
  // wide, a left swipe at progress 0.25 gives (1, 1) + (-1, 0) * 0.25 = (0.75, 1), a band from 48
  // to 64.
  const float q = std::min(std::max(progress_, 0.0f), 1.0f);
  const glm::vec2 ab = reveal_from_ + (reveal_to_ - reveal_from_) * q;
  const rect window = camera.WorldWindow();
  const float left = window.Left() + window.Width() * std::min(std::max(ab.x, 0.0f), 1.0f);
  const float right = window.Left() + window.Width() * std::min(std::max(ab.y, 0.0f), 1.0f);
  if (!(right - left > 0)) return;
  TexturedQuad quad;
  quad.dest = rect::FromSides(left, window.Bottom(), right, window.Top());
  quad.texture_rect = image->Bounds();
  quad_renderer_.Draw(camera, *texture, TexturedQuadEffect(preview_filter_), quad, true);
}

void FilterChooserTool::Update(const Camera& camera, double time) {
  (void)camera;
  (void)time;
  if (ProgressAnimationRunning()) return;
  if (state_ == kReverting) {
    ResetGesture();
  } else if (state_ == kCommitting) {
    Commit();
  }
}

void FilterChooserTool::Enable(bool on) {
  if (!on) {
    // A swipe the user pulled back is not stored.
    if (state_ == kSwiping || state_ == kCommitting) {
      // Commit does not wait for the animation, so the filter is stored even while the band covers
      // part of the view.
      Commit();
    } else if (state_ != kIdle) {
      ResetGesture();
    }
  }
  Tool::Enable(on);
}

input::CaptureResult FilterChooserTool::OnInput(const InputData& data, const Camera& camera) {
  // Cancel goes first because it can come together with TUp, which would otherwise commit the
  // swipe.
  if (data.Get(input::Cancel)) {
    ResetGesture();
    return input::CaptureResult::kRefuse;
  }
  if (!data.Get(input::Primary)) return input::CaptureResult::kCapture;
  const float x = data.screen_pos.x;
  // Checked before TDown, so a contact landing now keeps the filter, the sweep and last_progress_
  // instead of starting anew at its own position.
  if (state_ == kCommitting || state_ == kReverting) {
    // The new contact takes over the running preview.
    state_ = kSwiping;
  } else if (state_ == kIdle) {
    if (data.Get(input::TDown)) {
      ResetGesture();
      down_x_ = x;
      return input::CaptureResult::kCapture;
    }
    if (std::abs(x - down_x_) < kSwipeStartPixels) return input::CaptureResult::kCapture;
    // Set before the image is looked up, so a swipe without an image logs here once and not on
    // every move.
    state_ = kSwiping;
    BackgroundImage* image = GetBackgroundImage();
    if (image == nullptr) {
      SLOG(kLogError, "No bg to apply filter to");
      return input::CaptureResult::kCapture;
    }
    const bool to_the_right = x > down_x_;
    preview_filter_ = to_the_right ? NextTextureFilter(image->Filter())
                                   : PreviousTextureFilter(image->Filter());
    DropProgressAnimation();
    progress_ = 0;
    // Progress is measured from the screen edge, not from down_x_, so that the band ends at the
    // finger. At width 64 a right swipe at x = 16 and a left swipe at x = 48 both give 0.25.
    const float width = static_cast<float>(camera.ScreenDim().x);
    if (to_the_right) {
      reveal_from_ = glm::vec2(0, 0);
      reveal_to_ = glm::vec2(0, 1);
      sweep_from_x_ = 0;
      sweep_to_x_ = width;
    } else {
      reveal_from_ = glm::vec2(1, 1);
      reveal_to_ = glm::vec2(0, 1);
      sweep_from_x_ = width;
      sweep_to_x_ = 0;
    }
  }

  if (!data.Get(input::TUp)) {
    const float span = sweep_to_x_ - sweep_from_x_;
    float p = span != 0 ? (x - sweep_from_x_) / span : 0.0f;
    if (!(p >= 0)) p = 0;  // Also drops a NaN.
    AnimateProgressTo(p);
    // Compares finger positions, not the animated progress_, which lags behind. An unchanged
    // position counts as forward, and the release sample itself is not judged.
    moving_forward_ = p >= last_progress_;
    last_progress_ = p;
  } else if (moving_forward_) {
    state_ = kCommitting;
    AnimateProgressTo(1);
  } else {
    state_ = kReverting;
    AnimateProgressTo(0);
  }
  return input::CaptureResult::kCapture;
}

void FilterChooserTool::ResetGesture() {
  state_ = kIdle;
  // A running animation would go on writing progress_ after it is set to 0.
  DropProgressAnimation();
  progress_ = 0;
  moving_forward_ = true;
  // Every swipe judges its direction from its own start.
  last_progress_ = 0;
}

void FilterChooserTool::Commit() {
  BackgroundImage* image = GetBackgroundImage();
  if (image != nullptr) {
    image->SetFilter(preview_filter_);
  } else {
    SLOG(kLogError, "No bg to apply filter to");
  }
  ResetGesture();
}

// Dropping the old animation leaves progress_ where it was, so the new one carries on from there.
// The controller gets a plain pointer while the tool keeps ownership.
void FilterChooserTool::AnimateProgressTo(float target) {
  DropProgressAnimation();
  progress_animation_ = std::make_unique<FixedInterpAnimation<float>>(
      kAnimationSeconds, target, [this] { return progress_; },
      [this](float value) { progress_ = value; }, std::make_unique<LinearAnimationCurve>(),
      std::make_unique<Interpolator<float>>());
  animation_controller_->AddAnimation(progress_animation_.get());
}

void FilterChooserTool::DropProgressAnimation() { progress_animation_.reset(); }

bool FilterChooserTool::ProgressAnimationRunning() const {
  return progress_animation_ != nullptr && !progress_animation_->IsDone();
}

}  // namespace corvane
