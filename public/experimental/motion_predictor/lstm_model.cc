/*
 * Loads a recurrent network from a text listing its tensors and a block of raw floats, then runs
 * it one input at a time. Both loaders fetch the two parts and hand them to Parse, which walks
 * text and floats in step, has CheckShapes verify the sizes and only then marks the model as
 * loaded. Step refuses to run before that. It carries the hidden and cell states from one call to
 * the next, so a new sequence must begin with ResetState.
 */
#include "public/experimental/motion_predictor/lstm_model.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace corvane {
namespace input {

namespace {

using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

constexpr size_t kMaxNameLength = 999;
// No tensor of a motion model comes near this; it keeps the byte counts far from
// overflowing.
constexpr size_t kMaxDimension = 1 << 20;

// False for the zero byte, so the loops that skip white space stop at the end of the text.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads an unsigned decimal after optional white space; false when there is none or it
// is larger than kMaxDimension.
bool ReadCount(const char** p, size_t* value, bool* too_large) {
  const char* s = *p;
  while (IsSpace(*s)) ++s;
  if (*s < '0' || *s > '9') return false;
  size_t v = 0;
  while (*s >= '0' && *s <= '9') {
    // Stops growing once past the limit, so a long run of digits cannot overflow; the digits left
    // over are still skipped.
    if (v <= kMaxDimension) v = v * 10 + static_cast<size_t>(*s - '0');
    ++s;
  }
  // Too large a number is flagged while the function still returns true, so Parse can report it
  // apart from a missing one. The flag is never cleared here, so both sizes of a tensor can share
  // it.
  if (v > kMaxDimension) *too_large = true;
  *value = v;
  *p = s;
  return true;
}

// Matches "<prefix><digits>/<rest>" or, with `digits` false, "<prefix><rest>", where the
// rest is not empty.
bool MatchIndexed(const std::string& name, const char* prefix, bool digits,
                  const char* middle, size_t* index, std::string* part) {
  // For example "fully_connected_2/bias" with middle "/" gives index 2 and part "bias". Without
  // digits the index stays 0.
  const size_t prefix_len = std::strlen(prefix);
  if (name.compare(0, prefix_len, prefix) != 0) return false;
  size_t pos = prefix_len;
  *index = 0;
  if (digits) {
    const size_t start = pos;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') {
      // A huge index stops above the limit instead of wrapping round to a small one that would
      // look valid.
      if (*index <= kMaxDimension) *index = *index * 10 + static_cast<size_t>(name[pos] - '0');
      ++pos;
    }
    if (pos == start) return false;
    const size_t middle_len = std::strlen(middle);
    if (name.compare(pos, middle_len, middle) != 0) return false;
    pos += middle_len;
  }
  if (pos >= name.size()) return false;
  *part = name.substr(pos);
  return true;
}

// The values lie row by row, while MatrixXf stores columns by default. They are copied into a
// row-major matrix first, and the assignment reorders them: in a 2 by 3 tensor the first three
// floats become row 0.
void LoadMatrix(const char* src, size_t rows, size_t cols, Eigen::MatrixXf* m) {
  // The values are little-endian float32, as the machine's own.
  RowMajorMatrix tmp(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
  // An empty tensor may come with null pointers, which memcpy must not get even for zero bytes.
  if (rows * cols != 0) std::memcpy(tmp.data(), src, rows * cols * sizeof(float));
  *m = tmp;
}

void LoadVector(const char* src, size_t rows, Eigen::VectorXf* v) {
  v->resize(static_cast<Eigen::Index>(rows));
  if (rows != 0) std::memcpy(v->data(), src, rows * sizeof(float));
}

}  // namespace

std::unique_ptr<char[]> ReadFile(const char* path, size_t* size) {
  *size = 0;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::printf("Fail to read file %s\n", path);
    return nullptr;
  }
  long length = -1;
  // The length stays -1 if seeking fails, and ftell gives -1 on its own failure. Both end up with
  // the empty file in the error branch below.
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  std::rewind(f);
  if (length <= 0) {
    std::fclose(f);
    std::printf("Fail to read file %s\n", path);
    return nullptr;
  }
  // One byte more than the file, for the terminator that lets Parse read the text as a C string.
  // The reported size leaves it out.
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]);
  const size_t read = std::fread(buffer.get(), 1, static_cast<size_t>(length), f);
  std::fclose(f);
  if (read != static_cast<size_t>(length)) {
    std::printf("Fail to read file %s\n", path);
    return nullptr;
  }
  buffer[static_cast<size_t>(length)] = '\0';
  *size = static_cast<size_t>(length);
  return buffer;
}

// A failed load is not reported here; loaded_ stays false and Step returns false. The paths are
// ignored when the embedded table is used.
LSTMModel::LSTMModel(const char* headers_path, const char* values_path, bool use_embedded) {
  if (use_embedded) {
    LoadFromTable(GetEmbeddedFileTable());
  } else {
    LoadFromFiles(headers_path, values_path);
  }
}

bool LSTMModel::LoadFromTable(const EmbeddedFile* table) {
  loaded_ = false;
  std::string header;
  const char* values = nullptr;
  size_t values_size = 0;
  // A null table acts like an empty one. If a name occurs twice, the last entry wins.
  for (const EmbeddedFile* e = table; e != nullptr && e->name != nullptr; ++e) {
    if (std::strcmp(e->name, "model_tensor_headers") == 0) {
      // Copied into a string because Parse needs terminated text. The values are used in place,
      // since Parse copies them into the tensors.
      header.assign(reinterpret_cast<const char*>(e->data), e->data != nullptr ? e->size : 0);
    } else if (std::strcmp(e->name, "model_tensor_values") == 0) {
      values = reinterpret_cast<const char*>(e->data);
      values_size = values != nullptr ? e->size : 0;
    }
  }
  // The header text stops at its first zero byte.
  header.resize(std::strlen(header.c_str()));
  if (header.empty() || values_size == 0) {
    std::printf(
        "Empty model! Please re-compile the binary with proper model_tensor_headers and "
        "model_tensor_values file\n");
    return false;
  }
  return Parse(header.c_str(), values, values_size);
}

bool LSTMModel::LoadFromFiles(const char* headers_path, const char* values_path) {
  loaded_ = false;
  if (headers_path == nullptr || values_path == nullptr) return false;
  size_t header_size = 0;
  size_t values_size = 0;
  std::unique_ptr<char[]> header = ReadFile(headers_path, &header_size);
  // Both files are read before either is checked, so each unreadable one gets its own message.
  std::unique_ptr<char[]> values = ReadFile(values_path, &values_size);
  if (header == nullptr || values == nullptr) {
    std::printf("Failed to read model files!\n");
    return false;
  }
  return Parse(header.get(), values.get(), values_size);
}

// Each header line is "name rows cols", and the floats of the tensors follow one another in the
// same order. A failure may leave cells_ and layers_ partly filled, but loaded_ then stays false.
bool LSTMModel::Parse(const char* header_text, const char* values, size_t values_size) {
  loaded_ = false;
  cells_.clear();
  layers_.clear();
  consumed_bytes_ = 0;
  if (header_text == nullptr) header_text = "";
  // With no values, the first tensor that is not empty fails the length check below.
  if (values == nullptr) values_size = 0;

  const char* line = header_text;
  size_t cursor = 0;
  for (;;) {
    const char* p = line;
    while (IsSpace(*p)) ++p;
    if (*p == '\0') break;
    const char* name_start = p;
    while (*p != '\0' && !IsSpace(*p)) ++p;
    const size_t name_len = static_cast<size_t>(p - name_start);
    if (name_len > kMaxNameLength) {
      std::printf("Tensor name longer than %zu characters\n", kMaxNameLength);
      return false;
    }
    const std::string name(name_start, name_len);
    size_t rows = 0;
    size_t cols = 0;
    bool too_large = false;
    if (!ReadCount(&p, &rows, &too_large) || !ReadCount(&p, &cols, &too_large)) {
      std::printf("Missing tensor sizes: %s\n", name.c_str());
      return false;
    }
    if (too_large) {
      std::printf("Tensor too large: %s\n", name.c_str());
      return false;
    }

    size_t index = 0;
    std::string part;
    bool vector = false;
    Eigen::MatrixXf* matrix = nullptr;
    Eigen::VectorXf* vec = nullptr;
    const bool lstm = name.compare(0, 19, "rnn/multi_rnn_cell/") == 0 &&
                      MatchIndexed(name, "rnn/multi_rnn_cell/cell_", true,
                                   "/MotionLSTMCell/", &index, &part);
    if (lstm) {
      // An index must be known already or be the next one: cell 1 may follow cell 0, cell 2 may
      // not. Within a cell the tensors may come in any order.
      if (index > cells_.size()) {
        std::printf("Tensor index out of order: %s\n", name.c_str());
        return false;
      }
      if (index == cells_.size()) cells_.emplace_back();
      // The tensor pointers taken from this cell hold only until cells_ grows again, so they are
      // used up within this round.
      MotionLSTMCell& cell = cells_[index];
      if (part == "B") {
        vector = true;
        vec = &cell.B;
      } else if (part == "W") {
        matrix = &cell.W;
      } else if (part == "U_f") {
        matrix = &cell.U_f;
      } else if (part == "U_i") {
        matrix = &cell.U_i;
      } else if (part == "U_j") {
        matrix = &cell.U_j;
      } else if (part == "U_o") {
        matrix = &cell.U_o;
      } else {
        std::printf("Failed to load LSTM tensor: %s\n", name.c_str());
        return false;
      }
    } else if (MatchIndexed(name, "fully_connected_", true, "/", &index, &part) ||
               MatchIndexed(name, "fully_connected/", false, "", &index, &part)) {
      if (index > layers_.size()) {
        std::printf("Tensor index out of order: %s\n", name.c_str());
        return false;
      }
      if (index == layers_.size()) layers_.emplace_back();
      FullyConnectedLayer& layer = layers_[index];
      if (part == "bias") {
        vector = true;
        vec = &layer.bias;
      } else if (part == "weights") {
        matrix = &layer.weights;
      } else {
        std::printf("Failed to load FF tensor: %s\n", name.c_str());
        return false;
      }
    } else {
      std::printf("Unknown tensor name: %s\n", name.c_str());
      return false;
    }

    // A vector's second size must be present but is not used.
    const size_t count = vector ? rows : rows * cols;
    const size_t bytes = count * sizeof(float);
    // The cursor only moves past bytes already checked here, so it never exceeds values_size and
    // the subtraction cannot wrap.
    if (bytes > values_size - cursor) {
      std::printf("Model values too short for tensor: %s\n", name.c_str());
      return false;
    }
    if (vector) {
      LoadVector(values + cursor, rows, vec);
    } else {
      LoadMatrix(values + cursor, rows, cols, matrix);
    }
    // Set before the search for a line end, so a last line without one is counted too.
    consumed_bytes_ = cursor + bytes;

    // Whatever follows the sizes on the line is ignored.
    const char* feed = std::strchr(p, '\n');
    if (feed == nullptr) break;
    cursor += bytes;
    line = feed + 1;
  }

  // The code from here on reads cells_[0] and layers_[0], so neither list may be empty.
  if (cells_.empty() || layers_.empty()) {
    std::printf("Error: at least one layer for both LSTM and FF parts is required!\n");
    return false;
  }
  if (!CheckShapes()) return false;
  // Tells Step to leave the last layer's results unclipped.
  layers_.back().is_output = 1;
  // B holds four blocks of one bias per unit, so 256 values mean 64 units. If the first layer then
  // has 70 rows, 6 of its inputs are extra ones.
  num_units_ = static_cast<int32_t>(cells_[0].B.size() / 4);
  extra_input_size_ = static_cast<int32_t>(layers_[0].weights.rows()) - num_units_;
  ResetState();
  loaded_ = true;
  return true;
}

// Weights have a row for each input and a column for each output. With n units a cell needs B of
// 4n, W with 4n columns and U matrices of n by n. A tensor the header never named is still empty
// and is caught here as well.
bool LSTMModel::CheckShapes() {
  const Eigen::Index n = cells_[0].B.size() / 4;
  auto fail = [](const char* what, size_t index) {
    std::printf("Inconsistent model shapes: %s %zu\n", what, index);
    return false;
  };
  // The division rounds down: a B of 10 gives n = 2, and 4 * 2 is not 10, so it is refused.
  if (n == 0 || cells_[0].B.size() != 4 * n) return fail("cell", 0);
  for (size_t k = 0; k < cells_.size(); ++k) {
    const MotionLSTMCell& c = cells_[k];
    // The first cell sets the width of the model's input; each later one reads the n outputs of
    // the cell before it.
    const Eigen::Index input = k == 0 ? c.W.rows() : n;
    if (c.B.size() != 4 * n || c.W.rows() != input || input == 0 || c.W.cols() != 4 * n) {
      return fail("cell", k);
    }
    for (const Eigen::MatrixXf* u : {&c.U_f, &c.U_i, &c.U_j, &c.U_o}) {
      if (u->rows() != n || u->cols() != n) return fail("cell", k);
    }
  }
  for (size_t k = 0; k < layers_.size(); ++k) {
    const FullyConnectedLayer& l = layers_[k];
    const Eigen::Index inputs = k == 0 ? l.weights.rows() : layers_[k - 1].weights.cols();
    if (l.weights.rows() != inputs || l.weights.cols() == 0 ||
        l.bias.size() != l.weights.cols()) {
      return fail("layer", k);
    }
  }
  // The first layer reads the last cell's n outputs and then the extras, so it cannot have fewer
  // than n rows.
  const Eigen::Index extra = layers_[0].weights.rows() - n;
  if (extra < 0) return fail("layer", 0);
  // Each extra input is one predicted step of two offsets.
  if (layers_.back().weights.cols() < 2 * extra) return fail("layer", layers_.size() - 1);
  return true;
}

// Needs num_units_ to be set. It gives every cell its own zeroed pair of states, which forgets the
// sequence so far.
void LSTMModel::ResetState() {
  hidden_states_.assign(cells_.size(), Eigen::VectorXf::Zero(num_units_));
  cell_states_.assign(cells_.size(), Eigen::VectorXf::Zero(num_units_));
}

bool LSTMModel::Step(const std::vector<float>& input, const std::vector<float>& extra,
                     std::vector<float>* output) {
  if (output == nullptr || !loaded_) return false;
  // All refusals come before the states are touched, so a false return leaves the sequence where
  // it was.
  if (extra.size() != static_cast<size_t>(extra_input_size_)) return false;
  if (input.size() != static_cast<size_t>(cells_[0].W.rows())) return false;

  const Eigen::Index n = num_units_;
  Eigen::VectorXf v = Eigen::Map<const Eigen::VectorXf>(input.data(),
                                                        static_cast<Eigen::Index>(input.size()));
  Eigen::VectorXf a(4 * n);
  for (size_t k = 0; k < cells_.size(); ++k) {
    const MotionLSTMCell& cell = cells_[k];
    const Eigen::VectorXf& h = hidden_states_[k];
    // One product serves all four parts, laid out as i, j, f, o. With n = 2 they take elements
    // 0-1, 2-3, 4-5 and 6-7.
    a.noalias() = cell.W.transpose() * v;
    a += cell.B;
    Eigen::ArrayXf i = a.segment(0, n);
    i += (cell.U_i.transpose() * h).array();
    Eigen::ArrayXf j = a.segment(n, n);
    j += (cell.U_j.transpose() * h).array();
    Eigen::ArrayXf f = a.segment(2 * n, n);
    // The added 1 leans towards keeping the old state: a sum of zero keeps about 73 percent of it
    // instead of half.
    f += (cell.U_f.transpose() * h).array() + 1.0f;
    Eigen::ArrayXf o = a.segment(3 * n, n);
    o += (cell.U_o.transpose() * h).array();
    Eigen::VectorXf c_new =
        (f.logistic() * cell_states_[k].array() + i.logistic() * j.tanh()).matrix();
    Eigen::VectorXf h_new = (o.logistic() * c_new.array().tanh()).matrix();
    // The states are replaced only now, because h refers to the stored hidden state and the lines
    // above still read the old values.
    cell_states_[k] = std::move(c_new);
    hidden_states_[k] = std::move(h_new);
    v = hidden_states_[k];
  }

  Eigen::VectorXf z(n + extra_input_size_);
  // Must match the first layer's rows: the last cell's outputs first, then the extras.
  z.head(n) = v;
  for (int32_t e = 0; e < extra_input_size_; ++e) z[n + e] = extra[static_cast<size_t>(e)];
  for (const FullyConnectedLayer& layer : layers_) {
    Eigen::VectorXf y = layer.bias;
    y.noalias() += layer.weights.transpose() * z;
    // Negative values are cut to zero in the layers between, while the last layer may give
    // negative results.
    if (layer.is_output == 0) y = y.cwiseMax(0.0f);
    z = std::move(y);
  }
  output->assign(z.data(), z.data() + z.size());
  return true;
}

}  // namespace input
}  // namespace corvane
