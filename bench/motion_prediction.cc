// Motion prediction: one step of the shipped network, one sample through the recurrent
// predictor, one prediction, and the modeller's per-sample work with its predicted tail
// over strokes of growing length.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/input/physics_input_modeler.h"
#include "engine/input/swappable_predictor.h"
#include "public/experimental/motion_predictor/lstm_model.h"
#include "public/experimental/motion_predictor/lstm_predictor.h"

namespace corvane {
namespace input {
namespace {

InputData PenAt(const Camera& camera, glm::vec2 screen, double time, uint32_t flags) {
  InputData s;
  s.type = InputType::Pen;
  s.flags = flags;
  s.screen_pos = screen;
  s.world_pos = camera.ConvertPoint(screen, CoordType::kScreenPosition, CoordType::kWorldPosition);
  s.cm_pos = camera.ConvertPoint(screen, CoordType::kScreenDistance, CoordType::kCentimeters);
  s.time = time;
  s.pressure = 0.5f;
  return s;
}

glm::vec2 Circle(int i) {
  const float a = 0.05f * static_cast<float>(i);
  return glm::vec2(500.0f + 300.0f * std::cos(a), 500.0f + 300.0f * std::sin(a));
}

void BM_ModelStep(benchmark::State& state) {
  LSTMModel model(nullptr, nullptr, true);
  std::vector<float> extra(9, 0.1f);
  std::vector<float> input = {0.3f, -0.2f, 0.1f};
  std::vector<float> output;
  for (auto _ : state) {
    model.Step(input, extra, &output);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_ModelStep);

// A sample 12.5 ms after the previous one: a network step and the decoding.
void BM_PredictorSample(benchmark::State& state) {
  const Camera camera;
  LSTMPredictor predictor;
  predictor.Reset(camera, 0.025, 0.0125);
  int i = 0;
  double t = 1.0;
  for (auto _ : state) {
    predictor.Update(PenAt(camera, Circle(i++), t, Flag::InContact), true);
    t += 0.0125;
  }
}
BENCHMARK(BM_PredictorSample);

void BM_Prediction(benchmark::State& state) {
  const Camera camera;
  LSTMPredictor predictor;
  predictor.Reset(camera, 0.025, 0.0125);
  double t = 1.0;
  for (int i = 0; i < 100; ++i, t += 0.0125) {
    predictor.Update(PenAt(camera, Circle(i), t, Flag::InContact), true);
  }
  for (auto _ : state) {
    std::vector<InputData> p = predictor.PredictOrRepeat();
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(BM_Prediction);

// The modeller at 240 Hz with the recurrent predictor: AddInput, draining and the
// modelled predicted tail, per sample, after `range(0)` samples of the stroke.
void BM_ModelerSample(benchmark::State& state) {
  const Camera camera;
  auto predictor = std::make_shared<SwappablePredictor>();
  predictor->UseLSTMPredictor();
  PhysicsInputModeler modeler(predictor);
  InputModelParams params;
  params.prediction_horizon_s = 0.025;
  modeler.Reset(camera, params);
  modeler.SetBrushParams(1, 200, 0, 2, 3.0f);
  double t = 1.0;
  InputData last = PenAt(camera, Circle(0), t, Flag::InContact | Flag::TDown);
  modeler.AddInput(last);
  int i = 1;
  auto feed = [&]() {
    t += 1.0 / 240;
    InputData s = PenAt(camera, Circle(i++), t, Flag::InContact);
    s.SetLastData(&last);
    last = s;
    modeler.AddInput(s);
    while (modeler.HasModeled()) modeler.PopModeled();
    std::vector<ModeledInput> tail = modeler.Predict();
    benchmark::DoNotOptimize(tail.data());
  };
  for (int k = 0; k < state.range(0); ++k) feed();
  for (auto _ : state) feed();
}
BENCHMARK(BM_ModelerSample)->Arg(0)->Arg(480)->Arg(1920);

}  // namespace
}  // namespace input
}  // namespace corvane

BENCHMARK_MAIN();
