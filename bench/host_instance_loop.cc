// The host module's own cost around the engine, with a stand-in engine that only
// records: a pointer event from the host to the engine's dispatch, a multi-touch event,
// and one trip of the frame loop (draw, swap, completion) on the headless host.
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "public/tolm/orv_tolm.h"
#include "test_support/fake_instance_engine.h"

namespace corvane {
namespace {

using kxhost::HeadlessHost;
using testing::FakeInstanceEngine;

void BM_MouseMoveToDispatch(benchmark::State& state) {
  FakeInstanceEngine::Reset();
  HeadlessHost host(&FakeInstanceEngine::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "256"}, {"height", "256"}});
  host.RunUntilIdle();
  host.SendInputEvent(handle, kxhost::MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEDOWN,
                                                     KX_INPUTEVENT_MOUSEBUTTON_LEFT, 1, 1));
  const kx::InputEvent move = kxhost::MakeMouseEvent(
      KX_INPUTEVENT_TYPE_MOUSEMOVE, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 10, 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.SendInputEvent(handle, move));
    if (FakeInstanceEngine::journal().samples.size() > 4096) {
      FakeInstanceEngine::journal().samples.clear();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveToDispatch);

void BM_TouchMoveToDispatch(benchmark::State& state) {
  FakeInstanceEngine::Reset();
  HeadlessHost host(&FakeInstanceEngine::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "256"}, {"height", "256"}});
  host.RunUntilIdle();
  std::vector<kx::TouchPoint> touches;
  for (int i = 0; i < state.range(0); ++i) {
    touches.push_back(kxhost::MakeTouchPoint(static_cast<uint32_t>(i + 1), 10.0f * i, 5));
  }
  host.SendInputEvent(handle,
                      kxhost::MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHSTART, touches, touches));
  const kx::InputEvent move =
      kxhost::MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, touches, touches);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.SendInputEvent(handle, move));
    if (FakeInstanceEngine::journal().samples.size() > 4096) {
      FakeInstanceEngine::journal().samples.clear();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TouchMoveToDispatch)->Arg(1)->Arg(5)->Arg(10);

// One frame: the instance's view test and camera copy, a clear of a 256 x 256 surface,
// the swap and its completion (the presented frame is not read back).
void BM_FrameLoopTrip(benchmark::State& state) {
  FakeInstanceEngine::Reset();
  FakeInstanceEngine::script().fps_after_script = 60;
  HeadlessHost host(&FakeInstanceEngine::CreateModule);
  host.set_capture_presented(false);
  host.CreateInstance({{"width", "256"}, {"height", "256"}});
  host.RunFrames(2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host.RunFrames(1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoopTrip);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
