/*
 * Turns the samples of a stroke into a short forecast. Reset and Update store the shared state
 * before they call the virtual hooks, so a subclass already sees the new values there.
 * PredictOrRepeat then dates the result from that state.
 */
#include "engine/input/input_predictor.h"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace input {

namespace {

// More copies than this are never meaningful; it keeps a degenerate interval from
// exhausting memory.
constexpr double kMaxRepeatCount = 1024;

}  // namespace

void InputPredictor::Reset(const Camera& camera, double prediction_horizon_s,
                           double sample_interval_s) {
  sample_interval_s_ = sample_interval_s;
  OnReset(camera, prediction_horizon_s, sample_interval_s);
}

void InputPredictor::Update(const InputData& sample, bool accepted) {
  last_sample_ = sample;
  if (accepted) last_accepted_sample_ = sample;
  OnInput(sample, accepted);
}

std::vector<InputData> InputPredictor::PredictOrRepeat() {
  if (CanPredict()) {
    std::vector<InputData> result = Predict();
    for (size_t k = 0; k < result.size(); ++k) {
      // Times set by Predict are overwritten: with an interval of 0.0125 and an accepted time of
      // 1.0 they become 1.0125, 1.025 and so on.
      result[k].time = last_accepted_sample_.time +
                       static_cast<double>(k + 1) * sample_interval_s_;
    }
    return result;
  }
  InputData repeated = last_sample_;
  repeated.time = last_accepted_sample_.time;
  return std::vector<InputData>(1, repeated);
}

void RepeatPredictor::OnReset(const Camera& /*camera*/, double prediction_horizon_s,
                              double sample_interval_s) {
  const double q = std::trunc(prediction_horizon_s / sample_interval_s);
  // Catches a zero interval (0.034 / 0 is infinite, 0 / 0 is NaN) before the cast below, which is
  // undefined for such values. A count of 0 makes Predict return an empty vector.
  if (!std::isfinite(q)) {
    repeat_count_ = 0;
  } else if (q < 1.0) {
    repeat_count_ = 1;
  } else {
    repeat_count_ = static_cast<uint32_t>(std::min(q, kMaxRepeatCount));
  }
}

std::vector<InputData> RepeatPredictor::Predict() {
  return std::vector<InputData>(repeat_count_, last_sample());
}

}  // namespace input
}  // namespace corvane
