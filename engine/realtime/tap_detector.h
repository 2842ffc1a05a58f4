#ifndef CORVANE_ENGINE_REALTIME_TAP_DETECTOR_H_
#define CORVANE_ENGINE_REALTIME_TAP_DETECTOR_H_

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/input/input_data.h"

namespace corvane {

// The state of one pointer's contact.
enum class TapState : int32_t {
  kIdle = 0,         // No undecided contact.
  kPending = 1,      // Down, not yet decided.
  kLongPress = 2,    // Down and held still for more than 0.3 s.
  kRejected = 3,     // Moved too far or too fast, or cancelled: not a tap.
  kTap = 4,          // Went up while still pending.
  kLongPressUp = 5,  // Went up after a long press without moving.
};

// The record of one pointer.
struct TapInfo {
  TapState state = TapState::kIdle;
  InputData down;  // The last sample with TDown; zero-filled until there is one.
  InputData up;    // The last sample with TUp; zero-filled until there is one.
  InputData last;  // The latest sample.

  bool IsTap() const { return state == TapState::kTap; }
  bool IsPending() const { return state == TapState::kPending; }
};

// Tells, pointer by pointer, whether a contact is a tap, a long press or a drag, in
// centimetres and seconds. Samples that follow a decision within the same contact see
// kIdle. A pointer's record is dropped when its contact ends (up or cancel) or is
// decided, so the map holds only contacts in progress. Main thread only.
class TapDetector {
 public:
  static constexpr float kMaxMoveCm = 0.7f;
  static constexpr float kMaxSpeedCmPerSecond = 10.0f;
  static constexpr double kLongPressSeconds = 0.3;

  using ChangeCallback = std::function<void(const TapInfo&)>;

  TapDetector() = default;

  // The pointer's record after `data`.
  TapInfo OnInput(const InputData& data);
  // Forgets every pointer.
  void Reset() { pointers_.clear(); }

  // Called with the record whenever a pointer's state changes.
  void set_on_change(ChangeCallback callback) { on_change_ = std::move(callback); }
  size_t TrackedPointers() const { return pointers_.size(); }

 private:
  ChangeCallback on_change_;
  std::unordered_map<uint32_t, TapInfo> pointers_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_TAP_DETECTOR_H_
