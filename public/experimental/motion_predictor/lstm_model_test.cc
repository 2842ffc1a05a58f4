/*
 * Checks the recurrent model end to end on a network small enough to compute with plain loops. A
 * list of named tensors is the common source: it is rendered into header text and a value blob for
 * LSTMModel, and it also drives a double-precision reference stepped alongside the model on the
 * same inputs. Other tests edit that list or its text to probe accepted forms, refusals, and the
 * table and file loaders. Refusals are told apart by the exact text printed, so stdout is captured
 * around those calls.
 */
#include "public/experimental/motion_predictor/lstm_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace input {
namespace {

// One tensor of a handwritten model: values stored row by row.
struct Tensor {
  std::string name;
  size_t rows;
  size_t cols;
  // Matrix element (r, c) is values[r * cols + c]. A test that changes rows or cols must resize
  // this as well, or the header and the blob no longer agree.
  std::vector<float> values;
};

// Deterministic, irregular values in about [-1, 1].
std::vector<float> Values(size_t count, int seed) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) {
    // The seed shifts the phase and sets an amplitude of 0.5 to 0.9, so tensors of equal shape
    // still hold different numbers. For seed 1 and i = 0 this is sin(0.37) * 0.6, about 0.217.
    v[i] = static_cast<float>(std::sin(1.7 * static_cast<double>(i) + 0.37 * seed) *
                              (0.5 + 0.1 * (seed % 5)));
  }
  return v;
}

// Two stacked cells of 2 units (input 2), one extra input and two layers 3 -> 3 -> 2.
std::vector<Tensor> TinyModel() {
  // This order becomes the order of header and blob, and tests below index into it: entry 1 is U_f
  // of cell 0, and the last two entries are the second layer's bias and weights. The 16 tensors
  // hold 40 floats per cell and 20 for the layers, 100 in total.
  std::vector<Tensor> t;
  int seed = 1;
  auto add = [&](const std::string& name, size_t rows, size_t cols) {
    const bool vector = name.back() == 'B' || name.find("bias") != std::string::npos;
    t.push_back({name, rows, cols, Values(vector ? rows : rows * cols, seed++)});
  };
  for (int c = 0; c < 2; ++c) {
    const std::string prefix = "rnn/multi_rnn_cell/cell_" + std::to_string(c) + "/MotionLSTMCell/";
    // Four gates of two units share one vector, hence 8 rows; W has 8 columns for the same reason.
    add(prefix + "B", 8, 1);
    add(prefix + "U_f", 2, 2);
    add(prefix + "U_i", 2, 2);
    add(prefix + "U_j", 2, 2);
    add(prefix + "U_o", 2, 2);
    // Cell 1 reads the two hidden values of cell 0, so its input size is 2, the same as that of
    // the network input.
    add(prefix + "W", 2, 8);
  }
  add("fully_connected/bias", 3, 1);
  // The three inputs are the top cell's two units plus the one extra value.
  add("fully_connected/weights", 3, 3);
  add("fully_connected_1/bias", 2, 1);
  add("fully_connected_1/weights", 3, 2);
  return t;
}

std::string Header(const std::vector<Tensor>& tensors) {
  std::string h;
  for (const Tensor& t : tensors) {
    h += t.name + " " + std::to_string(t.rows) + " " + std::to_string(t.cols) + "\n";
  }
  return h;
}

std::string Blob(const std::vector<Tensor>& tensors) {
  std::string b;
  for (const Tensor& t : tensors) {
    // Copies the floats in the host's byte order, which matches the little-endian value format on
    // a little-endian host.
    b.append(reinterpret_cast<const char*>(t.values.data()), t.values.size() * sizeof(float));
  }
  return b;
}

const Tensor& Find(const std::vector<Tensor>& tensors, const std::string& name) {
  for (const Tensor& t : tensors) {
    if (t.name == name) return t;
  }
  // A missing name is recorded as a test failure, then the first tensor is returned so that the
  // reference stays valid. The list must not be empty, and it must outlive the returned reference.
  ADD_FAILURE() << name;
  return tensors[0];
}

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The network written out from its equations, in double precision, loop by loop.
class Reference {
 public:
  // Both states start at zero, and their size is fixed to two cells of two units, so this class
  // fits TinyModel's dimensions only.
  explicit Reference(const std::vector<Tensor>& t) : t_(t), h_(2, {0, 0}), c_(2, {0, 0}) {}

  std::vector<double> Step(const std::vector<double>& input, const std::vector<double>& extra) {
    std::vector<double> v = input;
    for (int k = 0; k < 2; ++k) {
      const std::string p = "rnn/multi_rnn_cell/cell_" + std::to_string(k) + "/MotionLSTMCell/";
      const Tensor& w = Find(t_, p + "W");
      const Tensor& b = Find(t_, p + "B");
      const size_t n = 2;
      // Holds the input and bias part of the four gates side by side: i at 0-1, j at 2-3, f at 4-5
      // and o at 6-7.
      std::vector<double> a(4 * n);
      for (size_t m = 0; m < 4 * n; ++m) {
        a[m] = b.values[m];
        for (size_t r = 0; r < v.size(); ++r) a[m] += v[r] * w.values[r * w.cols + m];
      }
      // Adds the recurrent part for unit m: the cell's hidden state from the previous step times
      // column m of the given matrix.
      auto rec = [&](const char* u_name, size_t m) {
        const Tensor& u = Find(t_, p + u_name);
        double s = 0;
        for (size_t q = 0; q < n; ++q) s += h_[k][q] * u.values[q * n + m];
        return s;
      };
      std::vector<double> h(n), c(n);
      for (size_t m = 0; m < n; ++m) {
        const double i = a[m] + rec("U_i", m);
        const double j = a[n + m] + rec("U_j", m);
        const double f = a[2 * n + m] + rec("U_f", m);
        const double o = a[3 * n + m] + rec("U_o", m);
        // The constant 1.0 is added to the forget gate here because it is not part of the stored
        // bias. With f = 0 the cell keeps Sigmoid(1), about 0.73, of its old state.
        c[m] = Sigmoid(f + 1.0) * c_[k][m] + Sigmoid(i) * std::tanh(j);
        h[m] = Sigmoid(o) * std::tanh(c[m]);
      }
      // Stored after the unit loop, since rec() must see the previous step's hidden values for
      // both units. The new ones then become the input of the next cell.
      h_[k] = h;
      c_[k] = c;
      v = h;
    }
    std::vector<double> z = v;
    // Extra values go behind the hidden ones, so the rows of the first layer's weights are unit 0,
    // unit 1, extra.
    z.insert(z.end(), extra.begin(), extra.end());
    const char* names[2] = {"fully_connected", "fully_connected_1"};
    for (int l = 0; l < 2; ++l) {
      const Tensor& w = Find(t_, std::string(names[l]) + "/weights");
      const Tensor& b = Find(t_, std::string(names[l]) + "/bias");
      std::vector<double> y(w.cols);
      for (size_t m = 0; m < w.cols; ++m) {
        y[m] = b.values[m];
        for (size_t q = 0; q < w.rows; ++q) y[m] += z[q] * w.values[q * w.cols + m];
        // Clamps the first layer only; the last one stays linear so that it can give negative
        // offsets.
        if (l == 0) y[m] = std::max(0.0, y[m]);
      }
      z = y;
    }
    return z;
  }

 private:
  // A copy, so the reference does not depend on the caller's list staying alive.
  std::vector<Tensor> t_;
  std::vector<std::vector<double>> h_, c_;
};

// Parses under stdout capture; returns what was printed.
std::string ParseCapture(LSTMModel* model, const std::string& header, const std::string& values,
                         bool* ok) {
  ::testing::internal::CaptureStdout();
  *ok = model->Parse(header.c_str(), values.data(), values.size());
  // Pushes text still buffered in stdio into the capture before it is read.
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

TEST(LSTMModelTest, TinyModelMatchesTheScalarReference) {
  const std::vector<Tensor> tensors = TinyModel();
  LSTMModel model(nullptr, nullptr, false);
  bool ok = false;
  // A successful parse prints nothing.
  EXPECT_EQ(ParseCapture(&model, Header(tensors), Blob(tensors), &ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(model.num_units(), 2);
  // Derived from the shapes: 3 inputs of the first layer minus 2 units.
  EXPECT_EQ(model.extra_input_size(), 1);
  EXPECT_EQ(model.cells().size(), 2u);
  ASSERT_EQ(model.layers().size(), 2u);
  EXPECT_EQ(model.layers()[0].is_output, 0);
  EXPECT_EQ(model.layers()[1].is_output, 1);
  // 100 floats, so 400 bytes.
  EXPECT_EQ(model.consumed_bytes(), Blob(tensors).size());

  Reference reference(tensors);
  std::vector<float> output;
  bool saw_negative = false;
  // Several steps are needed because the first starts from zero state; errors in the recurrent
  // matrices or in carrying state over show from the second step on.
  for (int step = 0; step < 6; ++step) {
    const std::vector<float> in = {0.8f * std::sin(step * 1.3f), 1.1f - 0.4f * step};
    const std::vector<float> extra = {0.25f * step - 0.5f};
    ASSERT_TRUE(model.Step(in, extra, &output));
    const std::vector<double> expected =
        reference.Step({in[0], in[1]}, {static_cast<double>(extra[0])});
    ASSERT_EQ(output.size(), expected.size());
    for (size_t m = 0; m < expected.size(); ++m) {
      // The tolerance covers float against double rounding, which also builds up through the
      // carried state.
      EXPECT_NEAR(output[m], expected[m], 1e-5) << "step " << step << " output " << m;
      // Without a negative expected value, a ReLU wrongly applied to the last layer could pass the
      // comparison above.
      saw_negative |= expected[m] < 0;
    }
  }
  // The last layer is linear: some outputs are negative.
  EXPECT_TRUE(saw_negative);
}

TEST(LSTMModelTest, StepRefusesWrongLengthsAndResetRepeats) {
  const std::vector<Tensor> tensors = TinyModel();
  LSTMModel model(nullptr, nullptr, false);
  bool ok = false;
  ParseCapture(&model, Header(tensors), Blob(tensors), &ok);
  ASSERT_TRUE(ok);
  std::vector<float> first, out;
  ASSERT_TRUE(model.Step({0.5f, -0.5f}, {0.1f}, &first));
  // Wrong extra length, wrong input length, no output: refused, state unchanged.
  out = {42.0f};
  EXPECT_FALSE(model.Step({0.5f, -0.5f}, {}, &out));
  EXPECT_FALSE(model.Step({0.5f, -0.5f}, {0.1f, 0.2f}, &out));
  EXPECT_FALSE(model.Step({0.5f}, {0.1f}, &out));
  EXPECT_FALSE(model.Step({0.5f, -0.5f}, {0.1f}, nullptr));
  // A refused call must leave the output vector as it was, too.
  EXPECT_EQ(out, std::vector<float>{42.0f});
  std::vector<float> second;
  ASSERT_TRUE(model.Step({0.3f, 0.2f}, {0.1f}, &second));

  model.ResetState();
  std::vector<float> again;
  ASSERT_TRUE(model.Step({0.5f, -0.5f}, {0.1f}, &again));
  // Exact equality is meant: the same float operations run again from the same zeroed state.
  EXPECT_EQ(again, first);
  ASSERT_TRUE(model.Step({0.3f, 0.2f}, {0.1f}, &again));
  // The replay has no refused calls in between, so matching the earlier second step shows that
  // those calls did not advance the state.
  EXPECT_EQ(again, second);
}

TEST(LSTMModelTest, AcceptedHeaderForms) {
  const std::vector<Tensor> tensors = TinyModel();
  const std::string blob = Blob(tensors);
  std::string header = Header(tensors);

  LSTMModel model(nullptr, nullptr, false);
  bool ok = false;
  // No line feed after the last line.
  ParseCapture(&model, header.substr(0, header.size() - 1), blob, &ok);
  EXPECT_TRUE(ok);
  // Layer 0 named with its index.
  std::string indexed = header;
  const std::string from = "fully_connected/";
  // Ends because the replacement "fully_connected_0/" no longer contains the searched text. Names
  // with "_1/" do not match, so only layer 0 is renamed.
  for (size_t pos; (pos = indexed.find(from)) != std::string::npos;) {
    indexed.replace(pos, from.size(), "fully_connected_0/");
  }
  ParseCapture(&model, indexed, blob, &ok);
  EXPECT_TRUE(ok);
  // A tensor listed twice is read twice: the later values hold.
  std::vector<Tensor> twice = tensors;
  Tensor bias = Find(tensors, "fully_connected_1/bias");
  bias.values = {7.0f, 8.0f};
  // Appends a 17th header line and 8 more bytes of values, 408 bytes altogether.
  twice.push_back(bias);
  ParseCapture(&model, Header(twice), Blob(twice), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(model.layers()[1].bias[1], 8.0f);
  EXPECT_EQ(model.consumed_bytes(), Blob(twice).size());
}

TEST(LSTMModelTest, MalformedHeadersAreRefused) {
  const std::vector<Tensor> tensors = TinyModel();
  const std::string good = Header(tensors);
  const std::string blob = Blob(tensors);
  const std::string cell0 = "rnn/multi_rnn_cell/cell_0/MotionLSTMCell/";
  std::vector<Tensor> bad_u = tensors;
  // The value list shrinks along with the shape, so reading succeeds and the shape check is what
  // refuses the model.
  bad_u[1].rows = 1;  // U_f of 1 x 2 instead of 2 x 2
  bad_u[1].values.resize(2);
  std::vector<Tensor> short_out = tensors;  // One output for one extra input (needs two).
  // Bias and weights are both cut to one output and still accept the first layer's three values,
  // leaving the output count as the sole mismatch.
  short_out[short_out.size() - 2].rows = 1;
  short_out[short_out.size() - 2].values.resize(1);
  short_out.back().cols = 1;
  short_out.back().values.resize(3);
  std::vector<Tensor> bad_chain = tensors;  // The second layer's inputs do not match.
  // Two rows meet the three outputs of the first layer.
  bad_chain.back().rows = 2;
  bad_chain.back().values.resize(4);

  struct Case {
    const char* name;
    std::string header;
    std::string values;
    // The whole expected stdout, so a second message would also fail the case.
    std::string message;
  };
  // Messages about a tensor name the first one that cannot be taken; shape messages need a header
  // that was read to its end. In the case one byte short, the last tensor starts at byte 376 and
  // needs 24 bytes, but 23 remain. The 100000 x 100000 case has a size that can be represented yet
  // exceeds the blob, while the 23-digit row count does not fit in 64 bits, hence the different
  // message.
  const std::vector<Case> cases = {
      {"unknown name", "foo/bar 1 1\n", blob, "Unknown tensor name: foo/bar\n"},
      {"cell without index", "rnn/multi_rnn_cell/cell_/MotionLSTMCell/B 8 1\n", blob,
       "Unknown tensor name: rnn/multi_rnn_cell/cell_/MotionLSTMCell/B\n"},
      {"LSTM part", cell0 + "V 2 2\n", blob, "Failed to load LSTM tensor: " + cell0 + "V\n"},
      {"layer part", "fully_connected/kernel 3 2\n", blob,
       "Failed to load FF tensor: fully_connected/kernel\n"},
      {"layers only", "fully_connected/bias 3 1\nfully_connected/weights 3 3\n", blob,
       "Error: at least one layer for both LSTM and FF parts is required!\n"},
      {"values one byte short", good, blob.substr(0, blob.size() - 1),
       "Model values too short for tensor: fully_connected_1/weights\n"},
      {"header asks for far more", "fully_connected/weights 100000 100000\n", blob,
       "Model values too short for tensor: fully_connected/weights\n"},
      {"no values", good, std::string(), "Model values too short for tensor: " + cell0 + "B\n"},
      {"huge size", "fully_connected/weights 99999999999999999999999 1\n", blob,
       "Tensor too large: fully_connected/weights\n"},
      {"missing sizes", "fully_connected/bias 3\n", blob,
       "Missing tensor sizes: fully_connected/bias\n"},
      {"name of 1000 characters", std::string(1000, 'x') + " 1 1\n", blob,
       "Tensor name longer than 999 characters\n"},
      {"cell index skips ahead", "rnn/multi_rnn_cell/cell_1/MotionLSTMCell/B 8 1\n", blob,
       "Tensor index out of order: rnn/multi_rnn_cell/cell_1/MotionLSTMCell/B\n"},
      {"layer index skips ahead", "fully_connected_2/bias 3 1\n", blob,
       "Tensor index out of order: fully_connected_2/bias\n"},
      {"recurrent matrix shape", Header(bad_u), Blob(bad_u), "Inconsistent model shapes: cell 0\n"},
      {"layer chain", Header(bad_chain), Blob(bad_chain), "Inconsistent model shapes: layer 1\n"},
      {"output shorter than two per extra", Header(short_out), Blob(short_out),
       "Inconsistent model shapes: layer 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LSTMModel model(nullptr, nullptr, false);
    bool ok = true;
    EXPECT_EQ(ParseCapture(&model, c.header, c.values, &ok), c.message);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(model.loaded());
    std::vector<float> out;
    // These lengths would suit the tiny model, so the refusal comes from having no model.
    EXPECT_FALSE(model.Step({0, 0}, {0}, &out));
  }
  // The 999-character name is still allowed.
  LSTMModel model(nullptr, nullptr, false);
  bool ok = true;
  // Getting as far as the name lookup proves that the length limit lies between 999 and 1000.
  EXPECT_EQ(ParseCapture(&model, std::string(999, 'x') + " 1 1\n", blob, &ok),
            "Unknown tensor name: " + std::string(999, 'x') + "\n");
}

TEST(LSTMModelTest, EmptyTablePrintsEmptyModel) {
  const std::vector<Tensor> tensors = TinyModel();
  const std::string header = Header(tensors);
  const std::string blob = Blob(tensors);
  const char* kEmpty =
      "Empty model! Please re-compile the binary with proper model_tensor_headers and "
      "model_tensor_values file\n";
  const EmbeddedFile none[] = {{nullptr, nullptr, 0, {0}}};
  // A values entry that exists but has size 0 counts as an empty model, just like a table without
  // entries.
  const EmbeddedFile no_values[] = {
      {"model_tensor_headers", reinterpret_cast<const unsigned char*>(header.c_str()),
       static_cast<uint32_t>(header.size() + 1), {0}},
      {"model_tensor_values", reinterpret_cast<const unsigned char*>(blob.data()), 0, {0}},
      {nullptr, nullptr, 0, {0}}};
  // Lookup goes by name: an unrelated entry comes first, with null data that must not be read, and
  // values precede headers. The header size includes the string's terminating zero, which the
  // parser relies on.
  const EmbeddedFile both[] = {
      {"other", nullptr, 5, {0}},
      {"model_tensor_values", reinterpret_cast<const unsigned char*>(blob.data()),
       static_cast<uint32_t>(blob.size()), {0}},
      {"model_tensor_headers", reinterpret_cast<const unsigned char*>(header.c_str()),
       static_cast<uint32_t>(header.size() + 1), {0}},
      {nullptr, nullptr, 0, {0}}};
  LSTMModel model(nullptr, nullptr, false);
  for (const EmbeddedFile* table : {none, no_values}) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(model.LoadFromTable(table));
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kEmpty);
  }
  // Earlier failed loads do not keep the same object from loading later.
  EXPECT_TRUE(model.LoadFromTable(both));
}

TEST(LSTMModelTest, FileMode) {
  const std::vector<Tensor> tensors = TinyModel();
  const std::string dir = ::testing::TempDir();
  const std::string header_path = dir + "/tiny_headers";
  const std::string values_path = dir + "/tiny_values";
  const std::string header = Header(tensors);
  const std::string blob = Blob(tensors);
  FILE* f = std::fopen(header_path.c_str(), "wb");
  // Written without a terminating zero; ReadFile appends one for the parser.
  std::fwrite(header.data(), 1, header.size(), f);
  std::fclose(f);
  f = std::fopen(values_path.c_str(), "wb");
  std::fwrite(blob.data(), 1, blob.size(), f);
  std::fclose(f);

  LSTMModel model(header_path.c_str(), values_path.c_str(), false);
  EXPECT_TRUE(model.loaded());
  ::testing::internal::CaptureStdout();
  // The header is readable here, so the first message names the values path alone.
  EXPECT_FALSE(model.LoadFromFiles(header_path.c_str(), "/nonexistent/values"));
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Fail to read file /nonexistent/values\nFailed to read model files!\n");
  // A failed load also drops the network that was loaded before.
  EXPECT_FALSE(model.loaded());
  ::testing::internal::CaptureStdout();
  // A null path fails silently, unlike an unreadable one.
  EXPECT_FALSE(model.LoadFromFiles(nullptr, values_path.c_str()));
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace input
}  // namespace corvane
