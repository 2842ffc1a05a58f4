#ifndef CORVANE_ENGINE_BRUSHES_TIP_DYNAMICS_H_
#define CORVANE_ENGINE_BRUSHES_TIP_DYNAMICS_H_

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/input/input_data.h"

namespace corvane {

// Sorted (x, y) points evaluated by clamped linear interpolation.
class PiecewiseLinearFunction {
 public:
  // Copies the points (at least one) and sorts them by x.
  explicit PiecewiseLinearFunction(std::vector<glm::vec2> points);
  float Evaluate(float x) const;

 private:
  std::vector<glm::vec2> points_;
};

// The simulated pen tip: a mass pulled toward the input by a spring and slowed by drag.
// It estimates the pen's speed, keeps the raw path with pressure, tilt and orientation,
// and derives the tip's two extents from the brush's size mode.
class TipDynamics {
 public:
  // What one model step yields.
  struct Result {
    glm::vec2 position{0, 0};
    glm::vec2 size{0, 0};
    float pressure = 0;
    float tilt = 0;
    float orientation = 0;
  };

  // Size modes of the brush; any other value behaves as kConstant.
  enum SizeMode : int32_t {
    kConstant = 1,
    kSpeed = 2,
    kPressure = 3,
    kTilt = 4,
    kDirection = 5,
  };

  TipDynamics(float drag, float mass);

  // Lets a run of steps on a tip be undone without copying its path history (below).
  class Trial;

  // The pen-down reset: the tip rests at the sample; the history is cleared.
  void StartStroke(const InputData& sample);
  // Records a raw sample in the path history.
  void AddSample(const InputData& sample);
  // One model step toward `target` at `time`.
  Result Update(double time, glm::vec2 target, const Camera& camera);
  // Scales the speed estimate and the velocity.
  void Damp(float f);

  // The brush fields.
  void SetBrush(float aspect, float speed_scale, float speed_offset, int32_t size_mode,
                float size);
  // Aspect 1, speed scale 200, offset 0, size mode 1, size 0.3.
  void ResetBrush();
  void SetDragAndMass(float drag, float mass) {
    drag_ = drag;
    mass_ = mass;
  }
  float drag() const { return drag_; }
  void set_drag(float drag) { drag_ = drag; }

  glm::vec2 position() const { return position_; }
  glm::vec2 velocity() const { return velocity_; }
  float speed() const { return speed_; }
  glm::vec2 last_size() const { return last_size_; }
  size_t history_size() const { return positions_.size(); }
  uint32_t current_segment() const { return current_segment_; }

  // (pressure, tilt, orientation) at the path point nearest to x, searching forward
  // from the segment found last.
  glm::vec3 SampleAt(glm::vec2 x);

  // Blend weight e^(-4 e^(-4 max(value - offset, 0) / scale)) between a and b.
  static float DecayBlend(float scale, float offset, float value, glm::vec2 ab);
  static glm::vec2 PressureSize(float pressure, float e1, float e2);
  static glm::vec2 AngleBlend(float tilt, float e1, float e2);
  static glm::vec2 DeltaBlend(float e1, float e2, float direction, float orientation);
  // Moves the previous size P toward the target T, limited by the lag in pixels.
  static float LimitSizeChange(const Camera& camera, float target, float previous,
                               float lag_screen);

 private:
  void ClearSamples();
  void UpdateSpeed(double time, glm::vec2 target, const Camera& camera, float lag);
  glm::vec2 ComputeSize(const Camera& camera, float pressure, float tilt, float orientation,
                        float lag_screen) const;

  float aspect_ = 1.0f;
  float speed_scale_ = 200.0f;
  float speed_offset_ = 0.0f;
  int32_t size_mode_ = kConstant;
  float drag_;
  float mass_;
  // Raw path history, oldest first.
  std::vector<glm::vec2> positions_;
  std::vector<glm::vec3> samples_;
  uint32_t current_segment_ = 0;
  int32_t direction_state_ = 0;
  glm::vec2 first_point_{0, 0};
  float size_ = 0.3f;
  double time_ = 0;
  float speed_ = 0;
  glm::vec2 last_size_{0, 0};
  glm::vec2 position_{0, 0};
  glm::vec2 velocity_{0, 0};
};

// Lets a run of steps on a tip be undone without copying its path history: the tip's
// state is saved (all of it but the history, whose length is noted) and put back at
// destruction, with the history cut back to the noted length. The run may add samples
// but must not start a stroke.
class TipDynamics::Trial {
 public:
  explicit Trial(TipDynamics* tip);
  ~Trial();
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;

 private:
  TipDynamics* tip_;
  TipDynamics saved_;
  size_t positions_;
  size_t samples_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_TIP_DYNAMICS_H_
