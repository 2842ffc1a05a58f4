#ifndef CORVANE_ENGINE_INPUT_SWAPPABLE_PREDICTOR_H_
#define CORVANE_ENGINE_INPUT_SWAPPABLE_PREDICTOR_H_

#include <vector>

#include "engine/input/input_predictor.h"
#include "public/experimental/motion_predictor/lstm_predictor.h"

namespace corvane {
namespace input {

// Owns a repeat predictor and a recurrent one and passes every call to the selected
// one; the repeat predictor is selected at first.
class SwappablePredictor : public InputPredictor {
 public:
  SwappablePredictor();
  // With the given model for the recurrent predictor.
  explicit SwappablePredictor(LSTMModel model);
  SwappablePredictor(const SwappablePredictor&) = delete;
  SwappablePredictor& operator=(const SwappablePredictor&) = delete;

  void UseRepeatPredictor() { active_ = &repeat_predictor_; }
  void UseLSTMPredictor() { active_ = &lstm_predictor_; }

  const InputPredictor* active() const { return active_; }
  const RepeatPredictor& repeat_predictor() const { return repeat_predictor_; }
  const LSTMPredictor& lstm_predictor() const { return lstm_predictor_; }

 protected:
  void OnInput(const InputData& sample, bool accepted) override;
  void OnReset(const Camera& camera, double prediction_horizon_s,
               double sample_interval_s) override;
  bool CanPredict() const override { return true; }
  std::vector<InputData> Predict() override;

 private:
  RepeatPredictor repeat_predictor_;
  LSTMPredictor lstm_predictor_;
  InputPredictor* active_;
};

// The page's brush choice: thin strokes (width at most 0.53) use the recurrent
// predictor, wider ones (or a width that is not a number) repeat the last sample. A
// predictor service of another kind is left alone.
void SelectPredictorForStrokeWidth(InputPredictor* service, double stroke_width);

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_SWAPPABLE_PREDICTOR_H_
