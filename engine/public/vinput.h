#ifndef CORVANE_ENGINE_PUBLIC_VINPUT_H_
#define CORVANE_ENGINE_PUBLIC_VINPUT_H_

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/input/input_data.h"
#include "proto/vengine.pb.h"

namespace corvane {

// One pointer sample of a page input stream, as read from the page.
struct VInput {
  input::InputType type = input::InputType::Touch;
  uint32_t id = 1;
  uint32_t flags = 0;  // input::Flag bits.
  double time = 0;     // Seconds.
  // Pixels of the stream's screen, y measured from the top.
  glm::vec2 screen_pos{0, 0};
  float pressure = 0;
  float tilt = 0;
  float orientation = 0;  // Radians.
  float wheel_delta = 0;
};

// Reads `in` into `out` (reset to the defaults first). False, with an error logged,
// for a sample that cannot be used: no input type, or a time or position that is
// negative or not finite. An eraser is read as a pen.
bool ReadFromProto(const proto::VInput& in, VInput* out);

// The mean of the lengths to which the 2-D transform `m` stretches the unit x and y
// vectors.
float GetAverageScale(const glm::mat4& m);

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_VINPUT_H_
