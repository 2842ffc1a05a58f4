#ifndef CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_PREDICTOR_H_
#define CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_PREDICTOR_H_

#include <cstdint>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_data.h"
#include "engine/input/input_predictor.h"
#include "public/experimental/motion_predictor/lstm_model.h"
#include "public/experimental/motion_predictor/motion_features.h"

namespace corvane {
namespace input {

// Predicts the pen's motion with the recurrent network: one network step per sample at
// least 0.01 s after the previous used one, a few of the predicted steps reported.
class LSTMPredictor : public InputPredictor {
 public:
  // Loads the embedded model.
  LSTMPredictor();
  // Uses the given model.
  explicit LSTMPredictor(LSTMModel model);

  uint32_t num_predict_steps() const { return num_predict_steps_; }
  uint32_t max_report_point_index() const { return max_report_point_index_; }
  const std::vector<uint32_t>& report_point_indices() const { return report_point_indices_; }
  const std::vector<float>& predict_step_interval() const { return predict_step_interval_; }
  const std::vector<double>& predictions() const { return predictions_; }
  const InputData& last_input() const { return last_input_; }
  const LSTMModel& model() const { return model_; }

 protected:
  void OnInput(const InputData& sample, bool accepted) override;
  void OnReset(const Camera& camera, double prediction_horizon_s,
               double sample_interval_s) override;
  bool CanPredict() const override;
  std::vector<InputData> Predict() override;

 private:
  void UpdateReportIndices(double length);

  LSTMModel model_;
  uint32_t num_predict_steps_ = 0;
  uint32_t max_report_point_index_ = 0;
  double t_l_ = 0;
  uint32_t t_p_ = 0;
  uint32_t halting_count_ = 0;
  std::vector<float> predict_step_interval_;
  std::vector<uint32_t> report_point_indices_;
  InputData last_input_;
  Camera camera_;
  bool can_predict_ = false;
  std::vector<double> predictions_;
  double point_interval_s_ = 0;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_PREDICTOR_H_
