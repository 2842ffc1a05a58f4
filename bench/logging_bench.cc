// A disabled log site should cost one mask test; formatting is paid only when a record
// is written.
#include <benchmark/benchmark.h>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace {

void BM_DisabledLogSite(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    SLOG(corvane::kLogInfo, "frame %d took %f", i, i * 0.5);
    benchmark::DoNotOptimize(++i);
  }
}
BENCHMARK(BM_DisabledLogSite);

void BM_NoLogSite(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++i);
}
BENCHMARK(BM_NoLogSite);

void BM_StringPrintf(benchmark::State& state) {
  const std::string long_text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvane::StringPrintf("%s %d", long_text.c_str(), 7));
  }
}
BENCHMARK(BM_StringPrintf)->Arg(16)->Arg(1000)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();
