// A 1,000-sample pen stroke from page input to presented frame, per sample, through the
// whole system: the headless host delivers each pen sample to the module, which hands
// it to the engine; the host then runs one frame (update, drawing of the live stroke,
// swap and its completion). At pen-up the stroke is converted and lands in the scene.
//
// A long page script session: the memory the process holds after 2,000 and after
// 20,000 operations (snapshots asked for and read back, frames, pokes) of the page script
// runner, with the host keeping every event (keep:1) and as the program runs (keep:0).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "platform/host/script_runner.h"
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

// The resident memory of the process in MiB (Linux), 0 when it cannot be read.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// 20 pen strokes, then `operations` lines in rounds of four: ask for a snapshot, run a
// frame, poke, and hand the latest snapshot back.
std::string Session(int operations, bool with_strokes) {
  std::ostringstream script;
  if (with_strokes) {
    script << R"({"cmd":"attributes","values":[["width","400"],["height","300"]]})" "\n"
           << R"({"cmd":"view","width":400,"height":300})" "\n"
           << R"({"cmd":"message","name":"updateBrush","param":{"brush":4,"rgba":538976511,"stroke_width":0.6}})" "\n";
    for (int s = 0; s < 20; ++s) {
      const int y = 10 + 14 * s;
      for (int i = 0; i < 30; ++i) {
        script << R"({"cmd":"pen","type":")" << (i == 0 ? "start" : i == 29 ? "end" : "move")
               << R"(","x":)" << 20 + 12 * i << R"(,"y":)" << y + i % 3
               << R"(,"pressure":0.5})" "\n";
      }
    }
    script << R"({"cmd":"frames","count":5})" "\n";
  }
  for (int i = 0; i < operations; i += 4) {
    script << R"({"cmd":"message","name":"getSnapshot"})" "\n"
           << R"({"cmd":"frames","count":1})" "\n"
           << R"({"cmd":"message","name":"poke"})" "\n"
           << R"({"cmd":"message","name":"snapshotHasPendingMutations","param":{"from_event":"snapshot_gotten","key":"snapshot"}})" "\n";
  }
  return script.str();
}

void BM_LongPageScriptSession(benchmark::State& state) {
  for (auto _ : state) {
    std::FILE* events = std::fopen("/dev/null", "w");
    kxhost::ScriptRunnerOptions options;
    options.events = events;
    options.keep_events = state.range(0) != 0;
    double early = 0, late = 0;
    {
      kxhost::PageScriptRunner runner(&kx::CreateModule, options);
      std::istringstream first(Session(2000, true));
      runner.Run(first);
      early = ResidentMiB();
      std::istringstream rest(Session(18000, false));
      runner.Run(rest);
      late = ResidentMiB();
    }
    if (events != nullptr) std::fclose(events);
    state.counters["MiB_after_2000"] = early;
    state.counters["MiB_after_20000"] = late;
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_LongPageScriptSession)
    ->ArgName("keep")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
