#ifndef CORVANE_TEST_SUPPORT_SPIRAL_PEN_STROKE_H_
#define CORVANE_TEST_SUPPORT_SPIRAL_PEN_STROKE_H_

#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_data.h"

namespace corvane {
namespace testing {

// A 240 Hz pen stroke of `n` samples: a slow spiral with a wobble around the centre of a
// `screen` × `screen` pixel view, with world positions through `camera`. A shorter
// stroke is the start of a longer one.
std::vector<input::InputData> SpiralPenStroke(const Camera& camera, int n, int screen);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SPIRAL_PEN_STROKE_H_
