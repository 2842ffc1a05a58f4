#ifndef CORVANE_ENGINE_REALTIME_EDIT_TOOL_H_
#define CORVANE_ENGINE_REALTIME_EDIT_TOOL_H_

#include <memory>
#include <vector>

#include "engine/realtime/element_manipulation_tool.h"
#include "engine/realtime/element_manipulation_tool_renderer_interface.h"
#include "engine/realtime/rect_selection_tool.h"
#include "engine/realtime/tool.h"
#include "engine/util/element_id.h"

namespace corvane {

class FrameState;
class PublicEvents;

namespace service {
class Registry;
}  // namespace service

namespace tools {

// The tool of ToolType::Edit: a rectangle selects elements, which can then be moved and
// scaled until the selection is dropped. Of its two inner tools exactly one is enabled
// while the edit tool is: the rect selection tool while nothing is selected, the element
// manipulation tool while a selection is held. Each change between something and nothing
// selected is reported as a tool event with the selection state. Refuses all input
// itself; the inner tools take input through handlers of their own (priority 0 and 2).
// Main thread only.
class EditTool : public Tool, public SelectionOwner {
 public:
  // The manipulation tool shows its selection through an ElementManipulationToolRenderer
  // made from the registry.
  explicit EditTool(const service::Registry& registry);
  // The same with another renderer for the manipulation tool, which takes it over.
  EditTool(const service::Registry& registry,
           std::unique_ptr<ElementManipulationToolRendererInterface> renderer);
  ~EditTool() override;
  EditTool(const EditTool&) = delete;
  EditTool& operator=(const EditTool&) = delete;

  // The rubber band, then the manipulation preview on top.
  void Draw(const Camera& camera, double time) override;
  void Update(const Camera& camera, double time) override;
  bool Enabled() const override { return edit_enabled_; }
  // Drops any selection (reporting it), committing a manipulation in progress; enabling
  // leaves the edit tool selecting, disabling switches both inner tools off.
  void Enable(bool on) override;
  // Always refuses: the inner tools take the input.
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // Drops the selection: reports "nothing selected" when the last report said otherwise,
  // and, while the edit tool is enabled, goes back to rectangle selection. The page's
  // deselect command ends here.
  void Deselect();

  // SelectionOwner: the rect selection tool found `ids` (possibly none).
  void OnElementsSelected(const Camera& camera, const std::vector<ElementId>& ids) override;

  // What the last report said (true before any).
  bool nothing_selected() const { return nothing_selected_; }
  const RectSelectionTool& selection_tool() const { return selection_tool_; }
  const ElementManipulationTool& manipulation_tool() const { return manipulation_tool_; }

 private:
  void SendSelectionState(bool something_selected);

  bool edit_enabled_ = false;
  bool nothing_selected_ = true;
  RectSelectionTool selection_tool_;
  ElementManipulationTool manipulation_tool_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<PublicEvents> public_events_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_EDIT_TOOL_H_
