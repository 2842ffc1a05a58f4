#ifndef CORVANE_ENGINE_REALTIME_FILTER_CHOOSER_TOOL_H_
#define CORVANE_ENGINE_REALTIME_FILTER_CHOOSER_TOOL_H_

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/realtime/tool.h"
#include "engine/util/animation/fixed_interp_animation.h"

namespace corvane {

class AnimationController;
class GLResourceManager;

namespace service {
class Registry;
}  // namespace service

// Chooses the filter of the background image by a horizontal swipe: a swipe to the right
// previews the next filter, to the left the previous one. The preview covers the view
// from the screen edge behind the finger up to the finger; on release it either grows to
// the whole view and the filter is stored on the image, or shrinks away and the old
// filter stays. Drawn right after the page background, under the strokes. Main (GL)
// thread only.
class FilterChooserTool : public Tool {
 public:
  // Screen pixels the finger must travel horizontally before a swipe starts.
  static constexpr float kSwipeStartPixels = 5.0f;
  // Every change of the reveal is animated linearly over this many seconds.
  static constexpr double kAnimationSeconds = 0.05;

  enum State : int32_t {
    kIdle = 0,
    kSwiping = 1,
    kCommitting = 2,
    kReverting = 3,
  };

  explicit FilterChooserTool(const service::Registry& registry);
  ~FilterChooserTool() override;

  void Draw(const Camera& camera, double time) override;
  void DrawBackground(const Camera& camera, double time) override;
  // Ends a release animation once it is done: stores the filter after a forward release,
  // forgets it after a backward one.
  void Update(const Camera& camera, double time) override;
  // Switching off while swiping or committing stores the previewed filter; a reverting
  // swipe is only dropped. Then the base rule.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  State state() const { return static_cast<State>(state_); }
  TextureFilter preview_filter() const { return preview_filter_; }
  float progress() const { return progress_; }

 private:
  void ResetGesture();
  void Commit();
  void AnimateProgressTo(float target);
  void DropProgressAnimation();
  bool ProgressAnimationRunning() const;
  BackgroundImage* GetBackgroundImage() const;

  int32_t state_ = kIdle;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<AnimationController> animation_controller_;
  TexturedQuadRenderer quad_renderer_;
  TextureFilter preview_filter_ = kFilterPlain;
  float down_x_ = 0;
  // The band spans from x fraction a to b of the view, (a, b) being reveal_from_ blended
  // towards reveal_to_ by the progress.
  glm::vec2 reveal_from_{0, 0};
  glm::vec2 reveal_to_{0, 0};
  // The screen x at which the progress is 0 and 1.
  float sweep_from_x_ = 0;
  float sweep_to_x_ = 0;
  float progress_ = 0;
  std::unique_ptr<FixedInterpAnimation<float>> progress_animation_;
  bool moving_forward_ = true;
  float last_progress_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_FILTER_CHOOSER_TOOL_H_
