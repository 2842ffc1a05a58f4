/*
 * Holds one tool per type and keeps at most the active one enabled. While read-only mode is set
 * the null tool stands in for the chosen tool, and one finger pans. Both a new choice and a flag
 * change disable the old tool before enabling the new one.
 */
#include "engine/realtime/tool_controller.h"

#include <utility>

#include "engine/camera_controller/pan_handler.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

void NullTool::Draw(const Camera&, double) {}

void NullTool::Update(const Camera&, double) {}

void NullTool::Enable(bool) {}

input::CaptureResult NullTool::OnInput(const InputData&, const Camera&) {
  return input::CaptureResult::kRefuse;
}

ToolController::ToolController(std::shared_ptr<PanHandler> pan_handler,
                               std::shared_ptr<settings::Flags> flags)
    : pan_handler_(std::move(pan_handler)), flags_(std::move(flags)) {
  CV_EXPECT_NOT_NULL(pan_handler_.get());
  CV_EXPECT_NOT_NULL(flags_.get());
  // Read before the first SetToolType, which depends on it; listening starts last, once the null
  // tool is in place.
  suspended_ = flags_->GetFlag(settings::Flag::kReadOnlyMode);
  auto null_tool = std::make_unique<NullTool>();
  null_tool->Enable(false);
  tools_[ToolType::NoTool] = std::move(null_tool);
  SetToolType(ToolType::NoTool);
  flags_->AddListener(this);
}

ToolController::~ToolController() = default;

void ToolController::AddTool(ToolType type, std::unique_ptr<Tool> tool) {
  CV_EXPECT_NOT_NULL(tool.get());
  // Done before the insertion, so a tool turned away for a duplicate type has been disabled too.
  tool->Enable(false);
  tools_.emplace(type, std::move(tool));
}

Tool* ToolController::Find(ToolType type) const {
  auto it = tools_.find(type);
  return it == tools_.end() ? nullptr : it->second.get();
}

Tool* ToolController::ActiveTool() const {
  return Find(suspended_ ? ToolType::NoTool : chosen_type_);
}

Tool* ToolController::ChosenTool() const { return Find(chosen_type_); }

void ToolController::SetToolType(ToolType type) {
  if (Find(type) == nullptr) return;
  // While suspended, the active tool is the null tool before and after, so only the choice is
  // recorded. Choosing the current type again turns its tool off and on.
  if (Tool* before = ActiveTool()) before->Enable(false);
  chosen_type_ = type;
  if (Tool* after = ActiveTool()) after->Enable(true);
  UpdateOneFingerPan();
}

void ToolController::UpdateOneFingerPan() {
  pan_handler_->EnableOneFingerPan(suspended_ || chosen_type_ == ToolType::NoTool);
}

void ToolController::Update(const Camera& camera, double time) {
  // The map has no fixed order, so tools must not rely on being updated in turn.
  for (auto& entry : tools_) entry.second->Update(camera, time);
}

void ToolController::OnFlagChanged(settings::Flag flag, bool value) {
  if (flag != settings::Flag::kReadOnlyMode) return;
  // Flags notify on every assignment; only a change of the value switches tools, so a
  // repeated value never drops a gesture in progress.
  if (value == suspended_) return;
  if (value) {
    if (Tool* chosen = ChosenTool()) chosen->Enable(false);
    suspended_ = true;
    if (Tool* active = ActiveTool()) active->Enable(true);
    pan_handler_->EnableOneFingerPan(true);
  } else {
    // Cleared first, so that SetToolType sees the chosen tool as active: it is turned off, then
    // on.
    suspended_ = false;
    // The NullTool's Enable does nothing, so this re-enables the chosen tool only.
    SetToolType(chosen_type_);
  }
}

}  // namespace corvane
