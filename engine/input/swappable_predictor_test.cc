/*
 * Exercises switching between the two predictors with a tiny model whose output is known in
 * advance. Strokes are fed through the public base calls, so resets and samples take the same
 * forwarding path as in the modeller. The tests then compare positions and times, and look into
 * each owned predictor to see which samples reached it.
 */
#include "engine/input/swappable_predictor.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/tiny_motion_model.h"

namespace corvane {
namespace input {
namespace {

// World and screen positions are set equal, so expected values can be read directly in pixels.
InputData At(glm::vec2 screen, double time, InputType type = InputType::Pen) {
  InputData s;
  s.type = type;
  s.flags = Flag::InContact;
  s.screen_pos = screen;
  s.world_pos = screen;
  s.time = time;
  return s;
}

// A model whose every decoded offset is one pixel to the right.
std::vector<float> OnePixelRight() {
  // Nine pairs of x and y offsets, stored alternately.
  std::vector<float> out(18);
  for (int k = 0; k < 9; ++k) {
    // Normalises the wanted offset by subtracting the mean and dividing by the deviation, so that
    // decoding, which reverses this, yields the offset again.
    out[2 * k] = (0.001f - motion_features::kDxMean) / motion_features::kDxDev;
    out[2 * k + 1] = (0.0f - motion_features::kDyMean) / motion_features::kDyDev;
  }
  return out;
}

class SwappablePredictorTest : public ::testing::Test {
 protected:
  SwappablePredictorTest() : predictor_(testing::TinyMotionModel(OnePixelRight())) {}

  // Resets through the base, as the modeller does, and draws a pen stroke.
  void Stroke(float x0, double t0, int samples, InputType type = InputType::Pen) {
    // The reset reaches only the predictor that is active now, so a test must select its predictor
    // before calling this.
    predictor_.Reset(Camera(), 0.034, 0.0125);
    for (int i = 0; i < samples; ++i) {
      predictor_.Update(At({x0 + 20.0f * i, 100}, t0 + 0.0125 * i, type), true);
    }
  }

  SwappablePredictor predictor_;
};

TEST_F(SwappablePredictorTest, RepeatsAfterConstruction) {
  EXPECT_EQ(predictor_.active(), &predictor_.repeat_predictor());
  Stroke(100, 1.0, 4);
  const std::vector<InputData> p = predictor_.PredictOrRepeat();
  // 0.034 / 0.0125 truncates to two copies. The fourth sample is at x 100 + 3 * 20 = 160 and time
  // 1.0 + 3 * 0.0125 = 1.0375.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].screen_pos.x, 160.0f);
  EXPECT_DOUBLE_EQ(p[0].time, 1.0375 + 0.0125);
  EXPECT_DOUBLE_EQ(p[1].time, 1.0375 + 0.025);
}

TEST_F(SwappablePredictorTest, StrokeWidthSelectsThePredictor) {
  // The limit 0.53 itself still selects the recurrent predictor. NaN fails the comparison and so
  // falls to the repeat predictor. Going back and forth also shows that a choice can be reversed
  // and repeated.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double width;
    bool lstm;
  } cases[] = {{0.53, true}, {0.5300001, false}, {0.1, true}, {0.0, true},
               {2.0, false}, {nan, false},       {0.53, true}, {0.53, true}};
  for (const auto& c : cases) {
    SelectPredictorForStrokeWidth(&predictor_, c.width);
    EXPECT_EQ(predictor_.active(), c.lstm ? static_cast<const InputPredictor*>(
                                                &predictor_.lstm_predictor())
                                          : &predictor_.repeat_predictor())
        << c.width;
  }
  // Another kind of service is left alone.
  RepeatPredictor other;
  // Both calls must return quietly: the cast gives null for another predictor type and for a null
  // pointer.
  SelectPredictorForStrokeWidth(&other, 0.1);
  SelectPredictorForStrokeWidth(nullptr, 0.1);
}

TEST_F(SwappablePredictorTest, LSTMPredictsAndRetimes) {
  predictor_.UseLSTMPredictor();
  Stroke(100, 1.0, 4);
  const std::vector<InputData> p = predictor_.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  // The last sample is at 160 and the model adds one pixel. The time comes from the outer
  // predictor's interval, not from the model.
  EXPECT_FLOAT_EQ(p[0].screen_pos.x, 161.0f);
  EXPECT_DOUBLE_EQ(p[0].time, 1.0375 + 0.0125);
}

TEST_F(SwappablePredictorTest, MouseWithLSTMGivesOneSampleOneIntervalAhead) {
  predictor_.UseLSTMPredictor();
  Stroke(100, 1.0, 4, InputType::Mouse);
  const std::vector<InputData> p = predictor_.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  // The mouse stroke gets its last position back without the model's one-pixel offset, which a pen
  // stroke would show as 161.
  EXPECT_EQ(p[0].screen_pos.x, 160.0f);
  EXPECT_DOUBLE_EQ(p[0].time, 1.0375 + 0.0125);
}

TEST_F(SwappablePredictorTest, OnlyTheActivePredictorHearsSamples) {
  Stroke(100, 1.0, 3);  // Repeat predictor's last sample: x 140.
  predictor_.UseLSTMPredictor();
  // Selecting first and then resetting prepares the recurrent predictor for this stroke. The
  // repeat predictor hears none of it and stays at 140, while the other ends at 500 + 2 * 20 =
  // 540.
  Stroke(500, 2.0, 3);
  EXPECT_EQ(predictor_.repeat_predictor().last_sample().screen_pos.x, 140.0f);
  EXPECT_EQ(predictor_.lstm_predictor().last_sample().screen_pos.x, 540.0f);
  // Switching back mid-stroke repeats the old sample until the next pen-down.
  predictor_.UseRepeatPredictor();
  // Sent without a reset, this sample reaches only the repeat predictor, so the recurrent one
  // still holds 540 below.
  predictor_.Update(At({560, 100}, 2.0375), true);
  EXPECT_EQ(predictor_.repeat_predictor().last_sample().screen_pos.x, 560.0f);
  predictor_.UseLSTMPredictor();
  EXPECT_EQ(predictor_.lstm_predictor().last_sample().screen_pos.x, 540.0f);
}

TEST(SwappablePredictorNoModelTest, FallsBackToOneRepeatedSample) {
  ::testing::internal::CaptureStdout();
  // Built with null model parts, so no recurrent prediction can be made. Standard output is
  // captured around the construction to keep the test log free of anything printed there.
  SwappablePredictor predictor{LSTMModel(nullptr, nullptr, false)};
  ::testing::internal::GetCapturedStdout();
  predictor.UseLSTMPredictor();
  predictor.Reset(Camera(), 0.034, 0.0125);
  predictor.Update(At({100, 100}, 1.0), true);
  predictor.Update(At({120, 100}, 1.0125), true);
  const std::vector<InputData> p = predictor.PredictOrRepeat();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].screen_pos.x, 120.0f);
  // The inner fallback copy carries the accepted time 1.0125; the outer predictor treats it as a
  // prediction and moves it to 1.025.
  EXPECT_DOUBLE_EQ(p[0].time, 1.0125 + 0.0125);
}

}  // namespace
}  // namespace input
}  // namespace corvane
