#ifndef CORVANE_ENGINE_INPUT_INPUT_DISPATCH_H_
#define CORVANE_ENGINE_INPUT_INPUT_DISPATCH_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"

namespace corvane {

class Camera;

namespace settings {
class Flags;
}  // namespace settings

namespace input {

// Decides which input handler gets each pointer sample: repairs the sample against the
// pointer's previous one, offers it from the highest priority down, moves captures
// (the loser gets a cancel sample) and keeps refusing handlers out until every pointer
// is up. Main thread only.
class InputDispatch {
 public:
  explicit InputDispatch(std::shared_ptr<settings::Flags> flags);
  InputDispatch(const InputDispatch&) = delete;
  InputDispatch& operator=(const InputDispatch&) = delete;

  // Ids start at 1 and are never reused.
  uint32_t RegisterHandler(IInputHandler* handler);
  // Id 0 is ignored; an unknown id logs a warning.
  void UnregisterHandler(uint32_t id);
  // Drops every capture `handler` holds.
  void ReleaseCaptures(IInputHandler* handler);
  // Cancels every pointer in contact.
  void ForceAllUp(const Camera& camera);
  // Handles one completed sample; `data` receives its repairs, Primary and
  // pointers_down.
  void Dispatch(const Camera& camera, InputData& data);

  // State, for tests and diagnostics.
  size_t PointersInContact() const { return last_data_.size(); }
  size_t CaptureCount() const { return captures_.size(); }
  IInputHandler* CapturerOf(uint32_t pointer_id) const;
  bool IsRefused(IInputHandler* handler) const { return refused_.count(handler) != 0; }
  size_t RefusedCount() const { return refused_.size(); }

 private:
  // Rebuilds the dispatch order: decreasing priority, then registration order.
  void SortHandlers();
  bool IsRegistered(IInputHandler* handler) const;

  std::unordered_map<uint32_t, IInputHandler*> captures_;
  std::unordered_map<uint32_t, IInputHandler*> handlers_;
  // (id, handler) in dispatch order.
  std::vector<std::pair<uint32_t, IInputHandler*>> sorted_handlers_;
  std::unordered_map<uint32_t, InputData> last_data_;
  std::unordered_set<IInputHandler*> refused_;
  std::shared_ptr<settings::Flags> flags_;
  uint32_t next_handler_id_ = 1;
  bool stylus_detected_ = false;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_DISPATCH_H_
