#ifndef CORVANE_ENGINE_REALTIME_CROP_TOOL_H_
#define CORVANE_ENGINE_REALTIME_CROP_TOOL_H_

#include <memory>

#include "engine/realtime/tool.h"

namespace corvane {

namespace service {
class Registry;
}  // namespace service

namespace tools {

class CropController;

// The crop tool: choosing it switches crop mode on (with moving the whole rectangle
// allowed), and choosing another tool switches it off. The crop display is drawn in the
// tool's overlay slot, after the page border; input goes to the crop controller.
// Main thread only.
class CropTool : public Tool {
 public:
  static constexpr int kPriority = 4;

  // Takes the crop controller and the input dispatch from the registry and registers
  // with the dispatch.
  explicit CropTool(const service::Registry& registry);
  ~CropTool() override;

  void Draw(const Camera& camera, double time) override;
  void DrawOverlay(const Camera& camera, double time) override;
  // The base rule, then crop mode follows `on`, a touch inside the rectangle moving it.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

 private:
  std::shared_ptr<CropController> crop_controller_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_CROP_TOOL_H_
