#ifndef PLATFORM_HOST_INPUT_BUILDERS_H_
#define PLATFORM_HOST_INPUT_BUILDERS_H_

#include <cstdint>
#include <vector>

#include "platform/kx/input_event.h"

namespace kxhost {

// A mouse event (types 0 to 4) at (x, y) in view units.
kx::InputEvent MakeMouseEvent(KX_InputEvent_Type type, KX_InputEvent_MouseButton button,
                              int32_t x, int32_t y, uint32_t modifiers = 0,
                              double time_stamp = 0.0);

// A wheel event (type 5) with the scroll delta.
kx::InputEvent MakeWheelEvent(float delta_x, float delta_y, uint32_t modifiers = 0,
                              double time_stamp = 0.0);

// A touch event (types 15 to 18): `touches` is list 0 (the touches down),
// `target_touches` list 2 (the touches of this instance); `changed_touches` list 1.
kx::InputEvent MakeTouchEvent(KX_InputEvent_Type type, const std::vector<kx::TouchPoint>& touches,
                              const std::vector<kx::TouchPoint>& target_touches,
                              uint32_t modifiers = 0, double time_stamp = 0.0,
                              const std::vector<kx::TouchPoint>& changed_touches = {});

// A touch point with radius (1, 1), no rotation and the given pressure.
kx::TouchPoint MakeTouchPoint(uint32_t id, float x, float y, float pressure = 1.0f);

}  // namespace kxhost

#endif  // PLATFORM_HOST_INPUT_BUILDERS_H_
