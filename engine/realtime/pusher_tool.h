#ifndef CORVANE_ENGINE_REALTIME_PUSHER_TOOL_H_
#define CORVANE_ENGINE_REALTIME_PUSHER_TOOL_H_

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/realtime/element_manipulation_tool.h"
#include "engine/realtime/pusher_selector.h"
#include "engine/realtime/tool.h"
#include "engine/scene/frame_state/frame_state.h"
#include "proto/vengine.pb.h"

namespace corvane {

class IEngineListener;
class SceneGraph;

namespace service {
class Registry;
}  // namespace service

namespace tools {

// The tool of ToolType::Pusher: a finger that goes down on an element the page allows to
// be pushed (or two fingers with such an element lying between them) grabs it and moves
// it until the fingers lift. While an element is held, the end of every drawn frame
// reports its uuid and the screen positions of the pointers in contact; when the push
// ends, one more report without positions follows. A tap on the element reports its
// uuid, bounds and texture instead. Main thread only.
class PusherTool : public Tool, public FrameStateListener {
 public:
  static constexpr int kInputPriority = 2;

  // Takes the scene graph, the engine listener, the input dispatch and the frame state
  // from the registry; the held element is drawn through a
  // SingleElementManipulationToolRenderer made from it.
  explicit PusherTool(const service::Registry& registry);
  ~PusherTool() override;
  PusherTool(const PusherTool&) = delete;
  PusherTool& operator=(const PusherTool&) = delete;

  void Draw(const Camera& camera, double time) override;
  // The held element, drawn after the page border.
  void DrawOverlay(const Camera& camera, double time) override;
  void Update(const Camera& camera, double time) override;
  // Ends a push (sending its final report while still enabled), then the base rule.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // FrameStateListener: the position report of the frame.
  void OnFrameEnd() override;

  // From now on, downs pick only elements these parameters accept: flag pushable_a with
  // include_pushable_a, flag pushable_b with include_pushable_b. A push in progress goes
  // on. Before any parameters, only elements flagged pushable_a are picked.
  void SetPusherToolParams(const proto::PusherToolParams& params);

  bool Holding() const { return selector_.HasSelection(); }
  const ElementManipulationTool& manipulation_tool() const { return manipulation_tool_; }
  const std::unordered_map<uint32_t, glm::vec2>& pointer_positions() const {
    return pointer_positions_;
  }

 private:
  // Ends a push: commits the move, sends the final report and forgets the element.
  void Reset();
  void SendPositionUpdate();
  void SendElementQuery(const Camera& camera);

  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<IEngineListener> engine_listener_;
  PusherSelector selector_;
  ElementManipulationTool manipulation_tool_;
  // Latest screen position (pixels, y up) of every pointer in contact during a push.
  std::unordered_map<uint32_t, glm::vec2> pointer_positions_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_PUSHER_TOOL_H_
