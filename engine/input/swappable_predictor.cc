/*
 * Forwards resets, samples and predictions to whichever of two owned predictors is active, and
 * picks one by stroke width. Because only the active one is called, a newly selected predictor
 * knows nothing of what came before the switch.
 */
#include "engine/input/swappable_predictor.h"

#include <utility>

namespace corvane {
namespace input {

SwappablePredictor::SwappablePredictor() : active_(&repeat_predictor_) {}

SwappablePredictor::SwappablePredictor(LSTMModel model)
    : lstm_predictor_(std::move(model)), active_(&repeat_predictor_) {}

void SwappablePredictor::OnInput(const InputData& sample, bool accepted) {
  // Goes through the public Update, not the hook, so that the active predictor also records its
  // own last samples.
  active_->Update(sample, accepted);
}

void SwappablePredictor::OnReset(const Camera& camera, double prediction_horizon_s,
                                 double sample_interval_s) {
  active_->Reset(camera, prediction_horizon_s, sample_interval_s);
}

// The base class dates this result again, so even the active predictor's fallback copy ends up one
// interval after the last accepted sample.
std::vector<InputData> SwappablePredictor::Predict() { return active_->PredictOrRepeat(); }

void SelectPredictorForStrokeWidth(InputPredictor* service, double stroke_width) {
  auto* swappable = dynamic_cast<SwappablePredictor*>(service);
  if (swappable == nullptr) return;
  if (stroke_width <= 0.53) {
    swappable->UseLSTMPredictor();
  } else {
    swappable->UseRepeatPredictor();
  }
}

}  // namespace input
}  // namespace corvane
