// Cost per pointer sample of the input path: repair, dispatch to a few handlers, and
// the camera conversions that complete a sample.
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/settings/flags.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

// Times InputDispatch::Dispatch with one to six registered handlers, and Camera::ConvertPoint
// there and back. NullHandler registers itself on construction and returns kNone for every sample,
// so it never claims the stroke. The dispatch figure also includes building each sample and
// converting its position to world space.
class NullHandler : public input::InputHandler {
 public:
  NullHandler(int priority, std::shared_ptr<input::InputDispatch> dispatch)
      : InputHandler(priority) {
    RegisterInputHandler(std::move(dispatch));
  }
  input::CaptureResult OnInput(const InputData& data, const Camera&) override {
    sum_ += data.screen_pos.x;
    return input::CaptureResult::kNone;
  }
  float sum_ = 0;
};

// One stroke of 10000 samples (down, moves, up) through range(0) handlers.
void BM_DispatchStroke(benchmark::State& state) {
  auto flags = std::make_shared<settings::Flags>(
      std::make_shared<testing::RecordingEngineListener>());
  auto dispatch = std::make_shared<input::InputDispatch>(flags);
  std::vector<std::unique_ptr<NullHandler>> handlers;
  for (int i = 0; i < state.range(0); ++i) {
    // Priorities run from 0 to 5, so even the six-handler run gives no two handlers the same one.
    handlers.push_back(std::make_unique<NullHandler>(i % 6, dispatch));
  }
  Camera camera;
  constexpr int kSamples = 10000;
  double time = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      InputData d;
      d.type = input::InputType::Touch;
      d.id = 1;
      // Sample 0 is InContact with TDown, sample 9999 is TUp alone, and the rest are InContact.
      d.flags = i == 0 ? (input::InContact | input::TDown)
                       : i == kSamples - 1 ? input::TUp : input::InContact;
      d.screen_pos = {static_cast<float>(i % 1000), 10};
      d.world_pos = camera.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                        CoordType::kWorldPosition);
      // Time carries over between iterations, so each stroke starts 0.004 after the last one ended
      // instead of going back.
      d.time = time += 0.004;
      dispatch->Dispatch(camera, d);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_DispatchStroke)->Arg(1)->Arg(3)->Arg(6);

void BM_ConvertPoint(benchmark::State& state) {
  Camera camera;
  camera.SetWorldWindow(rect(-3, 7, 12, 19));
  glm::vec2 p(10, 20);
  for (auto _ : state) {
    // Each conversion takes the previous result, so p returns to about (10, 20) after the pair;
    // one iteration is two conversions.
    p = camera.ConvertPoint(p, CoordType::kScreenPosition, CoordType::kWorldPosition);
    benchmark::DoNotOptimize(p);
    p = camera.ConvertPoint(p, CoordType::kWorldPosition, CoordType::kScreenPosition);
  }
}
BENCHMARK(BM_ConvertPoint);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
