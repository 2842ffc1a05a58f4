// A 1,000-sample pen stroke from page input to presented frame, per sample, through the
// whole system: the headless host delivers each pen sample to the module, which hands
// it to the engine; the host then runs one frame (update, drawing of the live stroke,
// swap and its completion). At pen-up the stroke is converted and lands in the scene.
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "platform/kx/module.h"

namespace corvane {
namespace {

constexpr int kSamples = 1000;
constexpr uint32_t kPen = 0x2000;

kx::InputEvent Pen(KX_InputEvent_Type type, float x, float y, double time) {
  const kx::TouchPoint point = kxhost::MakeTouchPoint(1, x, y, 0.6f);
  const std::vector<kx::TouchPoint> down = {point};
  const std::vector<kx::TouchPoint> none;
  const bool lifted = type == KX_INPUTEVENT_TYPE_TOUCHEND;
  return kxhost::MakeTouchEvent(type, lifted ? none : down, down, kPen, time, down);
}

void BM_PenStrokeFromPageToFrame(benchmark::State& state) {
  kxhost::HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "400"}, {"height", "300"}});
  host.ChangeView(handle, 400, 300, 1.0f);
  host.set_step_limit(1000000);
  host.RunUntilIdle();
  double time = 1;
  for (auto _ : state) {
    host.SendInputEvent(handle, Pen(KX_INPUTEVENT_TYPE_TOUCHSTART, 20, 150, time += 0.01));
    for (int i = 1; i < kSamples - 1; ++i) {
      const float t = static_cast<float>(i) / kSamples;
      host.SendInputEvent(handle, Pen(KX_INPUTEVENT_TYPE_TOUCHMOVE, 20 + 360 * t,
                                      150 + 100 * (t - 0.5f) * (t - 0.5f) * 4 - 50,
                                      time += 0.01));
      host.RunFrames(1);
    }
    host.SendInputEvent(handle, Pen(KX_INPUTEVENT_TYPE_TOUCHEND, 380, 150, time += 0.01));
    host.RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.counters["elements_added"] = static_cast<double>(host.FindEvents("element_added").size());
}
BENCHMARK(BM_PenStrokeFromPageToFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
