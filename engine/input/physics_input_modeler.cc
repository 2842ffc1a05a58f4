/*
 * Turns raw pointer samples into a denser, smoother series of tip records. AddInput smooths a
 * sample, drops it if it comes too soon, and otherwise steps the simulated tip from the last
 * accepted sample to the new one, queueing the records for PopModeled. The predictor hears dropped
 * samples too. Predict runs the same stepping over guessed samples but returns the records
 * directly, leaving the queue and the last accepted sample as they were. Reset supplies the camera
 * and settings that all of this depends on.
 */
#include "engine/input/physics_input_modeler.h"

#include <algorithm>
#include <optional>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

std::string InputModelParams::ToString() const {
  return StringPrintf(
      "num_interpolation_pts=%d, max_sample_hz=%.2f, speed_mod_for_stroke_end: %.2f, "
      "max_points_after_up: %d",
      num_interpolation_pts, max_sample_hz, speed_mod_for_stroke_end, max_points_after_up);
}

namespace input {

PhysicsInputModeler::PhysicsInputModeler(std::shared_ptr<InputPredictor> predictor)
    : predictor_(std::move(predictor)), tip_(0.4f, 11.0f) {
  position_window_.Rebuild(glm::vec2(0, 0), 0, 1.0);
  speed_window_.Rebuild(0.0f, 0, 1.0);
  ResetState();
}

void PhysicsInputModeler::ResetState() {
  last_.time = 0;
  tip_.SetDragAndMass(params_.drag, params_.mass);
  tip_.ResetBrush();
  position_window_.Rebuild(glm::vec2(0, 0), 0, 1.0);
  speed_window_.Rebuild(0.0f, 0, 1.0);
}

void PhysicsInputModeler::Reset(const Camera& camera, InputModelParams params) {
  // The settings must be stored before ResetState, which reads the drag and mass from them. The
  // predictor gets the sample rate as an interval: 80 Hz becomes 0.0125 s.
  params_ = params;
  camera_ = camera;
  output_.clear();
  ResetState();
  if (predictor_ != nullptr) {
    predictor_->Reset(camera_, params_.prediction_horizon_s, 1.0 / params_.max_sample_hz);
  }
}

void PhysicsInputModeler::SetBrushParams(float aspect, float speed_scale, float speed_offset,
                                         int32_t size_mode, float size) {
  tip_.SetBrush(aspect, speed_scale, speed_offset, size_mode, size);
}

void PhysicsInputModeler::Smooth(InputData& sample) {
  if (sample.Get(Flag::TDown)) {
    const double length = params_.smoothing_window_samples / params_.max_sample_hz;
    position_window_.Rebuild(sample.world_pos, sample.time, length);
    // Seeding with the fast speed keeps the mean speed high at first, so the start of a stroke
    // follows the pen closely instead of lagging behind at the mean position.
    speed_window_.Rebuild(params_.smoothing_fast_speed, sample.time, length);
    return;
  }
  // The lift point stays unsmoothed, so the tail of the stroke aims at where the pen really left.
  if (sample.Get(Flag::TUp)) return;

  const float d = glm::length(sample.DeltaCm());
  const double dt = sample.DeltaTime();
  // A sample with neither movement nor elapsed time is not added, so duplicates do not weigh on
  // the means.
  if (d > 0 || dt > 0) {
    float v;
    if (dt != 0) {
      v = static_cast<float>(d / dt);
    } else {
      // Movement in zero time has no finite speed; it counts as at least the fast speed, which
      // favours the raw position.
      v = std::max(speed_window_.Mean(), params_.smoothing_fast_speed);
    }
    speed_window_.Add(v, sample.time);
    position_window_.Add(sample.world_pos, sample.time);
  }
  const glm::vec2 mean_pos = position_window_.Mean();
  const float mean_speed = speed_window_.Mean();
  // The weight of the raw position: 0 at or below the slow speed gives the window mean, 1 at or
  // above the fast speed gives the raw point, and a speed midway gives 0.5. Equal thresholds would
  // divide by zero, so they leave 0.
  float w = 0;
  if (params_.smoothing_fast_speed != params_.smoothing_slow_speed) {
    w = std::clamp((mean_speed - params_.smoothing_slow_speed) /
                       (params_.smoothing_fast_speed - params_.smoothing_slow_speed),
                   0.0f, 1.0f);
  }
  sample.world_pos = mean_pos + (sample.world_pos - mean_pos) * w;
  // The screen and centimetre positions are derived again from the smoothed world position so that
  // the three agree.
  sample.screen_pos = camera_.ConvertPoint(sample.world_pos, CoordType::kWorldPosition,
                                           CoordType::kScreenPosition);
  sample.cm_pos = camera_.ConvertPoint(sample.world_pos, CoordType::kWorldDistance,
                                       CoordType::kCentimeters);
  // Sets the previous-sample fields from the last accepted sample. This has to follow the speed
  // calculation, which uses the deltas the sample arrived with.
  sample.SetLastData(&last_);
}

void PhysicsInputModeler::AddInput(InputData& sample) {
  SLOG(kLogInput, "Input model received input at time=%s",
       StringPrintf("%.2g", sample.time).c_str());
  Smooth(sample);
  const bool bound = sample.Get(Flag::TDown) || sample.Get(Flag::TUp);
  // Pen-down and pen-up are accepted at any rate. A dropped sample does not move last_.time, so
  // gaps add up: at 80 Hz, samples 5 ms apart are dropped at 5 and 10 ms and accepted at 15 ms.
  const bool accepted = bound || sample.time - last_.time >= 1.0 / params_.max_sample_hz;
  if (!accepted) {
    SLOG(kLogInput, "InputData discarded: above maximum sample rate.");
  } else {
    const size_t before = output_.size();
    // Must run before last_ is replaced, since last_ is the start of the step.
    ModelStep(last_, sample, tip_, &output_);
    SLOG(kLogInput, "Input model generated %s inputs",
         StringPrintf("%u", static_cast<unsigned>(output_.size() - before)).c_str());
    last_ = sample;
  }
  if (predictor_ != nullptr) predictor_->Update(sample, accepted);
}

ModeledInput PhysicsInputModeler::PopModeled() {
  ModeledInput front = output_.front();
  output_.pop_front();
  return front;
}

template <typename Container>
void PhysicsInputModeler::ModelStep(const InputData& from, const InputData& to,
                                    TipDynamics& tip, Container* out) const {
  const bool down = to.Get(Flag::TDown);
  const bool up = to.Get(Flag::TUp);
  // Starting a stroke clears the path history, so it has to come before the new sample is added.
  if (down) tip.StartStroke(to);
  tip.AddSample(to);
  // With 3 points, t takes the values 0, 1/3 and 2/3, giving three records. The end point is not
  // recorded here; the next step begins with it.
  const float step = 1.0f / static_cast<float>(params_.num_interpolation_pts);
  float t = 0;
  int32_t after_up = 0;
  glm::vec2 direction(0, 0);
  bool first = true;
  for (;;) {
    // A pen-down has no path leading to it, so it gives a single record at its own position and
    // time.
    if (down) t = 1;
    const float c = std::clamp(t, 0.0f, 1.0f);
    const glm::vec2 p = from.world_pos + (to.world_pos - from.world_pos) * c;
    const glm::vec2 p_s =
        camera_.ConvertPoint(p, CoordType::kWorldPosition, CoordType::kScreenPosition);
    const double time = from.time + c * (to.time - from.time);
    const TipDynamics::Result r = tip.Update(time, p, camera_);
    const glm::vec2 x_s = camera_.ConvertPoint(r.position, CoordType::kWorldPosition,
                                               CoordType::kScreenPosition);
    ModeledInput record;
    record.position = r.position;
    record.time = time;
    record.size = r.size;
    record.pressure = r.pressure;
    record.tilt = r.tilt;
    record.orientation = r.orientation;
    out->push_back(record);
    // After a pen-up t stays at 1, so the target and the time rest at the lift point while the tip
    // catches up.
    t = std::clamp(t + step, 0.0f, 1.0f);
    if (!up) {
      if (t < 1) continue;
      break;
    }
    tip.Damp(params_.speed_mod_for_stroke_end);
    if (first) {
      direction = to.screen_pos - to.last_screen_pos;
      first = false;
    }
    if (glm::length(to.screen_pos - x_s) < 1.0f) break;
    // The first record is not counted: a limit of 2 ends the tail after three records.
    if (after_up >= params_.max_points_after_up) break;
    ++after_up;
    // Stops once the tip has passed the target along the final direction of the stroke. With the
    // target at x 840, the tip at 845 and a direction of (40, 0), the product is 200.
    if (glm::dot(x_s - p_s, direction) > 0) break;
  }
}

std::vector<ModeledInput> PhysicsInputModeler::Predict() {
  std::vector<InputData> samples;
  if (predictor_ != nullptr) samples = predictor_->PredictOrRepeat();
  std::vector<ModeledInput> result;
  // Computed in 64 bits with negative settings taken as 0: two samples at 3 points plus 20 tail
  // points reserve 26. The cap limits only the reservation; the vector can still grow.
  const int64_t reserve = static_cast<int64_t>(samples.size()) *
                              std::max(params_.num_interpolation_pts, 0) +
                          std::max(params_.max_points_after_up, 0);
  result.reserve(static_cast<size_t>(std::min<int64_t>(reserve, 1 << 16)));

  // The prediction steps the tip itself and undoes the steps afterwards: a copy of the
  // tip would copy the stroke's whole path history on every sample. Only a predicted
  // sample that starts a stroke (which clears the history) needs the copy.
  const bool starts_stroke = std::any_of(samples.begin(), samples.end(), [](const InputData& p) {
    return p.Get(Flag::TDown);
  });
  std::optional<TipDynamics> copy;
  std::optional<TipDynamics::Trial> trial;
  if (starts_stroke) {
    copy.emplace(tip_);
  } else {
    // Opened before the drag and damping changes below and kept alive until the function returns.
    trial.emplace(&tip_);
  }
  TipDynamics& tip = starts_stroke ? *copy : tip_;
  // Touch only has its drag reduced. Other types are damped twice here and once more in the loop,
  // so three times before their first predicted step.
  if (last_.type == InputType::Touch) {
    tip.set_drag(tip.drag() * 0.7f);
  } else {
    tip.Damp(params_.speed_mod_for_stroke_end);
    tip.Damp(params_.speed_mod_for_stroke_end);
    tip.set_drag(tip.drag() * 0.5f);
  }
  InputData from = last_;
  for (const InputData& p : samples) {
    tip.Damp(params_.speed_mod_for_stroke_end);
    ModelStep(from, p, tip, &result);
    // Each guess starts where the one before it ended, so the predicted path is continuous.
    from = p;
  }
  return result;
}

std::string PhysicsInputModeler::ParamsToString() const {
  return StringPrintf("input model params:(%s)", params_.ToString().c_str());
}

}  // namespace input
}  // namespace corvane
