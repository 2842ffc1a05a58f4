#include "engine/input/physics_input_modeler.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace input {
namespace {

// Records what the modeller hands it; predicts nothing unless told to.
class RecordingPredictor : public InputPredictor {
 public:
  struct Call {
    InputData sample;
    bool accepted;
  };
  std::vector<Call> calls;
  bool can_predict = false;
  std::vector<InputData> prediction;
  double reset_horizon = -1;
  double reset_interval = -1;

 protected:
  void OnInput(const InputData& sample, bool accepted) override {
    calls.push_back({sample, accepted});
  }
  void OnReset(const Camera&, double horizon, double interval) override {
    reset_horizon = horizon;
    reset_interval = interval;
  }
  bool CanPredict() const override { return can_predict; }
  std::vector<InputData> Predict() override { return prediction; }
};

class ModelerTest : public ::testing::Test {
 protected:
  ModelerTest()
      : predictor_(std::make_shared<RecordingPredictor>()), modeler_(predictor_) {
    modeler_.Reset(camera_, InputModelParams());
    modeler_.SetBrushParams(1, 200, 0, 1, 2.0f);
  }

  // A pen sample at a screen position; the previous fields come from the previous raw
  // sample, as the dispatch sets them.
  InputData Sample(glm::vec2 screen, double time, uint32_t flags = Flag::InContact,
                   InputType type = InputType::Pen) {
    InputData s;
    s.type = type;
    s.flags = flags;
    s.screen_pos = screen;
    s.world_pos =
        camera_.ConvertPoint(screen, CoordType::kScreenPosition, CoordType::kWorldPosition);
    s.cm_pos = camera_.ConvertPoint(screen, CoordType::kScreenDistance, CoordType::kCentimeters);
    s.time = time;
    s.pressure = 0.5f;
    if (has_previous_) s.SetLastData(&previous_);
    previous_ = s;
    has_previous_ = true;
    return s;
  }

  std::vector<ModeledInput> Add(InputData sample) {
    modeler_.AddInput(sample);
    std::vector<ModeledInput> out;
    while (modeler_.HasModeled()) out.push_back(modeler_.PopModeled());
    return out;
  }

  Camera camera_;
  std::shared_ptr<RecordingPredictor> predictor_;
  PhysicsInputModeler modeler_;
  InputData previous_;
  bool has_previous_ = false;
};

TEST_F(ModelerTest, ResetHandsHorizonAndIntervalToThePredictor) {
  EXPECT_DOUBLE_EQ(predictor_->reset_horizon, 0.034);
  EXPECT_DOUBLE_EQ(predictor_->reset_interval, 1.0 / 80.0);
  EXPECT_DOUBLE_EQ(predictor_->sample_interval_s(), 1.0 / 80.0);
}

TEST_F(ModelerTest, RecordCountsPerSample) {
  const InputData down = Sample({100, 100}, 1.0, Flag::InContact | Flag::TDown);
  std::vector<ModeledInput> out = Add(down);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].position, down.world_pos);
  EXPECT_EQ(out[0].time, 1.0);
  EXPECT_EQ(modeler_.tip().velocity(), glm::vec2(0, 0));

  out = Add(Sample({130, 100}, 1.02));
  ASSERT_EQ(out.size(), 3u);
  // The first record repeats the pen-down target and time.
  EXPECT_EQ(out[0].time, 1.0);
  EXPECT_NEAR(out[1].time, 1.0 + 0.02 / 3, 1e-8);
  EXPECT_NEAR(out[2].time, 1.0 + 0.04 / 3, 1e-8);
  EXPECT_EQ(out[0].size, glm::vec2(2.0f, 2.0f));

  // 5 ms later at 80 Hz: dropped, still heard by the predictor as not accepted.
  out = Add(Sample({135, 100}, 1.025));
  EXPECT_TRUE(out.empty());
  EXPECT_DOUBLE_EQ(modeler_.last().time, 1.02);
  ASSERT_EQ(predictor_->calls.size(), 3u);
  EXPECT_TRUE(predictor_->calls[1].accepted);
  EXPECT_FALSE(predictor_->calls[2].accepted);
  EXPECT_DOUBLE_EQ(predictor_->last_sample().time, 1.025);
  EXPECT_DOUBLE_EQ(predictor_->last_accepted_sample().time, 1.02);

  // The same pair with TUp on the second is modelled.
  out = Add(Sample({140, 100}, 1.025, Flag::TUp));
  EXPECT_FALSE(out.empty());
  EXPECT_LE(out.size(), 21u);
  EXPECT_TRUE(predictor_->calls.back().accepted);
  EXPECT_DOUBLE_EQ(modeler_.last().time, 1.025);
}

TEST_F(ModelerTest, PenUpAtTheRestingTipGivesOneRecord) {
  Add(Sample({100, 100}, 1.0, Flag::InContact | Flag::TDown));
  const std::vector<ModeledInput> out = Add(Sample({100, 100}, 1.05, Flag::TUp));
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(ModelerTest, PenUpTailAfterAFastStrokeIsBounded) {
  // A fast stroke: 40 px per 12.5 ms.
  Add(Sample({0, 500}, 1.0, Flag::InContact | Flag::TDown));
  double t = 1.0;
  for (int i = 1; i <= 20; ++i) {
    t += 0.0125;
    Add(Sample({40.0f * i, 500}, t));
  }
  const std::vector<ModeledInput> tail = Add(Sample({840, 500}, t + 0.0125, Flag::TUp));
  ASSERT_GE(tail.size(), 2u);
  EXPECT_LE(tail.size(), 21u);
  const float last_x_screen = camera_.ConvertPoint(tail.back().position,
                                                   CoordType::kWorldPosition,
                                                   CoordType::kScreenPosition).x;
  // Either the tail caught up with the pen or ran into its bound.
  if (tail.size() < 21u) {
    EXPECT_TRUE(last_x_screen > 840.0f || std::fabs(last_x_screen - 840.0f) < 1.0f)
        << last_x_screen;
  }
  for (size_t i = 0; i + 1 < tail.size(); ++i) {
    const float x = camera_.ConvertPoint(tail[i].position, CoordType::kWorldPosition,
                                         CoordType::kScreenPosition).x;
    EXPECT_LE(x, 840.0f) << i;
  }

  // With a tight bound the tail stops after max_points_after_up + 1 records.
  InputModelParams params;
  params.max_points_after_up = 2;
  params.drag = 0.01f;
  params.mass = 200.0f;
  modeler_.Reset(camera_, params);
  has_previous_ = false;
  Add(Sample({0, 500}, 2.0, Flag::InContact | Flag::TDown));
  Add(Sample({400, 500}, 2.0125));
  EXPECT_EQ(Add(Sample({800, 500}, 2.025, Flag::TUp)).size(), 3u);
}

TEST_F(ModelerTest, StillPenSettlesOnTheWindowMean) {
  Add(Sample({100, 100}, 1.0, Flag::InContact | Flag::TDown));
  // A jittery, nearly still pen: positions alternate around 100.5.
  InputData last;
  for (int i = 1; i <= 12; ++i) {
    last = Sample({i % 2 == 0 ? 100.0f : 101.0f, 100}, 1.0 + 0.0125 * i);
    modeler_.AddInput(last);
    while (modeler_.HasModeled()) modeler_.PopModeled();
  }
  // The speed (1 px per 12.5 ms = 1.27 cm/s) is below the slow speed: the reported
  // position is the window mean, not the raw one.
  const glm::vec2 raw_world =
      camera_.ConvertPoint({100.0f, 100.0f}, CoordType::kScreenPosition,
                           CoordType::kWorldPosition);
  EXPECT_NE(last.world_pos.x, raw_world.x);
  EXPECT_NEAR(last.world_pos.x, raw_world.x + 0.5f, 0.34f);
  EXPECT_EQ(last.screen_pos,
            camera_.ConvertPoint(last.world_pos, CoordType::kWorldPosition,
                                 CoordType::kScreenPosition));
}

TEST_F(ModelerTest, PredictWorksOnACopy) {
  Add(Sample({100, 100}, 1.0, Flag::InContact | Flag::TDown));
  Add(Sample({120, 100}, 1.0125));
  InputData third = Sample({140, 100}, 1.025);
  modeler_.AddInput(third);
  const TipDynamics before = modeler_.tip();
  const size_t queued = [&] {
    size_t n = 0;
    PhysicsInputModeler copy = modeler_;
    while (copy.HasModeled()) {
      copy.PopModeled();
      ++n;
    }
    return n;
  }();

  // Cannot predict: the records of one copy of the last sample.
  std::vector<ModeledInput> predicted = modeler_.Predict();
  EXPECT_EQ(predicted.size(), 3u);
  EXPECT_EQ(modeler_.tip().position(), before.position());
  EXPECT_EQ(modeler_.tip().velocity(), before.velocity());
  size_t n = 0;
  while (modeler_.HasModeled()) {
    modeler_.PopModeled();
    ++n;
  }
  EXPECT_EQ(n, queued);

  // Two predicted samples: three records each.
  predictor_->can_predict = true;
  InputData a = predictor_->last_sample();
  a.world_pos += glm::vec2(20, 0);
  InputData b = a;
  b.world_pos += glm::vec2(20, 0);
  predictor_->prediction = {a, b};
  predicted = modeler_.Predict();
  ASSERT_EQ(predicted.size(), 6u);
  EXPECT_DOUBLE_EQ(predicted[3].time, 1.025 + 1.0 / 80);
  EXPECT_GT(predicted.back().position.x, predicted.front().position.x);
}

TEST_F(ModelerTest, ParamsToString) {
  EXPECT_EQ(modeler_.ParamsToString(),
            "input model params:(num_interpolation_pts=3, max_sample_hz=80.00, "
            "speed_mod_for_stroke_end: 0.75, max_points_after_up: 20)");
}

}  // namespace
}  // namespace input
}  // namespace corvane
