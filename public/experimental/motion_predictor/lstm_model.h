#ifndef CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_MODEL_H_
#define CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "public/experimental/motion_predictor/embedded_file.h"

namespace corvane {
namespace input {

// One LSTM cell: gates i, j, f, o in the columns of W and B, in that order.
struct MotionLSTMCell {
  Eigen::MatrixXf W;  // input size x 4 units
  Eigen::MatrixXf U_f;
  Eigen::MatrixXf U_i;
  Eigen::MatrixXf U_j;
  Eigen::MatrixXf U_o;
  Eigen::VectorXf B;  // 4 units
};

struct FullyConnectedLayer {
  int32_t is_output = 0;
  Eigen::MatrixXf weights;  // inputs x outputs
  Eigen::VectorXf bias;     // outputs
};

// A small recurrent network: stacked LSTM cells whose top output, joined with extra
// inputs, runs through fully connected layers (ReLU except the last). The weights come
// from two files: a text header listing each tensor's name and shape, and the
// little-endian float32 values of the tensors in header order, row by row.
class LSTMModel {
 public:
  // Loads from the program's embedded files when `use_embedded`, else from the two paths.
  LSTMModel(const char* headers_path, const char* values_path, bool use_embedded);

  bool LoadFromFiles(const char* headers_path, const char* values_path);
  // Loads "model_tensor_headers" and "model_tensor_values" from a table of embedded
  // files ending with a null name.
  bool LoadFromTable(const EmbeddedFile* table);
  // Builds the network from a zero-terminated header text and `values_size` bytes of
  // values. Every tensor must fit in the values and the shapes must fit together.
  bool Parse(const char* header_text, const char* values, size_t values_size);
  void ResetState();
  // One time step; false (state unchanged) without a model, without output or with
  // inputs of the wrong lengths.
  bool Step(const std::vector<float>& input, const std::vector<float>& extra,
            std::vector<float>* output);

  bool loaded() const { return loaded_; }
  int32_t num_units() const { return num_units_; }
  int32_t extra_input_size() const { return extra_input_size_; }
  const std::vector<MotionLSTMCell>& cells() const { return cells_; }
  const std::vector<FullyConnectedLayer>& layers() const { return layers_; }
  // Bytes of values the last parse took.
  size_t consumed_bytes() const { return consumed_bytes_; }

 private:
  bool CheckShapes();

  bool loaded_ = false;
  int32_t num_units_ = 0;
  int32_t extra_input_size_ = 0;
  std::vector<MotionLSTMCell> cells_;
  std::vector<FullyConnectedLayer> layers_;
  std::vector<Eigen::VectorXf> hidden_states_;
  std::vector<Eigen::VectorXf> cell_states_;
  size_t consumed_bytes_ = 0;
};

// The whole file at `path`, followed by one zero byte (not counted in `size`), or
// nothing when it cannot be read whole or is empty.
std::unique_ptr<char[]> ReadFile(const char* path, size_t* size);

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_LSTM_MODEL_H_
