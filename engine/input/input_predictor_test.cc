/*
 * Checks the base class through a subclass that cannot predict, and the repeat predictor through
 * its count and times. Samples go in through Update, whose accepted flag separates the latest
 * position from the latest accepted time, and results are read from PredictOrRepeat.
 */
#include "engine/input/input_predictor.h"

#include <gtest/gtest.h>

namespace corvane {
namespace input {
namespace {

InputData At(glm::vec2 screen, double time) {
  InputData s;
  s.type = InputType::Pen;
  s.screen_pos = screen;
  s.world_pos = screen;
  s.time = time;
  return s;
}

// A predictor that never predicts.
class Unable : public InputPredictor {
 protected:
  bool CanPredict() const override { return false; }
  std::vector<InputData> Predict() override { return {}; }
};

TEST(InputPredictorTest, UpdateKeepsLastAndLastAccepted) {
  Unable p;
  const InputData a = At({1, 2}, 1.0);
  const InputData b = At({3, 4}, 1.005);
  p.Update(a, true);
  p.Update(b, false);
  EXPECT_EQ(p.last_sample(), b);
  EXPECT_EQ(p.last_accepted_sample(), a);
  p.Update(b, true);
  EXPECT_EQ(p.last_accepted_sample(), b);
}

TEST(InputPredictorTest, RepeatWhenUnableUsesLastRawPositionAtLastAcceptedTime) {
  Unable p;
  p.Reset(Camera(), 0.034, 0.0125);
  p.Update(At({1, 2}, 1.0), true);
  p.Update(At({3, 4}, 1.005), false);
  // The rejected sample supplies the position and the accepted one the time. No interval is added
  // on this path, so the time is 1.0 and not 1.0125.
  const std::vector<InputData> r = p.PredictOrRepeat();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].screen_pos, glm::vec2(3, 4));
  EXPECT_EQ(r[0].time, 1.0);
}

TEST(RepeatPredictorTest, RepeatCount) {
  struct Case {
    double horizon;
    double interval;
    uint32_t count;
  };
  // 0.034 / 0.0125 is 2.72 and truncates to 2. A quotient below 1, such as 0.89 or a negative one,
  // is raised to 1. A zero interval gives 0, and 1e12 / 1e-3 is held at 1024.
  const Case cases[] = {
      {0.034, 0.0125, 2}, {0.0, 0.0125, 1},       {0.025, 0.0125, 2},
      {1.0 / 90, 1.0 / 80, 1}, {1.0 / 90, 1.0 / 90, 1}, {0.025, 1.0 / 80, 2},
      {0.04, 0.0125, 3}, {-1.0, 0.0125, 1},     {0.034, 0.0, 0},
      {0.0, 0.0, 0},       {1e12, 1e-3, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizon << " / " << c.interval);
    RepeatPredictor p;
    p.Reset(Camera(), c.horizon, c.interval);
    EXPECT_EQ(p.repeat_count(), c.count);
    p.Update(At({5, 6}, 2.0), true);
    EXPECT_EQ(p.PredictOrRepeat().size(), c.count);
  }
}

TEST(RepeatPredictorTest, RepeatedSamplesAreRetimed) {
  RepeatPredictor p;
  // 0.04 / 0.0125 is 3.2, so three copies follow, dated from the accepted 3.0 and not from 3.004.
  p.Reset(Camera(), 0.04, 0.0125);
  p.Update(At({1, 1}, 3.0), true);
  p.Update(At({7, 8}, 3.004), false);
  const std::vector<InputData> r = p.PredictOrRepeat();
  ASSERT_EQ(r.size(), 3u);
  for (size_t k = 0; k < r.size(); ++k) {
    EXPECT_EQ(r[k].screen_pos, glm::vec2(7, 8));
    EXPECT_DOUBLE_EQ(r[k].time, 3.0 + static_cast<double>(k + 1) * 0.0125);
  }
}

// The count starts at 1, so Predict has a result even if OnReset has not run.
TEST(RepeatPredictorTest, OneCopyBeforeTheFirstReset) {
  RepeatPredictor p;
  p.Update(At({1, 1}, 3.0), true);
  EXPECT_EQ(p.PredictOrRepeat().size(), 1u);
}

}  // namespace
}  // namespace input
}  // namespace corvane
