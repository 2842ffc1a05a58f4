/*
 * Builds a small motion model in memory as a text header and a run of floats, then parses the two.
 */
#include "test_support/tiny_motion_model.h"

#include <cmath>
#include <cstdio>

namespace corvane {
namespace testing {

input::LSTMModel TinyMotionModel(const std::vector<float>& outputs) {
  std::string header;
  std::vector<float> values;
  // The header gives no offsets, so names and values must be added in the same order, and `v` must
  // hold rows * cols floats: 3 * 8 = 24 for W.
  auto add = [&](const std::string& name, size_t rows, size_t cols,
                 const std::vector<float>& v) {
    header += name + " " + std::to_string(rows) + " " + std::to_string(cols) + "\n";
    values.insert(values.end(), v.begin(), v.end());
  };
  auto wave = [](size_t n, float scale) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = scale * static_cast<float>(std::sin(0.9 * i + 0.3));
    return v;
  };
  const std::string cell = "rnn/multi_rnn_cell/cell_0/MotionLSTMCell/";
  add(cell + "B", 8, 1, wave(8, 0.1f));
  add(cell + "U_f", 2, 2, wave(4, 0.2f));
  add(cell + "U_i", 2, 2, wave(4, 0.3f));
  add(cell + "U_j", 2, 2, wave(4, 0.4f));
  add(cell + "U_o", 2, 2, wave(4, 0.5f));
  add(cell + "W", 3, 8, wave(24, 0.6f));
  add("fully_connected/bias", 4, 1, wave(4, 0.1f));
  // The 11 rows are 2 cell units plus 9 extra inputs.
  add("fully_connected/weights", 11, 4, wave(44, 0.2f));
  std::vector<float> bias = outputs;
  // Fewer than 18 outputs are padded with zeros and more are cut off, to fit the 18 x 1 bias.
  bias.resize(18, 0.0f);
  add("fully_connected_1/bias", 18, 1, bias);
  add("fully_connected_1/weights", 4, 18, std::vector<float>(72, 0.0f));
  input::LSTMModel model(nullptr, nullptr, false);
  model.Parse(header.c_str(), reinterpret_cast<const char*>(values.data()),
              values.size() * sizeof(float));
  return model;
}

}  // namespace testing
}  // namespace corvane
