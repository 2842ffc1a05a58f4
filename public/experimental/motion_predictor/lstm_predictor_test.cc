/*
 * Feeds hand-built pen and mouse samples through Update and checks what PredictOrRepeat and the
 * getters return. The model is a tiny one set up with fixed outputs, so an expected position is
 * the last pen position plus known whole pixels. Reset comes before any Update, since it supplies
 * the camera, the horizon and the spacing of the reported samples. The first usable sample sets
 * the reference, and later ones step the network.
 */
#include "public/experimental/motion_predictor/lstm_predictor.h"

#include <vector>

#include <gtest/gtest.h>

#include "orel/base/logseverity.h"
#include "test_support/log_capture.h"
#include "test_support/tiny_motion_model.h"

namespace corvane {
namespace input {
namespace {

using testing::TinyMotionModel;

// The default camera must match the one passed to Reset, because predicted world positions are
// compared against its conversions. cm_pos is converted as a distance, not as a position.
InputData At(glm::vec2 screen, double time, uint32_t flags = Flag::InContact,
             InputType type = InputType::Pen) {
  const Camera camera;
  InputData s;
  s.type = type;
  s.flags = flags;
  s.screen_pos = screen;
  s.world_pos = camera.ConvertPoint(screen, CoordType::kScreenPosition, CoordType::kWorldPosition);
  s.cm_pos = camera.ConvertPoint(screen, CoordType::kScreenDistance, CoordType::kCentimeters);
  s.time = time;
  return s;
}

// Outputs whose decoded offsets are (k + 1) pixels in x and -2 (k + 1) in y on the
// default 1000 x 1000 screen.
std::vector<float> PixelOutputs() {
  std::vector<float> out(18);
  for (int k = 0; k < 9; ++k) {
    // Inverts the decoding output * deviation + mean. For k = 0 the decoded x is 0.001 of the
    // width, 1 pixel of 1000; y gives -0.002 of the height, -2 pixels.
    out[2 * k] = ((k + 1) / 1000.0f - motion_features::kDxMean) / motion_features::kDxDev;
    out[2 * k + 1] = (-2.0f * (k + 1) / 1000.0f - motion_features::kDyMean) / motion_features::kDyDev;
  }
  return out;
}

class LSTMPredictorTest : public ::testing::Test {
 protected:
  LSTMPredictorTest() : predictor_(TinyMotionModel(PixelOutputs())) {}
  void Reset(double horizon) { predictor_.Reset(Camera(), horizon, 0.0125); }

  LSTMPredictor predictor_;
};

TEST_F(LSTMPredictorTest, ConstructionAndReset) {
  EXPECT_EQ(predictor_.num_predict_steps(), 9u);
  Reset(0.034);
  ASSERT_EQ(predictor_.predict_step_interval().size(), 9u);
  // Entry k is the normalised time of step k, (k + 1) * 0.01 s: about -0.127 for the first and
  // 6.14 for the last.
  EXPECT_FLOAT_EQ(predictor_.predict_step_interval()[0], (0.01f - 0.011618439f) / 0.012765308f);
  EXPECT_FLOAT_EQ(predictor_.predict_step_interval()[8], (0.09f - 0.011618439f) / 0.012765308f);
  EXPECT_EQ(predictor_.report_point_indices(), std::vector<uint32_t>{0});
}

TEST_F(LSTMPredictorTest, MaxReportIndexFromHorizon) {
  // The index is the number of whole 0.01 s steps in the horizon minus one, held within 0 to 8:
  // 0.034 s holds three steps and gives 2, 0.0899 s holds eight and gives 7. A negative horizon
  // gives the last index, not the first.
  const struct {
    double horizon;
    uint32_t index;
  } cases[] = {{0.034, 2}, {0.005, 0}, {0.5, 8}, {0.025, 1}, {1.0 / 90, 0},
               {0.09, 8},  {0.0899, 7}, {-0.1, 8}, {0.0, 0}};
  for (const auto& c : cases) {
    Reset(c.horizon);
    EXPECT_EQ(predictor_.max_report_point_index(), c.index) << c.horizon;
  }
}

TEST_F(LSTMPredictorTest, PrimingAndFilters) {
  Reset(0.034);
  // A first sample at time 0 leaves the predictor unprimed.
  predictor_.Update(At({100, 100}, 0.0, Flag::TDown), true);
  predictor_.Update(At({110, 100}, 1.0, Flag::TDown), true);
  EXPECT_EQ(predictor_.last_input().time, 1.0);
  EXPECT_EQ(predictor_.PredictOrRepeat().size(), 1u);
  // 5 ms later: ignored; the next is measured from the old reference.
  predictor_.Update(At({115, 100}, 1.005), true);
  // Had 1.005 become the reference, the sample at 1.012 would be 7 ms after it and be dropped too.
  EXPECT_EQ(predictor_.last_input().time, 1.0);
  // TUp and TDown are ignored and do not become the reference.
  predictor_.Update(At({120, 100}, 1.02, Flag::TUp), true);
  predictor_.Update(At({120, 100}, 1.02, Flag::TDown), true);
  EXPECT_EQ(predictor_.last_input().time, 1.0);
  predictor_.Update(At({120, 100}, 1.012), true);
  EXPECT_EQ(predictor_.last_input().time, 1.012);
  // One step, short: index trunc(2 * (0.02 + 0.01) + 0.5) = 0.
  EXPECT_EQ(predictor_.report_point_indices(), std::vector<uint32_t>{0});
  const std::vector<InputData> p = predictor_.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_FLOAT_EQ(p[0].screen_pos.x, 121.0f);
  EXPECT_FLOAT_EQ(p[0].screen_pos.y, 98.0f);
  // Reported times advance by the sample interval given to Reset, not by the 0.01 s network step.
  EXPECT_DOUBLE_EQ(p[0].time, 1.012 + 0.0125);
  const Camera camera;
  EXPECT_EQ(p[0].world_pos, camera.ConvertPoint(p[0].screen_pos, CoordType::kScreenPosition,
                                                CoordType::kWorldPosition));
}

TEST_F(LSTMPredictorTest, ReportedIndicesGrowWithConfidence) {
  // The last index is the horizon's maximum. The lists of three match thirds of the steps,
  // rounded: nine steps give 3, 6 and 9, so indices 2, 5 and 8; four give 1, 3 and 4, so 0, 2 and
  // 3.
  const struct {
    double horizon;
    std::vector<uint32_t> indices;
  } cases[] = {{0.034, {0, 1, 2}}, {0.5, {2, 5, 8}}, {0.04, {0, 2, 3}}, {0.025, {0, 1}},
               {1.0 / 90, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.horizon);
    Reset(c.horizon);
    double t = 1.0;
    predictor_.Update(At({0, 500}, t), true);
    // Steps of 100 px (0.1 screen): confidence reaches 1 within 9 steps.
    for (int i = 1; i <= 9; ++i) {
      t += 0.0125;
      predictor_.Update(At({100.0f * i, 500}, t), true);
    }
    EXPECT_EQ(predictor_.report_point_indices(), c.indices);
    // Each reported sample moves by the offset of its own index from the previous one.
    const std::vector<InputData> p = predictor_.PredictOrRepeat();
    ASSERT_EQ(p.size(), c.indices.size());
    float x = 900;
    for (size_t k = 0; k < p.size(); ++k) {
      // Offsets add up along the reported samples: for indices 2, 5 and 8 the expected x runs 903,
      // 909, 918.
      x += static_cast<float>(c.indices[k] + 1);
      EXPECT_NEAR(p[k].screen_pos.x, x, 1e-3);
      EXPECT_DOUBLE_EQ(p[k].time, t + (k + 1) * 0.0125);
    }
  }
}

TEST_F(LSTMPredictorTest, HaltingStopsOnTheThirdSlowStep) {
  Reset(0.034);
  predictor_.Update(At({100, 100}, 1.0), true);
  predictor_.Update(At({150, 100}, 1.0125), true);
  EXPECT_EQ(predictor_.PredictOrRepeat().size(), 1u);
  EXPECT_NE(predictor_.PredictOrRepeat()[0].screen_pos.x, 150.0f);
  // Still pen: the first two slow steps predict, the third does not.
  double t = 1.0125;
  for (int i = 1; i <= 3; ++i) {
    t += 0.0125;
    predictor_.Update(At({150, 100}, t), true);
    const std::vector<InputData> p = predictor_.PredictOrRepeat();
    // One sample comes back whether it is predicted or repeated, so the position tells the two
    // apart.
    ASSERT_EQ(p.size(), 1u);
    if (i < 3) {
      EXPECT_FLOAT_EQ(p[0].screen_pos.x, 151.0f) << i;
    } else {
      EXPECT_FLOAT_EQ(p[0].screen_pos.x, 150.0f) << i;  // the repeated sample
      EXPECT_DOUBLE_EQ(p[0].time, t);
    }
  }
  // A step longer than 0.001 of the screen predicts again.
  predictor_.Update(At({155, 100}, t + 0.0125), true);
  EXPECT_FLOAT_EQ(predictor_.PredictOrRepeat()[0].screen_pos.x, 156.0f);
}

TEST_F(LSTMPredictorTest, MouseNeverPredicts) {
  Reset(0.034);
  double t = 1.0;
  for (int i = 0; i < 10; ++i) {
    predictor_.Update(At({100.0f + 30 * i, 100}, t, Flag::InContact, InputType::Mouse), true);
    t += 0.0125;
  }
  EXPECT_FALSE(predictor_.predictions().empty());  // The network was stepped.
  // The mouse samples reach the network, yet the result is the last sample itself, at 100 + 9 * 30
  // = 370.
  const std::vector<InputData> p = predictor_.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].screen_pos.x, 370.0f);
}

TEST(LSTMPredictorNoModelTest, EveryUsedSampleLogsAnErrorAndRepeats) {
  ::testing::internal::CaptureStdout();
  LSTMPredictor predictor{LSTMModel(nullptr, nullptr, false)};
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(predictor.num_predict_steps(), 0u);
  predictor.Reset(Camera(), 0.034, 0.0125);
  // With zero steps there is no last index to clamp to, so the result has to be 0 and not an
  // unsigned 0 - 1.
  EXPECT_EQ(predictor.max_report_point_index(), 0u);
  testing::LogCapture log;
  predictor.Update(At({100, 100}, 1.0), true);
  predictor.Update(At({120, 100}, 1.0125), true);
  predictor.Update(At({140, 100}, 1.025), true);
  // Two errors for three samples: the first one sets the reference and steps nothing.
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"Error occurs when feeding step to model!!",
                                      "Error occurs when feeding step to model!!"}));
  const std::vector<InputData> p = predictor.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].screen_pos.x, 140.0f);
}

}  // namespace
}  // namespace input
}  // namespace corvane
