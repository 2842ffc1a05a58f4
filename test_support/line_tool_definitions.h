#ifndef CORVANE_TEST_SUPPORT_LINE_TOOL_DEFINITIONS_H_
#define CORVANE_TEST_SUPPORT_LINE_TOOL_DEFINITIONS_H_

#include <memory>

#include "engine/input/input_dispatch.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/service/definition_list.h"
#include "engine/settings/flags.h"

namespace corvane {
namespace testing {

// The services a LineTool is built from, given by the test. An input dispatch or page
// bounds left empty is made fresh (a dispatch over `flags`, fake page bounds).
struct LineToolServices {
  std::shared_ptr<GLResourceManager> gl;
  std::shared_ptr<SceneGraph> graph;
  std::shared_ptr<FrameState> frame_state;
  std::shared_ptr<settings::Flags> flags;
  std::shared_ptr<LineToolDataSink> sink;
  std::shared_ptr<input::InputDispatch> dispatch;
  std::shared_ptr<PageBounds> page_bounds;
};

// Definitions for a registry that can build a LineTool: the given services, the repeat
// predictor, the physics input modeller, the line modifier factory and particles.
std::unique_ptr<service::DefinitionList> LineToolDefinitions(const LineToolServices& s);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_LINE_TOOL_DEFINITIONS_H_
