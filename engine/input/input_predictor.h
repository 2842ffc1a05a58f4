#ifndef CORVANE_ENGINE_INPUT_INPUT_PREDICTOR_H_
#define CORVANE_ENGINE_INPUT_INPUT_PREDICTOR_H_

#include <cstdint>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_data.h"

namespace corvane {
namespace input {

// A motion predictor: hears every raw sample of a stroke and guesses a few samples that
// continue it. Callers use only Reset, Update and PredictOrRepeat.
class InputPredictor {
 public:
  InputPredictor() = default;
  virtual ~InputPredictor() = default;

  // Stores the interval, then lets the predictor reset itself.
  void Reset(const Camera& camera, double prediction_horizon_s, double sample_interval_s);
  // Records the sample (as accepted too when `accepted`), then lets the predictor see it.
  void Update(const InputData& sample, bool accepted);
  // The predicted samples retimed to the sample interval after the last accepted sample,
  // or, when the predictor cannot predict, one copy of the last sample at the last
  // accepted time.
  std::vector<InputData> PredictOrRepeat();

  const InputData& last_sample() const { return last_sample_; }
  const InputData& last_accepted_sample() const { return last_accepted_sample_; }
  double sample_interval_s() const { return sample_interval_s_; }

 protected:
  virtual void OnInput(const InputData& /*sample*/, bool /*accepted*/) {}
  virtual void OnReset(const Camera& /*camera*/, double /*prediction_horizon_s*/,
                       double /*sample_interval_s*/) {}
  virtual bool CanPredict() const = 0;
  virtual std::vector<InputData> Predict() = 0;

 private:
  InputData last_sample_;
  InputData last_accepted_sample_;
  double sample_interval_s_ = 0;
};

// Predicts by repeating the last sample as many times as whole intervals fit into the
// prediction horizon.
class RepeatPredictor : public InputPredictor {
 public:
  RepeatPredictor() = default;

  uint32_t repeat_count() const { return repeat_count_; }

 protected:
  void OnReset(const Camera& camera, double prediction_horizon_s,
               double sample_interval_s) override;
  bool CanPredict() const override { return true; }
  std::vector<InputData> Predict() override;

 private:
  uint32_t repeat_count_ = 1;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_PREDICTOR_H_
