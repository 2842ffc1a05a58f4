/*
 * Alternates between two inner tools: one picks elements, the other manipulates what was picked. A
 * selection hands over through OnElementsSelected, and a cancelled manipulation comes back through
 * Deselect. Changes between having and not having a selection are reported to the host as tool
 * events.
 */
#include "engine/realtime/edit_tool.h"

#include <utility>

#include "engine/public/host/public_events.h"
#include "engine/realtime/element_manipulation_tool_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "proto/vengine.pb.h"

namespace corvane {
namespace tools {

EditTool::EditTool(const service::Registry& registry)
    : EditTool(registry, std::make_unique<ElementManipulationToolRenderer>(registry)) {}

EditTool::EditTool(const service::Registry& registry,
                   std::unique_ptr<ElementManipulationToolRendererInterface> renderer)
    : Tool(0),
      selection_tool_(registry, this),
      manipulation_tool_(
          registry, true, [this] { Deselect(); }, ElementManipulationTool::TapCallback(),
          std::move(renderer)),
      frame_state_(registry.Get<FrameState>()),
      public_events_(registry.Get<PublicEvents>()) {
  CV_EXPECT_NOT_NULL(frame_state_.get());
  CV_EXPECT_NOT_NULL(public_events_.get());
}

EditTool::~EditTool() { SLOG(kLogTasks, "EditTool dtor"); }

void EditTool::Draw(const Camera& camera, double time) {
  selection_tool_.Draw(camera, time);
  manipulation_tool_.Draw(camera, time);
}

void EditTool::Update(const Camera& camera, double time) {
  selection_tool_.Update(camera, time);
  manipulation_tool_.Update(camera, time);
}

void EditTool::Enable(bool on) {
  // Set before Deselect, which reads it: when switching off, Deselect must report the lost
  // selection without enabling the selection tool again.
  edit_enabled_ = on;
  Deselect();
  if (!on) {
    // Commits a manipulation in progress, after the report above.
    manipulation_tool_.Enable(false);
    selection_tool_.Enable(false);
  }
}

input::CaptureResult EditTool::OnInput(const InputData& data, const Camera& camera) {
  (void)data;
  (void)camera;
  return input::CaptureResult::kRefuse;
}

void EditTool::Deselect() {
  if (!nothing_selected_) SendSelectionState(false);
  if (edit_enabled_) {
    manipulation_tool_.Enable(false);
    selection_tool_.Enable(true);
    nothing_selected_ = true;
  }
}

void EditTool::OnElementsSelected(const Camera& camera, const std::vector<ElementId>& ids) {
  // Both switches have to come before SetElements. A cancel inside that call runs Deselect, which
  // swaps the tools back; switching afterwards would undo this and leave an empty manipulation
  // active.
  selection_tool_.Enable(false);
  manipulation_tool_.Enable(true);
  // Cancels (and so deselects) when the list is empty or nothing of it is on screen.
  manipulation_tool_.SetElements(camera, ids);
  // Judged by what the manipulation tool holds now, not by the list it was given.
  const bool something_selected = manipulation_tool_.Enabled() && manipulation_tool_.HasSelection();
  // The two flags have opposite meanings, so they are equal exactly when the state has changed.
  // Replacing one selection by another gives false and true and sends nothing; after a cancel,
  // Deselect has already reported any loss and set nothing_selected_, so no second event follows.
  if (nothing_selected_ == something_selected) {
    nothing_selected_ = !something_selected;
    SendSelectionState(something_selected);
  }
  frame_state_->Poke();
}

void EditTool::SendSelectionState(bool something_selected) {
  proto::ToolEvent event;
  event.mutable_selection_state()->set_has_selection(something_selected);
  public_events_->ToolEventEmitted(event);
}

}  // namespace tools
}  // namespace corvane
