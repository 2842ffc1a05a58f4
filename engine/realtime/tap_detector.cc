/*
 * Runs a small state machine for each pointer id. A sample is applied to a copy of the pointer's
 * record, a change of state is reported, and the copy is then stored or the record dropped. Time
 * is judged only when a sample arrives; there is no timer.
 */
#include "engine/realtime/tap_detector.h"

#include <glm/glm.hpp>

namespace corvane {

namespace {

// kLongPress is not final: the contact can still move or go up.
bool IsFinal(TapState state) {
  return state == TapState::kRejected || state == TapState::kTap ||
         state == TapState::kLongPressUp;
}

}  // namespace

TapInfo TapDetector::OnInput(const InputData& data) {
  auto it = pointers_.find(data.id);
  TapInfo info = it == pointers_.end() ? TapInfo() : it->second;
  const TapState old_state = info.state;

  info.last = data;
  if (data.Get(input::TUp)) info.up = data;
  if (data.Get(input::TDown)) info.down = data;
  // Set before the switch, so an up that is also a cancel never counts as a tap.
  if (data.Get(input::Cancel)) info.state = TapState::kRejected;

  // Distance from the down point, not path length. Without a down it means nothing, but only
  // states that follow a down read it.
  bool moved = glm::length(data.cm_pos - info.down.cm_pos) > kMaxMoveCm;
  if (!moved) {
    const double dt = data.DeltaTime();
    if (dt > 0) moved = glm::length(data.DeltaCm()) / dt > kMaxSpeedCmPerSecond;
  }

  switch (info.state) {
    case TapState::kIdle:
      if (data.Get(input::TDown)) info.state = TapState::kPending;
      break;
    case TapState::kPending:
      // Movement outranks the up, and the up outranks the elapsed time.
      if (moved) {
        info.state = TapState::kRejected;
      } else if (data.Get(input::TUp)) {
        info.state = TapState::kTap;
      } else if (data.time - info.down.time > kLongPressSeconds) {
        info.state = TapState::kLongPress;
      }
      break;
    case TapState::kLongPress:
      if (moved) {
        info.state = TapState::kRejected;
      } else if (data.Get(input::TUp)) {
        info.state = TapState::kLongPressUp;
      }
      break;
    case TapState::kRejected:
    case TapState::kTap:
    case TapState::kLongPressUp:
      break;
  }

  if (info.state != old_state && on_change_) on_change_(info);

  // A decided contact, and any contact that ends, leaves no record behind: later
  // contacts of the same id start afresh and ids that change per contact cannot pile up.
  if (IsFinal(info.state) || data.Get(input::TUp) || data.Get(input::Cancel)) {
    if (it != pointers_.end()) pointers_.erase(it);
  } else if (it != pointers_.end()) {
    it->second = info;
  } else {
    pointers_.emplace(data.id, info);
  }
  return info;
}

}  // namespace corvane
