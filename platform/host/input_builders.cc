/*
 * Packs plain arguments into kx::InputEvent values. Each event builder makes a fresh
 * kx::InputEventData, fills the fields its kind of event uses, leaves the others at their defaults
 * and moves the pointer into the event, so no two calls share data. MakeTouchPoint makes the
 * points that go into the lists of MakeTouchEvent.
 */
#include "platform/host/input_builders.h"

#include <memory>

namespace kxhost {

kx::InputEvent MakeMouseEvent(KX_InputEvent_Type type, KX_InputEvent_MouseButton button,
                              int32_t x, int32_t y, uint32_t modifiers, double time_stamp) {
  auto data = std::make_shared<kx::InputEventData>();
  data->type = type;
  data->button = button;
  data->position = kx::Point(x, y);
  data->modifiers = modifiers;
  data->time_stamp = time_stamp;
  // A button press counts as one click and the other types as none, so a double click cannot be
  // built here.
  data->click_count = type == KX_INPUTEVENT_TYPE_MOUSEDOWN ? 1 : 0;
  return kx::InputEvent(std::move(data));
}

kx::InputEvent MakeWheelEvent(float delta_x, float delta_y, uint32_t modifiers,
                              double time_stamp) {
  auto data = std::make_shared<kx::InputEventData>();
  data->type = KX_INPUTEVENT_TYPE_WHEEL;
  data->delta = kx::FloatPoint(delta_x, delta_y);
  data->modifiers = modifiers;
  data->time_stamp = time_stamp;
  return kx::InputEvent(std::move(data));
}

kx::InputEvent MakeTouchEvent(KX_InputEvent_Type type, const std::vector<kx::TouchPoint>& touches,
                              const std::vector<kx::TouchPoint>& target_touches,
                              uint32_t modifiers, double time_stamp,
                              const std::vector<kx::TouchPoint>& changed_touches) {
  auto data = std::make_shared<kx::InputEventData>();
  data->type = type;
  data->modifiers = modifiers;
  data->time_stamp = time_stamp;
  // The lists are stored by their KX_TOUCHLIST_TYPE index, not in parameter order:
  // `changed_touches` is the last parameter but fills list 1.
  data->touch_lists[KX_TOUCHLIST_TYPE_TOUCHES] = touches;
  data->touch_lists[KX_TOUCHLIST_TYPE_CHANGEDTOUCHES] = changed_touches;
  data->touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES] = target_touches;
  return kx::InputEvent(std::move(data));
}

kx::TouchPoint MakeTouchPoint(uint32_t id, float x, float y, float pressure) {
  kx::TouchPoint point;
  point.id = id;
  point.position = kx::FloatPoint(x, y);
  point.radius = kx::FloatPoint(1.0f, 1.0f);
  point.pressure = pressure;
  return point;
}

}  // namespace kxhost
