#ifndef PLATFORM_KX_INPUT_EVENT_H_
#define PLATFORM_KX_INPUT_EVENT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kx/geometry.h"
#include "platform/kx/kx_types.h"

namespace kx {

// One touch of a touch event.
struct TouchPoint {
  uint32_t id = 0;
  FloatPoint position;
  FloatPoint radius;
  float rotation_angle = 0.0f;
  float pressure = 0.0f;
};

// What the host knows of one input event; the wrapper classes read it.
struct InputEventData {
  KX_InputEvent_Type type = KX_INPUTEVENT_TYPE_UNDEFINED;
  double time_stamp = 0.0;  // seconds
  uint32_t modifiers = 0;
  // Mouse.
  KX_InputEvent_MouseButton button = KX_INPUTEVENT_MOUSEBUTTON_NONE;
  Point position;
  int32_t click_count = 0;
  Point movement;
  // Wheel.
  FloatPoint delta;
  FloatPoint ticks;
  bool scroll_by_page = false;
  // Touch: the lists of KX_TouchListType, by index.
  std::vector<TouchPoint> touch_lists[3];
};

// An input event of any class. A default one is null.
class InputEvent {
 public:
  InputEvent() = default;
  explicit InputEvent(std::shared_ptr<const InputEventData> data) : data_(std::move(data)) {}

  bool is_null() const { return !data_; }
  KX_InputEvent_Type GetType() const;
  double GetTimeStamp() const;
  uint32_t GetModifiers() const;

 protected:
  std::shared_ptr<const InputEventData> data_;
};

// The mouse form: null unless the event is a mouse event (types 0 to 4, and 10).
class MouseInputEvent : public InputEvent {
 public:
  MouseInputEvent() = default;
  explicit MouseInputEvent(const InputEvent& event);

  KX_InputEvent_MouseButton GetButton() const;
  Point GetPosition() const;
  int32_t GetClickCount() const;
  Point GetMovement() const;
};

// The wheel form: null unless the event is a wheel event (type 5).
class WheelInputEvent : public InputEvent {
 public:
  WheelInputEvent() = default;
  explicit WheelInputEvent(const InputEvent& event);

  FloatPoint GetDelta() const;
  FloatPoint GetTicks() const;
  bool GetScrollByPage() const;
};

// The touch form: null unless the event is a touch event (types 15 to 18).
class TouchInputEvent : public InputEvent {
 public:
  TouchInputEvent() = default;
  explicit TouchInputEvent(const InputEvent& event);

  uint32_t GetTouchCount(KX_TouchListType list) const;
  // An all-zero touch point when `index` is out of range.
  TouchPoint GetTouchByIndex(KX_TouchListType list, uint32_t index) const;
  // An all-zero touch point when no touch of the list has that id.
  TouchPoint GetTouchById(KX_TouchListType list, uint32_t id) const;

 private:
  const std::vector<TouchPoint>* List(KX_TouchListType list) const;
};

}  // namespace kx

#endif  // PLATFORM_KX_INPUT_EVENT_H_
