#ifndef CORVANE_ENGINE_REALTIME_QUERY_TOOL_H_
#define CORVANE_ENGINE_REALTIME_QUERY_TOOL_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/realtime/rect_selector.h"
#include "engine/realtime/tool.h"
#include "engine/util/element_id.h"

namespace corvane {

class IEngineListener;
class SceneGraph;

namespace service {
class Registry;
}  // namespace service

// Lets the user ask which elements lie in part of the page: a grey rubber band (or a
// tap) whose every pointer-up reports the elements it touches, with uuid, world bounds
// and texture uri, as a tool event. Changes nothing. Main thread only.
class QueryTool : public Tool {
 public:
  explicit QueryTool(const service::Registry& registry);
  ~QueryTool() override;

  void Draw(const Camera& camera, double time) override;
  // The base rule, then the selector is reset (the band disappears).
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // Sends one report. Ids the scene no longer holds are left out.
  void SendQueryResult(const std::vector<ElementId>& ids, glm::vec2 start, glm::vec2 end,
                       const Camera& camera);

  const RectSelector& selector() const { return selector_; }

 private:
  RectSelector selector_;
  glm::vec2 query_start_{0, 0};
  std::shared_ptr<IEngineListener> engine_listener_;
  std::shared_ptr<SceneGraph> scene_graph_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_QUERY_TOOL_H_
