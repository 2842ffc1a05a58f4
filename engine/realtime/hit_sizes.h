#ifndef CORVANE_ENGINE_REALTIME_HIT_SIZES_H_
#define CORVANE_ENGINE_REALTIME_HIT_SIZES_H_

#include "engine/input/input_data.h"

namespace corvane {

// The physical sizes, in centimetres, that turn a pointer position into a region. Both
// are full side lengths and thicknesses, not half sizes.

// The side of the region around a tap or touch point.
inline float TouchRadiusCm(input::InputType type) {
  return type == input::InputType::Touch ? 0.6f : 0.3f;
}

// The thickness of the region swept along an eraser or pusher path.
inline float StrokeRadiusCm(input::InputType type) {
  return type == input::InputType::Touch ? 0.3f : 0.2f;
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_HIT_SIZES_H_
