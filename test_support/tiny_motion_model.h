#ifndef CORVANE_TEST_SUPPORT_TINY_MOTION_MODEL_H_
#define CORVANE_TEST_SUPPORT_TINY_MOTION_MODEL_H_

#include <string>
#include <vector>

#include "public/experimental/motion_predictor/lstm_model.h"

namespace corvane {
namespace testing {

// A loaded motion model of the shipped interface (3 inputs, 9 extra inputs, 18 outputs)
// with 2 units per cell, whose outputs are always `outputs` (18 values): the last
// layer's weights are zero.
input::LSTMModel TinyMotionModel(const std::vector<float>& outputs);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_TINY_MOTION_MODEL_H_
