/*
 * Makes a repeatable pen stroke for tests by computing every sample from its index, with no
 * randomness.
 */
#include "test_support/spiral_pen_stroke.h"

#include <cmath>

namespace corvane {
namespace testing {

std::vector<input::InputData> SpiralPenStroke(const Camera& camera, int n, int screen) {
  std::vector<input::InputData> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double a = 0.02 * i;
    const double r = 40 + 0.05 * i + 4 * std::sin(0.37 * i);
    input::InputData d;
    d.type = input::InputType::Pen;
    d.id = 1;
    d.flags = input::InContact | input::Primary;
    if (i == 0) d.flags |= input::TDown;
    // The last sample replaces its flags, so the up carries no InContact. With `n` 1 the only
    // sample is an up without TDown.
    if (i == n - 1) d.flags = input::TUp | input::Primary;
    d.screen_pos = glm::vec2(static_cast<float>(screen / 2 + r * std::cos(a)),
                             static_cast<float>(screen / 2 + r * std::sin(a)));
    d.world_pos = camera.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                      CoordType::kWorldPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera.GetPpi());
    // Sample 240 comes one second after the first, at 2.0.
    d.time = 1.0 + i / 240.0;
    d.pressure = 0.5f + 0.3f * static_cast<float>(std::sin(0.01 * i));
    d.tilt = 0.3f;
    d.orientation = 0.7f;
    // `out` does not hold `d` yet, so its back is the previous sample.
    d.SetLastData(i == 0 ? nullptr : &out.back());
    out.push_back(d);
  }
  return out;
}

}  // namespace testing
}  // namespace corvane
