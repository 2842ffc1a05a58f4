/*
 * Runs pointer input through a rect selector and hands the selectable part of the result to the
 * owner. OnInput forwards the sample first and then looks for a selection, which HandleSelection
 * filters, logs and passes on. The tool does not clear the selector after the handover; an owner
 * does so by calling Enable, which resets it.
 */
#include "engine/realtime/rect_selection_tool.h"

#include <algorithm>
#include <string>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace tools {

namespace {

const glm::vec4 kSelectionColor(0.259f, 0.522f, 0.957f, 1.0f);

}  // namespace

RectSelectionTool::RectSelectionTool(const service::Registry& registry, SelectionOwner* owner)
    : Tool(0),
      selector_(registry, kSelectionColor, true),
      edit_tool_(owner),
      scene_graph_(registry.Get<SceneGraph>()) {
  CV_EXPECT_NOT_NULL(edit_tool_);
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  RegisterInputHandler(registry.Get<input::InputDispatch>());
}

RectSelectionTool::~RectSelectionTool() { SLOG(kLogTasks, "RectSelectionTool dtor"); }

void RectSelectionTool::Draw(const Camera& camera, double time) {
  selector_.Draw(camera, time);
}

void RectSelectionTool::Enable(bool on) {
  Tool::Enable(on);
  selector_.Reset();
}

input::CaptureResult RectSelectionTool::OnInput(const InputData& data, const Camera& camera) {
  const input::CaptureResult result = selector_.OnInput(data, camera);
  if (selector_.HasSelection()) HandleSelection(selector_.GetSelection(), camera);
  return result;
}

void RectSelectionTool::HandleSelection(std::vector<ElementId> ids, const Camera& camera) {
  // The filter runs after the selector has chosen, so a tap on an unselectable element that covers
  // a selectable one yields an empty list, not the element below.
  ids.erase(std::remove_if(ids.begin(), ids.end(),
                           [this](ElementId id) {
                             return !scene_graph_->GetElementMetadata(id).attributes.selectable;
                           }),
            ids.end());
  // The text is built only when the category is on, as it formats a string for each element.
  if (LogCategoryEnabled(kLogManipulation)) {
    std::string list;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) list += ", ";
      list += StringPrintf("%d", static_cast<int>(ids[i].Word()));
    }
    SLOG(kLogManipulation, "%s, %s", "selected elements: ", list.c_str());
  }
  // The owner may disable the tool from inside this call: ids is a copy, so resetting the selector
  // does not touch it.
  edit_tool_->OnElementsSelected(camera, ids);
}

}  // namespace tools
}  // namespace corvane
