/*
 * Gives typed, read-only views of one shared block of event data. The mouse, wheel and touch
 * constructors copy the base event, then drop their reference if the type does not belong to them,
 * which makes that view null. Getters on a null view return neutral defaults, so a caller can
 * convert first and test is_null() afterwards.
 */
#include "platform/kx/input_event.h"

namespace kx {

KX_InputEvent_Type InputEvent::GetType() const {
  return data_ ? data_->type : KX_INPUTEVENT_TYPE_UNDEFINED;
}

double InputEvent::GetTimeStamp() const { return data_ ? data_->time_stamp : 0.0; }

uint32_t InputEvent::GetModifiers() const { return data_ ? data_->modifiers : 0; }

MouseInputEvent::MouseInputEvent(const InputEvent& event) : InputEvent(event) {
  switch (GetType()) {
    case KX_INPUTEVENT_TYPE_MOUSEDOWN:
    case KX_INPUTEVENT_TYPE_MOUSEUP:
    case KX_INPUTEVENT_TYPE_MOUSEMOVE:
    case KX_INPUTEVENT_TYPE_MOUSEENTER:
    case KX_INPUTEVENT_TYPE_MOUSELEAVE:
    case KX_INPUTEVENT_TYPE_CONTEXTMENU:
      break;
    default:
      // Only this view lets go of the data; the event it was made from keeps its own reference. A
      // null event also lands here, as its type reads as UNDEFINED.
      data_.reset();
  }
}

KX_InputEvent_MouseButton MouseInputEvent::GetButton() const {
  return data_ ? data_->button : KX_INPUTEVENT_MOUSEBUTTON_NONE;
}

Point MouseInputEvent::GetPosition() const { return data_ ? data_->position : Point(); }

int32_t MouseInputEvent::GetClickCount() const { return data_ ? data_->click_count : 0; }

Point MouseInputEvent::GetMovement() const { return data_ ? data_->movement : Point(); }

WheelInputEvent::WheelInputEvent(const InputEvent& event) : InputEvent(event) {
  if (GetType() != KX_INPUTEVENT_TYPE_WHEEL) data_.reset();
}

FloatPoint WheelInputEvent::GetDelta() const { return data_ ? data_->delta : FloatPoint(); }

FloatPoint WheelInputEvent::GetTicks() const { return data_ ? data_->ticks : FloatPoint(); }

bool WheelInputEvent::GetScrollByPage() const { return data_ && data_->scroll_by_page; }

TouchInputEvent::TouchInputEvent(const InputEvent& event) : InputEvent(event) {
  switch (GetType()) {
    case KX_INPUTEVENT_TYPE_TOUCHSTART:
    case KX_INPUTEVENT_TYPE_TOUCHMOVE:
    case KX_INPUTEVENT_TYPE_TOUCHEND:
    case KX_INPUTEVENT_TYPE_TOUCHCANCEL:
      break;
    default:
      data_.reset();
  }
}

// Shared lookup behind the three touch getters. The pointer refers into data_, so it must not
// outlive the event data.
const std::vector<TouchPoint>* TouchInputEvent::List(KX_TouchListType list) const {
  if (!data_) return nullptr;
  const int index = static_cast<int>(list);
  // touch_lists has exactly three entries, so an enum value cast from some other number is stopped
  // here.
  if (index < 0 || index > 2) return nullptr;
  return &data_->touch_lists[index];
}

uint32_t TouchInputEvent::GetTouchCount(KX_TouchListType list) const {
  const std::vector<TouchPoint>* touches = List(list);
  return touches ? static_cast<uint32_t>(touches->size()) : 0;
}

TouchPoint TouchInputEvent::GetTouchByIndex(KX_TouchListType list, uint32_t index) const {
  const std::vector<TouchPoint>* touches = List(list);
  // Valid indexes run from 0 to size - 1: with two touches, index 2 already gives the default
  // point.
  if (!touches || index >= touches->size()) return TouchPoint();
  return (*touches)[index];
}

TouchPoint TouchInputEvent::GetTouchById(KX_TouchListType list, uint32_t id) const {
  const std::vector<TouchPoint>* touches = List(list);
  if (!touches) return TouchPoint();
  // Searches in list order and returns a copy of the first match.
  for (const TouchPoint& touch : *touches) {
    if (touch.id == id) return touch;
  }
  return TouchPoint();
}

}  // namespace kx
