#ifndef CORVANE_ENGINE_REALTIME_TOOL_CONTROLLER_H_
#define CORVANE_ENGINE_REALTIME_TOOL_CONTROLLER_H_

#include <memory>
#include <unordered_map>

#include "engine/realtime/tool.h"
#include "engine/settings/flags.h"

namespace corvane {

class Camera;
class PanHandler;

// The tool of NoTool: draws nothing, is never enabled, refuses every pointer and is never
// registered with the input dispatch.
class NullTool : public Tool {
 public:
  NullTool() : Tool(0) {}
  void Draw(const Camera& camera, double time) override;
  void Update(const Camera& camera, double time) override;
  bool Enabled() const override { return false; }
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;
};

// Owns every tool by type, knows which one the page chose, switches tools on and off when
// the choice changes and gives every tool its per-frame update. Settings flag 0 suspends
// the tools: while it is set the NullTool is active and one finger pans the view. The
// controller acts on flag 0 only when its value actually changes, so a repeated
// notification of the same value leaves the tools (and their gestures) alone. Main
// thread only.
class ToolController : public settings::FlagListener {
 public:
  ToolController(std::shared_ptr<PanHandler> pan_handler,
                 std::shared_ptr<settings::Flags> flags);
  ~ToolController() override;
  ToolController(const ToolController&) = delete;
  ToolController& operator=(const ToolController&) = delete;

  // Disables `tool` and stores it under `type`; a type that has a tool keeps it and the
  // new one is destroyed.
  void AddTool(ToolType type, std::unique_ptr<Tool> tool);

  // Disables the active tool, records `type` and enables the new active tool. A type
  // without a tool is ignored.
  void SetToolType(ToolType type);

  // The NullTool while flag 0 is set, otherwise the chosen type's tool; null when that
  // type has no tool.
  Tool* ActiveTool() const;
  // The chosen type's tool whatever flag 0 says; null when it has none.
  Tool* ChosenTool() const;
  ToolType chosen_type() const { return chosen_type_; }

  // Sets `*out` to the tool of `type` when it is a T, else to null. False when the type
  // has no tool.
  template <typename T>
  bool GetTool(ToolType type, T** out) const {
    *out = nullptr;
    Tool* tool = Find(type);
    if (tool == nullptr) return false;
    *out = dynamic_cast<T*>(tool);
    return true;
  }

  // Updates every tool, enabled or not.
  void Update(const Camera& camera, double time);

  void OnFlagChanged(settings::Flag flag, bool value) override;

 private:
  Tool* Find(ToolType type) const;
  void UpdateOneFingerPan();

  std::unordered_map<ToolType, std::unique_ptr<Tool>> tools_;
  ToolType chosen_type_ = ToolType::NoTool;
  std::shared_ptr<PanHandler> pan_handler_;
  std::shared_ptr<settings::Flags> flags_;
  // Flag 0 as the tools were last switched for.
  bool suspended_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_TOOL_CONTROLLER_H_
