#ifndef CORVANE_TEST_SUPPORT_RECORDING_ENGINE_LISTENER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_ENGINE_LISTENER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/public/host/iengine_listener.h"
#include "proto/vengine.pb.h"

namespace corvane {
namespace testing {

// An IEngineListener that writes every call it receives into one ordered log, as text:
//   "ImageExportComplete(w, h, <pixel count> bytes, fingerprint)"
//   "ToolEventEmitted"                           (the event is kept in tool_events())
//   "SequencePointReached(id)"
//   "UndoRedoStateChanged(can_undo, can_redo)"   (as 0 or 1)
//   "FlagChanged(which, enabled)"                (enabled as 0 or 1)
// A shared log lets a test see the order of calls across several recorders.
class RecordingEngineListener : public IEngineListener {
 public:
  RecordingEngineListener() : log_(&own_log_) {}
  // Writes into `log` (not owned), for instance one shared with other recorders.
  explicit RecordingEngineListener(std::vector<std::string>* log) : log_(log) {}

  void ImageExportComplete(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                           uint64_t fingerprint) override;
  void ToolEventEmitted(const proto::ToolEvent& event) override;
  void SequencePointReached(int32_t id) override;
  void UndoRedoStateChanged(bool can_undo, bool can_redo) override;
  void FlagChanged(const int32_t& which, bool enabled) override;

  const std::vector<std::string>& log() const { return *log_; }
  // Copies of the tool events received, in order.
  const std::vector<proto::ToolEvent>& tool_events() const { return tool_events_; }
  void Clear() {
    log_->clear();
    tool_events_.clear();
  }

  // Runs after each recorded call (for tests that react inside a notification).
  std::function<void()> on_call;

 private:
  void Record(std::string entry);

  std::vector<std::string> own_log_;
  std::vector<std::string>* log_;
  std::vector<proto::ToolEvent> tool_events_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_ENGINE_LISTENER_H_
