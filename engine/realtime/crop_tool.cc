/*
 * Adapts the shared crop controller to the tool interface: enabling, input and overlay drawing are
 * passed on to it, and the tool keeps no crop state of its own.
 */
#include "engine/realtime/crop_tool.h"

#include "engine/input/input_dispatch.h"
#include "engine/realtime/crop_controller.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace tools {

CropTool::CropTool(const service::Registry& registry)
    : Tool(kPriority), crop_controller_(registry.Get<CropController>()) {
  CV_EXPECT_NOT_NULL(crop_controller_.get());
  RegisterInputHandler(registry.Get<input::InputDispatch>());
}

CropTool::~CropTool() { SLOG(kLogTasks, "CropTool dtor"); }

void CropTool::Draw(const Camera& camera, double time) {
  (void)camera;
  (void)time;
}

void CropTool::DrawOverlay(const Camera& camera, double time) {
  crop_controller_->Draw(camera, time);
}

void CropTool::Enable(bool on) {
  Tool::Enable(on);
  // Clears a lock left by CropMode, which sets its own again each time the flag shows crop mode.
  crop_controller_->set_move_locked(0);
  crop_controller_->SetEnabled(on);
}

input::CaptureResult CropTool::OnInput(const InputData& data, const Camera& camera) {
  return crop_controller_->OnInput(data, camera);
}

}  // namespace tools
}  // namespace corvane
