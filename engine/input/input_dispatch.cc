#include "engine/input/input_dispatch.h"

#include <algorithm>
#include <utility>

#include "engine/settings/flags.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace input {

InputDispatch::InputDispatch(std::shared_ptr<settings::Flags> flags)
    : flags_(std::move(flags)) {
  captures_.max_load_factor(1.0f);
  handlers_.max_load_factor(1.0f);
  last_data_.max_load_factor(1.0f);
  refused_.max_load_factor(1.0f);
}

uint32_t InputDispatch::RegisterHandler(IInputHandler* handler) {
  CV_EXPECT_NOT_NULL(handler);
  const uint32_t id = next_handler_id_++;
  handlers_[id] = handler;
  SortHandlers();
  return id;
}

void InputDispatch::UnregisterHandler(uint32_t id) {
  if (id == 0) return;
  auto it = handlers_.find(id);
  if (it == handlers_.end()) {
    SLOG(kLogWarning, "trying to unregisterHandler handler %s, but it was not found",
         StringPrintf("%u", id).c_str());
    return;
  }
  IInputHandler* handler = it->second;
  ReleaseCaptures(handler);
  handlers_.erase(it);
  // The same handler may be registered under another id as well.
  if (!IsRegistered(handler)) refused_.erase(handler);
  SortHandlers();
}

bool InputDispatch::IsRegistered(IInputHandler* handler) const {
  for (const auto& entry : handlers_) {
    if (entry.second == handler) return true;
  }
  return false;
}

void InputDispatch::ReleaseCaptures(IInputHandler* handler) {
  for (auto it = captures_.begin(); it != captures_.end();) {
    if (it->second == handler) {
      it = captures_.erase(it);
    } else {
      ++it;
    }
  }
}

IInputHandler* InputDispatch::CapturerOf(uint32_t pointer_id) const {
  auto it = captures_.find(pointer_id);
  return it == captures_.end() ? nullptr : it->second;
}

void InputDispatch::SortHandlers() {
  sorted_handlers_.assign(handlers_.begin(), handlers_.end());
  std::sort(sorted_handlers_.begin(), sorted_handlers_.end(),
            [](const std::pair<uint32_t, IInputHandler*>& a,
               const std::pair<uint32_t, IInputHandler*>& b) {
              const int pa = a.second->Priority();
              const int pb = b.second->Priority();
              if (pa != pb) return pa > pb;
              return a.first < b.first;
            });
}

void InputDispatch::ForceAllUp(const Camera& camera) {
  while (!last_data_.empty()) {
    const uint32_t pointer_id = last_data_.begin()->first;
    InputData cancel = InputData::CancelFrom(last_data_.begin()->second);
    Dispatch(camera, cancel);
    // The cancel's dispatch removes the pointer; make sure the loop ends regardless.
    if (last_data_.erase(pointer_id) != 0) {
      captures_.erase(pointer_id);
      if (last_data_.empty()) refused_.clear();
    }
  }
}

void InputDispatch::Dispatch(const Camera& camera, InputData& data) {
  SLOG(kLogInput, "dispatching %s", data.ToString().c_str());

  auto last_it = last_data_.find(data.id);
  const InputData* last = last_it == last_data_.end() ? nullptr : &last_it->second;
  data.SetLastData(last);
  if (!CorrectPacket(&data, last)) return;

  if (flags_ != nullptr && !stylus_detected_ && data.type == InputType::Pen &&
      flags_->GetFlag(settings::Flag::kAutoDetectStylus)) {
    flags_->SetFlag(settings::Flag::kStylusDetected, true);
    stylus_detected_ = true;
  }

  if (data.Get(TDown) && last_data_.empty()) data.Set(Primary, true);

  if (data.Get(InContact)) {
    last_data_[data.id] = data;
  } else {
    last_data_.erase(data.id);
  }
  data.pointers_down = static_cast<int32_t>(last_data_.size());

  // Handlers may register or unregister (even die) while being called: walk a copy of
  // the order and call only entries whose id still names the same handler (ids are
  // never reused). The capturer is read from the table at every step, since a handler
  // that leaves takes its captures with it.
  // The outermost dispatch reuses one buffer; a nested one (a handler dispatching or
  // forcing all up) takes its own copy.
  std::vector<std::pair<uint32_t, IInputHandler*>> nested_order;
  std::vector<std::pair<uint32_t, IInputHandler*>>& order =
      walk_depth_ == 0 ? walk_order_ : nested_order;
  order.assign(sorted_handlers_.begin(), sorted_handlers_.end());
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } depth_guard(walk_depth_);
  auto alive = [this](const std::pair<uint32_t, IInputHandler*>& entry) {
    auto it = handlers_.find(entry.first);
    return it != handlers_.end() && it->second == entry.second;
  };
  for (const auto& entry : order) {
    if (!alive(entry)) continue;
    IInputHandler* h = entry.second;
    if (refused_.count(h) != 0) continue;
    if (h->RefuseAllNewInput()) {
      refused_.insert(h);
      ReleaseCaptures(h);
      continue;
    }
    IInputHandler* capturer = CapturerOf(data.id);
    if (capturer != nullptr && h != capturer && h->Priority() <= capturer->Priority()) {
      continue;
    }
    const CaptureResult result = h->OnInput(data, camera);
    if (!alive(entry)) continue;
    capturer = CapturerOf(data.id);
    if (result == CaptureResult::kRefuse) {
      refused_.insert(h);
      ReleaseCaptures(h);
    } else if (result == CaptureResult::kCapture && h != capturer) {
      if (capturer != nullptr) {
        InputData cancel = InputData::CancelFrom(data);
        SLOG(kLogInput, "changing input capturer for (%s), sending cancel (%s) to prior owner",
             data.IdAndFlagsString().c_str(), cancel.IdAndFlagsString().c_str());
        const CaptureResult old_result = capturer->OnInput(cancel, camera);
        // Unless it left meanwhile (and took its capture with it).
        if (old_result == CaptureResult::kRefuse && CapturerOf(data.id) == capturer) {
          refused_.insert(capturer);
          ReleaseCaptures(capturer);
        }
        if (!alive(entry)) continue;
      }
      captures_[data.id] = h;
    }
  }

  // Read the tables rather than the sample: a handler may have forced every pointer up
  // during the walk, which ended this pointer's contact (and every other) under it.
  if (last_data_.count(data.id) == 0) captures_.erase(data.id);
  if (last_data_.empty()) refused_.clear();
}

}  // namespace input
}  // namespace corvane
