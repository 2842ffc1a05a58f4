#ifndef CORVANE_ENGINE_REALTIME_TOOL_H_
#define CORVANE_ENGINE_REALTIME_TOOL_H_

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"
#include "engine/rendering/idrawable.h"

namespace corvane {

class Camera;

// The tools the page can choose; the numbers travel in the page's tool parameters.
enum class ToolType : int32_t {
  MinTool = 0,  // Lower bound, never selected.
  Line = 1,
  Edit = 2,
  MagicEraser = 3,
  Query = 4,
  NoTool = 5,
  FilterChooser = 6,
  Pusher = 7,
  Crop = 8,
  MaxTool = 9,  // Upper bound, never selected.
};

// An interactive tool: drawn by the root renderer (background part, main part, overlay)
// and offered pointer samples as an input handler. A disabled tool refuses every new
// input through the handler's refuse flag. Main thread only.
class Tool : public IDrawable, public input::InputHandler {
 public:
  // `priority` is the input priority; higher is offered samples first.
  explicit Tool(int priority) : input::InputHandler(priority) {}
  ~Tool() override = default;

  // Every tool draws its main part (which may be nothing).
  void Draw(const Camera& camera, double time) override = 0;
  // Drawn right after the page background and grid.
  virtual void DrawBackground(const Camera& camera, double time) {
    (void)camera;
    (void)time;
  }
  // Drawn after the page border.
  virtual void DrawOverlay(const Camera& camera, double time) {
    (void)camera;
    (void)time;
  }
  // The colour of the page's tool parameters (float RGBA in [0, 1]); ignored by default.
  virtual void SetColor(const glm::vec4& color) { (void)color; }
  // Called once a frame, whether the tool is enabled or not.
  virtual void Update(const Camera& camera, double time) {
    (void)camera;
    (void)time;
  }
  virtual bool Enabled() const { return enabled_; }
  // Every tool supplies it: it applies the base rule (Tool::Enable) and then drops its
  // own gesture state.
  virtual void Enable(bool on) = 0;
  // Every tool supplies it; also the input handler's answer.
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override = 0;

 protected:
  bool enabled_ = true;
};

// The base rule: remember `on` and refuse every new input while disabled.
inline void Tool::Enable(bool on) {
  enabled_ = on;
  refuse_all_new_input_ = !on;
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_TOOL_H_
