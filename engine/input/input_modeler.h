#ifndef CORVANE_ENGINE_INPUT_INPUT_MODELER_H_
#define CORVANE_ENGINE_INPUT_INPUT_MODELER_H_

#include <glm/glm.hpp>

namespace corvane {

// One output sample of the input modeller.
struct ModeledInput {
  glm::vec2 position{0, 0};  // World coordinates of the simulated tip.
  double time = 0;           // Seconds on the input clock.
  glm::vec2 size{0, 0};      // The tip's two extents, world units.
  float pressure = -1;       // -1 when the device gives none.
  float tilt = 0;
  float orientation = 0;     // Radians.
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_MODELER_H_
