/*
 * Keeps boolean switches in a map and passes each change on: the value is stored first, then the
 * flag listeners get the engine number, then the engine listener gets the page number. Page
 * commands arrive numbered one higher, so `AssignFlag` checks and shifts them before `SetFlag`,
 * and `ToMessageFlag` shifts back on the way out.
 */
#include "engine/settings/flags.h"

#include <string>
#include <utility>

#include "engine/util/dbg/log.h"

namespace corvane {
namespace settings {

namespace {

constexpr int32_t kFlagCount = 9;
// Logged in place of `__LINE__`, so the log text stays the same when code moves.
constexpr int kAssignFlagErrorLine = 56;
constexpr int kToMessageFlagErrorLine = 93;

void LogErrorAt(int line, const char* message) {
  internal::WriteLog(__FILE__, line, kLogError, message);
}

}  // namespace

Flags::Flags(std::shared_ptr<IEngineListener> engine_listener)
    : dispatch_(std::make_shared<EventDispatch<FlagListener>>()),
      engine_listener_(std::move(engine_listener)) {
  values_.max_load_factor(1.0);
  for (int32_t i = 0; i < kFlagCount; ++i) values_[static_cast<Flag>(i)] = false;
  values_[Flag::kPanZoomEnabled] = true;
}

bool Flags::GetFlag(Flag flag) const {
  auto it = values_.find(flag);
  return it != values_.end() && it->second;
}

void Flags::SetFlag(Flag flag, bool value) {
  // Stored before the send, so a listener that calls `GetFlag` reads the new value.
  values_[flag] = value;
  dispatch_->Send(&FlagListener::OnFlagChanged, flag, value);
  engine_listener_->FlagChanged(ToMessageFlag(flag), value);
}

void Flags::AssignFlag(int32_t which, bool value) {
  if (which < 1 || which > kFlagCount) {
    LogErrorAt(kAssignFlagErrorLine, "Unknown flag sent to assignFlag");
    return;
  }
  SetFlag(static_cast<Flag>(which - 1), value);
}

void Flags::AddListener(FlagListener* listener) { listener->RegisterOnDispatch(dispatch_); }

int32_t Flags::ToMessageFlag(Flag flag) {
  const int32_t number = static_cast<int32_t>(flag);
  if (number < 0 || number >= kFlagCount) {
    LogErrorAt(kToMessageFlagErrorLine, "Unknown flag in Flags::GetFlag");
    return 0;
  }
  return number + 1;
}

}  // namespace settings
}  // namespace corvane
