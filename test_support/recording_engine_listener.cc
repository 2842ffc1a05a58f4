/*
 * Formats engine notifications as text and passes them through Record, which appends to the log
 * and then gives the test's hook a chance to react.
 */
#include "test_support/recording_engine_listener.h"

#include <cinttypes>
#include <utility>

#include "engine/util/stringprintf.h"

namespace corvane {
namespace testing {

void RecordingEngineListener::Record(std::string entry) {
  // The entry goes in before the hook runs, so on_call finds the current call as the last entry of
  // the log.
  log_->push_back(std::move(entry));
  // Calling an empty std::function would throw, so a recorder with no hook set skips this.
  if (on_call) on_call();
}

void RecordingEngineListener::ImageExportComplete(int32_t width, int32_t height,
                                                  const std::vector<uint8_t>& pixels,
                                                  uint64_t fingerprint) {
  Record(StringPrintf("ImageExportComplete(%d, %d, %zu bytes, %" PRIu64 ")", width, height,
                      pixels.size(), fingerprint));
}

void RecordingEngineListener::ToolEventEmitted(const proto::ToolEvent& event) {
  // Stored before Record, so that a hook reading tool_events() already sees this event.
  tool_events_.push_back(event);
  Record("ToolEventEmitted");
}

void RecordingEngineListener::SequencePointReached(int32_t id) {
  Record(StringPrintf("SequencePointReached(%d)", id));
}

void RecordingEngineListener::UndoRedoStateChanged(bool can_undo, bool can_redo) {
  Record(StringPrintf("UndoRedoStateChanged(%d, %d)", can_undo ? 1 : 0, can_redo ? 1 : 0));
}

void RecordingEngineListener::FlagChanged(const int32_t& which, bool enabled) {
  Record(StringPrintf("FlagChanged(%d, %d)", which, enabled ? 1 : 0));
}

}  // namespace testing
}  // namespace corvane
