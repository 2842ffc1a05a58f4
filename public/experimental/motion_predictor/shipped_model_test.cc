/*
 * Checks the embedded motion model from its raw bytes up to its use: the table's names, sizes and
 * digests, the parsed shapes, single steps, and last the predictions on synthetic strokes.
 * ReferenceStep recomputes a step in double precision from the model's own tensors, so it finds
 * errors in the arithmetic but not in the parsing. Its state h and c is carried by the caller from
 * one step to the next.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "public/experimental/motion_predictor/embedded_file.h"
#include "public/experimental/motion_predictor/lstm_model.h"
#include "public/experimental/motion_predictor/lstm_predictor.h"
#include "tools/motion_model/synthetic_strokes.h"

namespace corvane {
namespace input {
namespace {

std::string Hex(const unsigned char* d, size_t n) {
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof(buf), "%02x", d[i]);
    s += buf;
  }
  return s;
}

TEST(ShippedModelTest, EmbeddedTable) {
  const EmbeddedFile* table = GetEmbeddedFileTable();
  ASSERT_NE(table[0].name, nullptr);
  ASSERT_NE(table[1].name, nullptr);
  EXPECT_EQ(table[2].name, nullptr);
  EXPECT_STREQ(table[0].name, "model_tensor_headers");
  EXPECT_EQ(table[0].size, 843u);
  EXPECT_EQ(table[0].data[842], '\0');
  // Equal to size - 1 only if no zero byte comes before the last, so the headers can be read as
  // one C string.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(table[0].data)), 842u);
  EXPECT_STREQ(table[1].name, "model_tensor_values");
  EXPECT_EQ(table[1].size, 492744u);
  // The shipped files; a change to them shows here.
  EXPECT_EQ(Hex(table[0].digest, 16), "8e500a06e6e9441da56aa3faec2c8dfa");
  EXPECT_EQ(Hex(table[1].digest, 16), "a67b2b063d507404a9acf167794563f0");
}

TEST(ShippedModelTest, ParsesToItsShapesAndConsumesEveryByte) {
  LSTMModel model(nullptr, nullptr, true);
  ASSERT_TRUE(model.loaded());
  EXPECT_EQ(model.cells().size(), 2u);
  ASSERT_EQ(model.layers().size(), 4u);
  EXPECT_EQ(model.num_units(), 96);
  EXPECT_EQ(model.extra_input_size(), 9);
  EXPECT_EQ(model.consumed_bytes(), 492744u);
  // Rows are inputs: dx, dy and dt for the first cell, the first cell's 96 outputs for the second.
  // The first dense layer takes 96 + 9 = 105, and the last gives 18, a dx and a dy for each of
  // nine steps.
  EXPECT_EQ(model.cells()[0].W.rows(), 3);
  EXPECT_EQ(model.cells()[1].W.rows(), 96);
  EXPECT_EQ(model.layers()[0].weights.rows(), 105);
  EXPECT_EQ(model.layers()[3].weights.cols(), 18);
  for (int l = 0; l < 4; ++l) EXPECT_EQ(model.layers()[l].is_output, l == 3 ? 1 : 0);
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The network from its equations in double precision, over the model's own tensors.
std::vector<double> ReferenceStep(const LSTMModel& model, std::vector<std::vector<double>>* h,
                                  std::vector<std::vector<double>>* c,
                                  const std::vector<double>& input,
                                  const std::vector<double>& extra) {
  const int n = model.num_units();
  std::vector<double> v = input;
  for (size_t k = 0; k < model.cells().size(); ++k) {
    const MotionLSTMCell& cell = model.cells()[k];
    // New values go to separate vectors because each unit reads the whole previous h; h and c are
    // replaced after the last unit.
    std::vector<double> hn(n), cn(n);
    for (int m = 0; m < n; ++m) {
      double g[4];
      for (int q = 0; q < 4; ++q) {
        // W and B hold four blocks of n columns, in the order of the U matrices below; with n =
        // 96, unit 5 of block 3 is column 3 * 96 + 5 = 293.
        g[q] = cell.B[q * n + m];
        for (size_t r = 0; r < v.size(); ++r) g[q] += v[r] * cell.W(r, q * n + m);
      }
      const Eigen::MatrixXf* u[4] = {&cell.U_i, &cell.U_j, &cell.U_f, &cell.U_o};
      for (int q = 0; q < 4; ++q) {
        for (int r = 0; r < n; ++r) g[q] += (*h)[k][r] * (*u[q])(r, m);
      }
      // The added 1.0 is part of the equation and not of B: at g[2] = 0 the cell keeps Sigmoid(1),
      // about 0.73, of its old state.
      cn[m] = Sigmoid(g[2] + 1.0) * (*c)[k][m] + Sigmoid(g[0]) * std::tanh(g[1]);
      hn[m] = Sigmoid(g[3]) * std::tanh(cn[m]);
    }
    (*h)[k] = hn;
    (*c)[k] = cn;
    v = hn;
  }
  // The extra inputs skip the recurrent cells and join the last cell's output in front of the
  // dense layers.
  v.insert(v.end(), extra.begin(), extra.end());
  for (const FullyConnectedLayer& layer : model.layers()) {
    std::vector<double> y(static_cast<size_t>(layer.weights.cols()));
    for (size_t m = 0; m < y.size(); ++m) {
      y[m] = layer.bias[m];
      for (size_t r = 0; r < v.size(); ++r) y[m] += v[r] * layer.weights(r, m);
      // Hidden layers clip at zero; the output layer stays linear because offsets can be negative.
      if (layer.is_output == 0) y[m] = std::max(0.0, y[m]);
    }
    v = y;
  }
  return v;
}

TEST(ShippedModelTest, StepMatchesTheReferenceAndRepeatsAfterReset) {
  LSTMModel model(nullptr, nullptr, true);
  ASSERT_TRUE(model.loaded());
  std::vector<std::vector<double>> h(2, std::vector<double>(96, 0.0)), c = h;
  std::vector<float> extra(9);
  for (int i = 0; i < 9; ++i) extra[i] = ((i + 1) * 0.01f - 0.011618439f) / 0.012765308f;
  const std::vector<double> extra_d(extra.begin(), extra.end());
  motion_model::Random rng(7);
  std::vector<std::vector<float>> outputs;
  std::vector<std::vector<float>> inputs;
  for (int step = 0; step < 12; ++step) {
    std::vector<float> in = {static_cast<float>(rng.Normal()), static_cast<float>(rng.Normal()),
                             static_cast<float>(rng.Uniform(-0.2, 1.0))};
    inputs.push_back(in);
    std::vector<float> out;
    ASSERT_TRUE(model.Step(in, extra, &out));
    ASSERT_EQ(out.size(), 18u);
    const std::vector<double> expected =
        ReferenceStep(model, &h, &c, {in[0], in[1], in[2]}, extra_d);
    for (size_t m = 0; m < 18; ++m) {
      // The relative part lets the allowed single-precision error grow with the value: at 10 the
      // limit is 0.002.
      EXPECT_NEAR(out[m], expected[m], 1e-3 + 1e-4 * std::fabs(expected[m])) << step << " " << m;
    }
    outputs.push_back(out);
  }
  model.ResetState();
  for (size_t step = 0; step < inputs.size(); ++step) {
    std::vector<float> out;
    ASSERT_TRUE(model.Step(inputs[step], extra, &out));
    // Exact equality can be asked for, as the same code repeats the same operations; state left
    // over from before ResetState would show at step 0.
    EXPECT_EQ(out, outputs[step]) << step;
  }
}

// On strokes the model never saw (a seed used neither for fitting nor for choosing
// the ridge weight), the predicted positions 0.01 s and 0.02 s ahead are less than 40 %
// as far from the pen's path as the last sample is.
TEST(ShippedModelTest, BeatsRepeatingOnHeldOutStrokes) {
  const std::vector<motion_model::SyntheticStroke> strokes = motion_model::MakeStrokes(3003, 60);
  const Camera camera;
  LSTMPredictor predictor;
  double lstm_error[2] = {0, 0};
  double repeat_error[2] = {0, 0};
  int count = 0;
  for (const motion_model::SyntheticStroke& stroke : strokes) {
    // A horizon of 0.025 s caps the index at 1, so a confident prediction has the two samples
    // compared below, 0.01 s and 0.02 s ahead.
    predictor.Reset(camera, 0.025, 0.0125);
    const std::vector<motion_model::StrokeSample>& s = stroke.samples();
    for (size_t i = 0; i < s.size(); ++i) {
      InputData d;
      d.type = InputType::Pen;
      d.flags = i == 0 ? (Flag::InContact | Flag::TDown)
                       : i + 1 == s.size() ? Flag::TUp : Flag::InContact;
      d.screen_pos = glm::vec2(static_cast<float>(s[i].x), static_cast<float>(s[i].y));
      d.world_pos = camera.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                        CoordType::kWorldPosition);
      d.time = s[i].time;
      predictor.Update(d, true);
      // A sample that was not used leaves the prediction based on an older one, so it is not
      // scored.
      if (i == 0 || predictor.last_input().time != d.time) continue;
      const std::vector<InputData> p = predictor.PredictOrRepeat();
      if (p.size() != 2) continue;
      for (int k = 0; k < 2; ++k) {
        double x, y;
        // Compared at multiples of the 0.01 s network step, not at p[k].time, which advances by
        // the 0.0125 s sample interval.
        stroke.Position(d.time + 0.01 * (k + 1), &x, &y);
        lstm_error[k] += std::hypot(p[k].screen_pos.x - x, p[k].screen_pos.y - y);
        repeat_error[k] += std::hypot(d.screen_pos.x - x, d.screen_pos.y - y);
      }
      ++count;
    }
  }
  // Also keeps the averages below from dividing by zero.
  ASSERT_GT(count, 1000);
  for (int k = 0; k < 2; ++k) {
    lstm_error[k] /= count;
    repeat_error[k] /= count;
    std::printf("+0.0%d s: %.3f px against %.3f px repeating (%d predictions)\n", k + 1,
                lstm_error[k], repeat_error[k], count);
    EXPECT_LT(lstm_error[k], 0.4 * repeat_error[k]) << k;
  }
}

}  // namespace
}  // namespace input
}  // namespace corvane
