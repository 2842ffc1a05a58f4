#ifndef CORVANE_ENGINE_REALTIME_RECT_SELECTION_TOOL_H_
#define CORVANE_ENGINE_REALTIME_RECT_SELECTION_TOOL_H_

#include <memory>
#include <vector>

#include "engine/realtime/rect_selector.h"
#include "engine/realtime/tool.h"
#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

namespace service {
class Registry;
}  // namespace service

namespace tools {

// What the rect selection tool hands its selection to (the edit tool).
class SelectionOwner {
 public:
  virtual ~SelectionOwner() = default;
  virtual void OnElementsSelected(const Camera& camera, const std::vector<ElementId>& ids) = 0;
};

// The selecting half of the edit tool: a blue rubber band, or a tap on the topmost
// element; the selectable elements found are handed to the owner. Not registered with
// the tool controller: the owner creates, enables and disables it. Main thread only.
class RectSelectionTool : public Tool {
 public:
  // `owner` is not owned and outlives the tool.
  RectSelectionTool(const service::Registry& registry, SelectionOwner* owner);
  ~RectSelectionTool() override;

  void Draw(const Camera& camera, double time) override;
  // The base rule, then the selector is reset (selection and band dropped).
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // Drops the elements that are not selectable, keeping the order of the rest, and hands
  // the remainder to the owner, also when none is left.
  void HandleSelection(std::vector<ElementId> ids, const Camera& camera);

  const RectSelector& selector() const { return selector_; }

 private:
  RectSelector selector_;
  SelectionOwner* edit_tool_;
  std::shared_ptr<SceneGraph> scene_graph_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_RECT_SELECTION_TOOL_H_
