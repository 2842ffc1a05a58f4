#ifndef CORVANE_ENGINE_REALTIME_MAGIC_ERASER_H_
#define CORVANE_ENGINE_REALTIME_MAGIC_ERASER_H_

#include <memory>
#include <unordered_set>

#include "engine/realtime/tap_detector.h"
#include "engine/realtime/tool.h"
#include "engine/settings/flags.h"
#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

namespace input {
class InputDispatch;
}  // namespace input

namespace service {
class Registry;
}  // namespace service

// Removes whole elements: a tap removes the topmost erasable element under the pointer, a
// stroke every erasable element it sweeps. Swept elements are hidden at once and removed
// in one batch when the pointer goes up; a cancel (or disabling the eraser) brings them
// back. The stylus-only form acts only on samples with the Eraser flag and declines
// everything else without refusing it. Main thread only.
class MagicEraser : public Tool {
 public:
  static constexpr int kStylusPriority = 3;

  // The tool registered under ToolType::MagicEraser.
  static std::unique_ptr<MagicEraser> Create(const service::Registry& registry);

  MagicEraser(std::shared_ptr<input::InputDispatch> dispatch,
              std::shared_ptr<SceneGraph> scene_graph, bool stylus_only);

  void Draw(const Camera& camera, double time) override;
  // The base rule; then every hidden element is shown again, whether enabling or not.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  const std::unordered_set<ElementId>& hidden() const { return hidden_; }

 private:
  input::CaptureResult Decline() const;
  void RestoreHidden();

  std::unordered_set<ElementId> hidden_;
  std::shared_ptr<SceneGraph> scene_graph_;
  TapDetector tap_detector_;
  bool stylus_only_;
};

// The service that erases with a pen's eraser end whatever tool is chosen. Settings flag
// 0 switches it off while set; only a change of the flag's value switches it, so a
// repeated notification never restores the elements of a stroke in progress.
class MagicEraserStylusHandler : public settings::FlagListener {
 public:
  MagicEraserStylusHandler(std::shared_ptr<settings::Flags> flags,
                           std::shared_ptr<input::InputDispatch> dispatch,
                           std::shared_ptr<SceneGraph> scene_graph);

  void OnFlagChanged(settings::Flag flag, bool value) override;

  MagicEraser* eraser() { return &eraser_; }

 private:
  MagicEraser eraser_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_MAGIC_ERASER_H_
