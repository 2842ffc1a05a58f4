// Makes the motion model shipped with the engine: the two files "model_tensor_headers"
// and "model_tensor_values" of the recurrent motion network.
//
//   generate_motion_model <output directory>
//
// Recipe (every number below is fixed, so the output is the same on every run):
//  1. Synthetic pen strokes (tools/motion_model/synthetic_strokes.h): training and
//     validation sets from two seeds.
//  2. Features exactly as the predictor builds them: every sample at least 0.01 s after
//     the previously used one becomes a step of (dx, dy, dt), dx and dy as fractions of
//     a 1000 x 1000 screen, normalised with the predictor's means and deviations.
//  3. The two LSTM cells are a fixed random reservoir drawn from a seeded generator,
//     with forget-gate biases spread over several time scales.
//  4. The targets of step k (0..8) are the pen's movement from k * 0.01 s to
//     (k + 1) * 0.01 s after the used sample, normalised like dx and dy, so the
//     predictor's accumulation of offsets lands on the pen's path.
//  5. A linear read-out from the top cell's output to the 18 targets is fitted by ridge
//     regression (the ridge weight chosen on the validation set). The four fully
//     connected layers compute exactly that read-out: the first layer holds it twice,
//     with both signs, the next two pass the rectified halves through, and the output
//     layer subtracts them again (relu(y) - relu(-y) = y).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "public/experimental/motion_predictor/motion_features.h"
#include "tools/motion_model/synthetic_strokes.h"

namespace corvane {
namespace motion_model {
namespace {

using namespace input::motion_features;  // NOLINT

constexpr int kUnits = 96;
constexpr int kSteps = 9;
constexpr int kHidden = 48;
constexpr uint32_t kReservoirSeed = 20261217;
constexpr uint32_t kTrainSeed = 1001;
constexpr uint32_t kValidationSeed = 2002;
constexpr int kTrainStrokes = 1500;
constexpr int kValidationStrokes = 200;
constexpr double kScreen = 1000.0;

struct Cell {
  Eigen::MatrixXf W, U_f, U_i, U_j, U_o;
  Eigen::VectorXf B;
};

Eigen::MatrixXf RandomMatrix(Random* rng, int rows, int cols, double scale) {
  Eigen::MatrixXf m(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) m(r, c) = static_cast<float>(scale * rng->Normal());
  }
  return m;
}

Cell RandomCell(Random* rng, int inputs, double input_scale) {
  Cell cell;
  cell.W = RandomMatrix(rng, inputs, 4 * kUnits, input_scale);
  const double recurrent = 0.8 / std::sqrt(static_cast<double>(kUnits));
  cell.U_f = RandomMatrix(rng, kUnits, kUnits, recurrent);
  cell.U_i = RandomMatrix(rng, kUnits, kUnits, recurrent);
  cell.U_j = RandomMatrix(rng, kUnits, kUnits, recurrent);
  cell.U_o = RandomMatrix(rng, kUnits, kUnits, recurrent);
  cell.B.resize(4 * kUnits);
  for (int m = 0; m < kUnits; ++m) {
    cell.B[m] = static_cast<float>(0.3 * rng->Normal());                  // input gate
    cell.B[kUnits + m] = static_cast<float>(0.3 * rng->Normal());         // candidate
    cell.B[2 * kUnits + m] = static_cast<float>(rng->Uniform(-1.5, 2.5));  // forget gate
    cell.B[3 * kUnits + m] = static_cast<float>(rng->Uniform(0.5, 2.0));   // output gate
  }
  return cell;
}

Eigen::ArrayXf Logistic(const Eigen::ArrayXf& x) { return 1.0f / (1.0f + (-x).exp()); }

// The network's cell equations (gates i, j, f, o; forget bias 1).
void StepCell(const Cell& cell, const Eigen::VectorXf& v, Eigen::VectorXf* h,
              Eigen::VectorXf* c) {
  const int n = kUnits;
  Eigen::VectorXf a = cell.W.transpose() * v + cell.B;
  Eigen::ArrayXf i = a.segment(0, n) + cell.U_i.transpose() * *h;
  Eigen::ArrayXf j = a.segment(n, n) + cell.U_j.transpose() * *h;
  Eigen::ArrayXf f = (a.segment(2 * n, n) + cell.U_f.transpose() * *h).array() + 1.0f;
  Eigen::ArrayXf o = a.segment(3 * n, n) + cell.U_o.transpose() * *h;
  Eigen::ArrayXf c_new = Logistic(f) * c->array() + Logistic(i) * j.tanh();
  *h = (Logistic(o) * c_new.tanh()).matrix();
  *c = c_new.matrix();
}

// The rows of one stroke: top-cell outputs and normalised targets, one per used step.
void CollectStroke(const std::vector<Cell>& cells, const SyntheticStroke& stroke,
                   std::vector<Eigen::VectorXf>* features, std::vector<Eigen::VectorXf>* targets,
                   std::vector<std::pair<double, Eigen::Vector2d>>* refs) {
  const std::vector<StrokeSample>& s = stroke.samples();
  if (s.size() < 3) return;
  std::vector<Eigen::VectorXf> h(cells.size(), Eigen::VectorXf::Zero(kUnits));
  std::vector<Eigen::VectorXf> c(cells.size(), Eigen::VectorXf::Zero(kUnits));
  // The first sample (pen-down) primes; the last (pen-up) is not used.
  StrokeSample last = s[0];
  for (size_t k = 1; k + 1 < s.size(); ++k) {
    const double dt = s[k].time - last.time;
    if (dt < kStepSeconds) continue;
    const double dx = static_cast<double>(static_cast<float>(s[k].x) - static_cast<float>(last.x)) / kScreen;
    const double dy = static_cast<double>(static_cast<float>(s[k].y) - static_cast<float>(last.y)) / kScreen;
    Eigen::VectorXf v(3);
    v << (static_cast<float>(dx) - kDxMean) / kDxDev, (static_cast<float>(dy) - kDyMean) / kDyDev,
        (static_cast<float>(dt) - kDtMean) / kDtDev;
    last = s[k];
    for (size_t q = 0; q < cells.size(); ++q) {
      StepCell(cells[q], v, &h[q], &c[q]);
      v = h[q];
    }
    Eigen::VectorXf target(2 * kSteps);
    double px, py;
    stroke.Position(s[k].time, &px, &py);
    for (int step = 0; step < kSteps; ++step) {
      double nx, ny;
      stroke.Position(s[k].time + (step + 1) * kStepSeconds, &nx, &ny);
      target[2 * step] = (static_cast<float>((nx - px) / kScreen) - kDxMean) / kDxDev;
      target[2 * step + 1] = (static_cast<float>((ny - py) / kScreen) - kDyMean) / kDyDev;
      px = nx;
      py = ny;
    }
    features->push_back(h.back());
    targets->push_back(target);
    if (refs != nullptr) refs->push_back({s[k].time, Eigen::Vector2d(s[k].x, s[k].y)});
  }
}

struct Dataset {
  Eigen::MatrixXd x;  // rows: top-cell output and a constant 1
  Eigen::MatrixXd y;
};

Dataset Collect(const std::vector<Cell>& cells, const std::vector<SyntheticStroke>& strokes) {
  std::vector<Eigen::VectorXf> f, t;
  for (const SyntheticStroke& s : strokes) CollectStroke(cells, s, &f, &t, nullptr);
  Dataset d;
  d.x.resize(static_cast<Eigen::Index>(f.size()), kUnits + 1);
  d.y.resize(static_cast<Eigen::Index>(f.size()), 2 * kSteps);
  for (size_t r = 0; r < f.size(); ++r) {
    const Eigen::Index row = static_cast<Eigen::Index>(r);
    d.x.row(row).head(kUnits) = f[r].cast<double>().transpose();
    d.x(row, kUnits) = 1.0;
    d.y.row(row) = t[r].cast<double>().transpose();
  }
  return d;
}

// Mean pixel error of the first two predicted positions, and of repeating the sample.
void Report(const Dataset& d, const Eigen::MatrixXd& readout) {
  const Eigen::MatrixXd p = d.x * readout;
  double e[2] = {0, 0}, r[2] = {0, 0};
  for (Eigen::Index row = 0; row < d.x.rows(); ++row) {
    double tx = 0, ty = 0, qx = 0, qy = 0;
    for (int k = 0; k < 2; ++k) {
      tx += (d.y(row, 2 * k) * kDxDev + kDxMean) * kScreen;
      ty += (d.y(row, 2 * k + 1) * kDyDev + kDyMean) * kScreen;
      qx += (p(row, 2 * k) * kDxDev + kDxMean) * kScreen;
      qy += (p(row, 2 * k + 1) * kDyDev + kDyMean) * kScreen;
      e[k] += std::hypot(tx - qx, ty - qy);
      r[k] += std::hypot(tx, ty);
    }
  }
  const double n = static_cast<double>(d.x.rows());
  std::printf("  +0.01 s: %.3f px (repeating: %.3f px); +0.02 s: %.3f px (repeating: %.3f px)\n",
              e[0] / n, r[0] / n, e[1] / n, r[1] / n);
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

int Main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];

  Random rng(kReservoirSeed);
  std::vector<Cell> cells;
  cells.push_back(RandomCell(&rng, 3, 0.02));
  cells.push_back(RandomCell(&rng, kUnits, 0.3 / std::sqrt(static_cast<double>(kUnits))));

  const Dataset train = Collect(cells, MakeStrokes(kTrainSeed, kTrainStrokes));
  const Dataset valid = Collect(cells, MakeStrokes(kValidationSeed, kValidationStrokes));
  std::printf("training steps: %ld, validation steps: %ld\n", static_cast<long>(train.x.rows()),
              static_cast<long>(valid.x.rows()));

  const Eigen::MatrixXd xtx = train.x.transpose() * train.x;
  const Eigen::MatrixXd xty = train.x.transpose() * train.y;
  Eigen::MatrixXd best;
  double best_error = INFINITY;
  double best_lambda = 0;
  for (double lambda : {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1.0}) {
    Eigen::MatrixXd a = xtx;
    a.diagonal().head(kUnits).array() += lambda * static_cast<double>(train.x.rows()) * 1e-3;
    const Eigen::MatrixXd readout = a.ldlt().solve(xty);
    const double error = (valid.x * readout - valid.y).squaredNorm();
    if (error < best_error) {
      best_error = error;
      best = readout;
      best_lambda = lambda;
    }
  }
  std::printf("ridge weight %g; validation:\n", best_lambda);
  Report(valid, best);

  // The four layers computing the read-out exactly.
  const int extra = kSteps;
  const int outputs = 2 * kSteps;
  Eigen::MatrixXf w0 = Eigen::MatrixXf::Zero(kUnits + extra, kHidden);
  Eigen::VectorXf b0 = Eigen::VectorXf::Zero(kHidden);
  for (int m = 0; m < outputs; ++m) {
    for (int r = 0; r < kUnits; ++r) {
      w0(r, m) = static_cast<float>(best(r, m));
      w0(r, outputs + m) = static_cast<float>(-best(r, m));
    }
    b0[m] = static_cast<float>(best(kUnits, m));
    b0[outputs + m] = static_cast<float>(-best(kUnits, m));
  }
  const Eigen::MatrixXf pass = Eigen::MatrixXf::Identity(kHidden, kHidden);
  const Eigen::VectorXf zero = Eigen::VectorXf::Zero(kHidden);
  Eigen::MatrixXf w3 = Eigen::MatrixXf::Zero(kHidden, outputs);
  for (int m = 0; m < outputs; ++m) {
    w3(m, m) = 1.0f;
    w3(outputs + m, m) = -1.0f;
  }
  const Eigen::VectorXf b3 = Eigen::VectorXf::Zero(outputs);

  std::string header;
  std::vector<float> values;
  auto add_matrix = [&](const std::string& name, const Eigen::MatrixXf& m) {
    header += name + " " + std::to_string(m.rows()) + " " + std::to_string(m.cols()) + "\n";
    for (Eigen::Index r = 0; r < m.rows(); ++r) {
      for (Eigen::Index c = 0; c < m.cols(); ++c) values.push_back(m(r, c));
    }
  };
  auto add_vector = [&](const std::string& name, const Eigen::VectorXf& v) {
    header += name + " " + std::to_string(v.size()) + " 1\n";
    for (Eigen::Index r = 0; r < v.size(); ++r) values.push_back(v[r]);
  };
  add_vector("fully_connected/bias", b0);
  add_matrix("fully_connected/weights", w0);
  add_vector("fully_connected_1/bias", zero);
  add_matrix("fully_connected_1/weights", pass);
  add_vector("fully_connected_2/bias", zero);
  add_matrix("fully_connected_2/weights", pass);
  add_vector("fully_connected_3/bias", b3);
  add_matrix("fully_connected_3/weights", w3);
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::string p = "rnn/multi_rnn_cell/cell_" + std::to_string(k) + "/MotionLSTMCell/";
    add_vector(p + "B", cells[k].B);
    add_matrix(p + "U_f", cells[k].U_f);
    add_matrix(p + "U_i", cells[k].U_i);
    add_matrix(p + "U_j", cells[k].U_j);
    add_matrix(p + "U_o", cells[k].U_o);
    add_matrix(p + "W", cells[k].W);
  }

  // Little-endian float32, as on the machines this runs on.
  std::string blob(values.size() * sizeof(float), '\0');
  std::memcpy(&blob[0], values.data(), blob.size());
  std::printf("header: %zu characters, values: %zu bytes\n", header.size(), blob.size());
  if (!WriteFile(out + "/model_tensor_headers", header.c_str(), header.size() + 1) ||
      !WriteFile(out + "/model_tensor_values", blob.data(), blob.size())) {
    std::fprintf(stderr, "cannot write the model files to %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace motion_model
}  // namespace corvane

int main(int argc, char** argv) { return corvane::motion_model::Main(argc, argv); }
