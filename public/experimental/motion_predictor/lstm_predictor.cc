/*
 * Predicts where a stroke goes next by feeding pointer movements to a recurrent model. Each usable
 * sample becomes a normalized (dx, dy, dt) step relative to the last one kept; the model's output
 * is scaled back to screen fractions and held until points are requested. How far ahead points are
 * reported grows with the steps taken and the distance covered. OnReset must run before the first
 * sample, because it sizes the extra inputs the model demands and clears the state shared by these
 * calls.
 */
#include "public/experimental/motion_predictor/lstm_predictor.h"

#include <cmath>
#include <utility>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace input {

using namespace motion_features;  // NOLINT

namespace {

// Measured in screen fractions, not pixels: for a horizontal move on a 1920-pixel-wide screen it
// is 1.92 pixels.
constexpr double kHaltingLength = 0.001;
// At this rate 50 steps reach full confidence even with hardly any movement.
constexpr double kConfidencePerStep = 0.02;
constexpr double kConfidenceThreshold = 1.0;

}  // namespace

LSTMPredictor::LSTMPredictor() : LSTMPredictor(LSTMModel(nullptr, nullptr, true)) {}

LSTMPredictor::LSTMPredictor(LSTMModel model) : model_(std::move(model)) {
  // The model expects one extra input per prediction step, so its shape decides the step count;
  // without a loaded model the default stays.
  if (model_.loaded() && model_.extra_input_size() > 0) {
    num_predict_steps_ = static_cast<uint32_t>(model_.extra_input_size());
  }
}

void LSTMPredictor::OnReset(const Camera& camera, double prediction_horizon_s,
                            double sample_interval_s) {
  model_.ResetState();
  t_l_ = 0;
  t_p_ = 0;
  halting_count_ = 0;
  // OnInput takes a last time of 0.0 to mean that there is no sample yet.
  last_input_ = InputData();
  camera_ = camera;
  point_interval_s_ = sample_interval_s;
  can_predict_ = false;

  predict_step_interval_.resize(num_predict_steps_);
  for (uint32_t i = 0; i < num_predict_steps_; ++i) {
    // Uses the mean and deviation of the measured dt, so the network sees both kinds of time on
    // one scale.
    predict_step_interval_[i] =
        (static_cast<float>(i + 1) * 0.01f - kDtMean) / kDtDev;
    SLOG(kLogInput, "predict_step_interval[%zu] = %f", static_cast<size_t>(i),
         predict_step_interval_[i]);
  }

  // A negative (or undefined) horizon counts as beyond every step.
  const double q = std::trunc(prediction_horizon_s / kStepSeconds);
  // Written as !(q >= 0) so that NaN is caught too. The range must be settled before the cast
  // below, as converting an out-of-range double to uint32_t is undefined.
  const bool beyond = !(q >= 0) || q >= static_cast<double>(num_predict_steps_);
  if (num_predict_steps_ == 0) {
    max_report_point_index_ = 0;
  } else if (beyond) {
    max_report_point_index_ = num_predict_steps_ - 1;
  } else {
    const uint32_t k = static_cast<uint32_t>(q);
    // With 10 steps, q = 5 gives index 4, q = 0 and q = 1 both give 0, and q = 10 was already
    // capped at 9.
    max_report_point_index_ = k == 0 ? 0 : k - 1;
  }
  SLOG(kLogInput, "max_report_point_index = %zu", static_cast<size_t>(max_report_point_index_));
  report_point_indices_.assign(1, 0);
}

void LSTMPredictor::OnInput(const InputData& sample, bool /*accepted*/) {
  SLOG(kLogInput, "Input points: t=%s (x,y)=(%f,%f)",
       StringPrintf("%.2g", sample.time).c_str(), sample.screen_pos.x, sample.screen_pos.y);
  // A movement needs two samples, so the first one only serves as the starting point.
  if (last_input_.time == 0.0) {
    last_input_ = sample;
    return;
  }
  const double dt = sample.time - last_input_.time;
  // last_input_ stays put on this return, so the next sample is measured over the longer interval.
  if (dt < kStepSeconds) {
    SLOG(kLogInput, "Skipped input with too-small time delta.");
    return;
  }
  if (sample.Get(Flag::TDown) || sample.Get(Flag::TUp)) {
    SLOG(kLogInput, "Predictor discarding TDown or TUp");
    return;
  }
  const glm::ivec2 screen = camera_.ScreenDim();
  if (screen.x <= 0 || screen.y <= 0) {
    // Movements cannot be measured against an empty screen.
    can_predict_ = false;
    return;
  }
  const double dx =
      static_cast<double>(sample.screen_pos.x - last_input_.screen_pos.x) / screen.x;
  const double dy =
      static_cast<double>(sample.screen_pos.y - last_input_.screen_pos.y) / screen.y;
  const std::vector<float> features = {
      (static_cast<float>(dx) - kDxMean) / kDxDev,
      (static_cast<float>(dy) - kDyMean) / kDyDev,
      (static_cast<float>(dt) - kDtMean) / kDtDev,
  };
  // Updated before the model runs, so the next movement starts here even if this step fails or
  // counts as halting.
  last_input_ = sample;

  std::vector<float> output;
  if (!model_.Step(features, predict_step_interval_, &output)) {
    SLOG(kLogError, "Error occurs when feeding step to model!!");
    can_predict_ = false;
    return;
  }

  const double length = std::sqrt(dx * dx + dy * dy);
  if (length > kHaltingLength) {
    // Two still samples in a row are tolerated (0 to 1, 1 to 2); the third stops prediction until
    // movement resets the count. The model has already taken the step by then.
    halting_count_ = 0;
  } else if (halting_count_ <= 1) {
    ++halting_count_;
  } else {
    SLOG(kLogInput, "Found input is halting, skip the prediction");
    can_predict_ = false;
    return;
  }

  UpdateReportIndices(length);

  predictions_.assign(output.size(), 0.0);
  // Outputs are (dx, dy) pairs; this undoes the normalization applied to the features.
  for (size_t k = 0; k < output.size() / 2; ++k) {
    predictions_[2 * k] = output[2 * k] * kDxDev + kDxMean;
    predictions_[2 * k + 1] = output[2 * k + 1] * kDyDev + kDyMean;
  }
  can_predict_ = !predictions_.empty() && !report_point_indices_.empty();
}

void LSTMPredictor::UpdateReportIndices(double length) {
  t_p_ += 1;
  t_l_ += length;
  const double pcon = t_p_ * kConfidencePerStep + t_l_;
  uint32_t index = max_report_point_index_;
  if (pcon < kConfidenceThreshold) {
    // Rounds to the nearest index: 10 steps and a length of 0.2 give pcon = 0.4, so a maximum of 9
    // becomes trunc(4.1) = 4.
    index = static_cast<uint32_t>(std::trunc(index * pcon + 0.5));
  }
  SLOG(kLogInput, "pcon = %f, t_p = %zu, t_l = %f, index = %zu", pcon,
       static_cast<size_t>(t_p_), t_l_, static_cast<size_t>(index));
  // The list depends on index alone, so an unchanged last entry means it is still right; this also
  // holds for the initial {0}.
  if (!report_point_indices_.empty() && report_point_indices_.back() == index) return;
  report_point_indices_.clear();
  const uint32_t m = index + 1;
  for (uint32_t k = 1; k <= 2; ++k) {
    // Picks points near one and two thirds of the way, then the end: index 4 gives {1, 2, 4}. The
    // comparisons keep the list strictly increasing, so index 0 yields just {0}.
    const uint32_t v = static_cast<uint32_t>(std::trunc(k * m / 3.0 + 0.5));
    const uint32_t e = v == 0 ? 0 : v - 1;
    if (report_point_indices_.empty() || report_point_indices_.back() < e) {
      report_point_indices_.push_back(e);
    }
  }
  if (report_point_indices_.empty() || report_point_indices_.back() < index) {
    report_point_indices_.push_back(index);
  }
}

bool LSTMPredictor::CanPredict() const {
  // Mouse samples still feed the model, but they never lead to a prediction.
  return can_predict_ && last_input_.type != InputType::Mouse;
}

std::vector<InputData> LSTMPredictor::Predict() {
  std::vector<InputData> result;
  result.reserve(report_point_indices_.size());
  const glm::ivec2 screen = camera_.ScreenDim();
  InputData cur = last_input_;
  for (uint32_t r : report_point_indices_) {
    // Indices beyond the decoded offsets are dropped.
    if (2 * static_cast<size_t>(r) + 1 >= predictions_.size()) break;
    // Starts as a copy, so fields not set below carry over from the preceding point.
    InputData next = cur;
    next.time = cur.time + point_interval_s_;
    next.screen_pos.x = cur.screen_pos.x + static_cast<float>(predictions_[2 * r] * screen.x);
    next.screen_pos.y =
        cur.screen_pos.y + static_cast<float>(predictions_[2 * r + 1] * screen.y);
    next.world_pos = camera_.ConvertPoint(next.screen_pos, CoordType::kScreenPosition,
                                          CoordType::kWorldPosition);
    next.cm_pos = camera_.ConvertPoint(next.screen_pos, CoordType::kScreenDistance,
                                       CoordType::kCentimeters);
    next.SetLastData(&cur);
    result.push_back(next);
    // Offsets and times are chained: the next point builds on this one, not on the last real
    // sample.
    cur = next;
    SLOG(kLogInput, "Prediction points: t=%s (x,y)=(%f,%f)",
         StringPrintf("%.2g", next.time).c_str(), next.screen_pos.x, next.screen_pos.y);
  }
  return result;
}

}  // namespace input
}  // namespace corvane
