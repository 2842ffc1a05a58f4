#ifndef CORVANE_ENGINE_INPUT_INPUT_MODELER_H_
#define CORVANE_ENGINE_INPUT_INPUT_MODELER_H_

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/input/input_data.h"

namespace corvane {

// The input modeller's parameter block, given by the line tool at every pen-down.
struct InputModelParams {
  int32_t num_interpolation_pts = 3;
  double max_sample_hz = 80.0;
  double prediction_horizon_s = 0.034;
  float speed_mod_for_stroke_end = 0.75f;
  int32_t max_points_after_up = 20;
  float drag = 0.4f;
  float mass = 11.0f;
  float smoothing_window_samples = 2.4f;
  float smoothing_slow_speed = 1.31f;
  float smoothing_fast_speed = 1.44f;

  InputModelParams() = default;
  std::string ToString() const;
};

// One output sample of the input modeller.
struct ModeledInput {
  glm::vec2 position{0, 0};
  double time = 0;
  glm::vec2 size{0, 0};
  float pressure = -1;
  float tilt = 0;
  float orientation = 0;
};

namespace input {

// Turns the raw samples of a stroke into modelled samples.
class InputModeler {
 public:
  virtual ~InputModeler() = default;
  virtual void Reset(const Camera& camera, InputModelParams params) = 0;
  virtual void SetBrushParams(float aspect, float speed_scale, float speed_offset,
                              int32_t size_mode, float size) = 0;
  virtual void AddInput(InputData& sample) = 0;
  virtual bool HasModeled() const = 0;
  virtual ModeledInput PopModeled() = 0;
  virtual std::vector<ModeledInput> Predict() = 0;
  virtual std::string ParamsToString() const = 0;
  virtual const Camera& GetCamera() const = 0;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_MODELER_H_
