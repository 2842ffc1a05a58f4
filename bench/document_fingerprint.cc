// Fingerprint throughput: elements per second through the incremental fingerprint (by
// bundle, with the transform conversion, and by matrix), and raw MD5 bytes per second.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "proto/document.pb.h"
#include "public/fingerprint/fingerprint.h"
#include "public/fingerprint/md5.h"

namespace corvane {
namespace {

// Builds uuids and transforms before each timed loop, then hashes the whole input again in every
// iteration. Results pass through DoNotOptimize, which keeps the compiler from dropping the work.
// Totals are iterations times input size, so rates for different sizes can be compared. A uuid
// depends on the index alone: 1 gives 00000001-0000-1000-8000-000000001eef, 36 characters plus the
// terminator in a 40-byte buffer.
std::string Uuid(uint32_t i) {
  char text[40];
  std::snprintf(text, sizeof(text), "%08x-0000-1000-8000-%012x", i, i * 7919u);
  return text;
}

std::vector<proto::ElementBundle> Bundles(int n) {
  std::vector<proto::ElementBundle> out;
  for (int i = 0; i < n; ++i) {
    proto::ElementBundle b;
    b.set_uuid(Uuid(static_cast<uint32_t>(i)));
    b.mutable_transform()->set_tx(static_cast<float>(i) * 1.5f);
    b.mutable_transform()->set_ty(-static_cast<float>(i));
    b.mutable_transform()->set_scale_x(1.25f);
    b.mutable_transform()->set_rotation(0.1f);
    out.push_back(b);
  }
  return out;
}

void BM_FingerprintBundles(benchmark::State& state) {
  const std::vector<proto::ElementBundle> bundles = Bundles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Add accumulates, so a new object per iteration limits each fingerprint to one pass over the
    // bundles.
    Fingerprinter f;
    for (const auto& b : bundles) f.Add(b);
    benchmark::DoNotOptimize(f.GetFingerprint());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FingerprintBundles)->Arg(1000)->Arg(10000);

void BM_FingerprintMatrices(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> uuids;
  for (int i = 0; i < n; ++i) uuids.push_back(Uuid(static_cast<uint32_t>(i)));
  glm::mat4 m(1.0f);
  // glm indexes the column first, so this sets the x translation.
  m[3][0] = 12.5f;
  for (auto _ : state) {
    Fingerprinter f;
    for (const auto& u : uuids) f.Add(u, m);
    benchmark::DoNotOptimize(f.GetFingerprint());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FingerprintMatrices)->Arg(10000);

void BM_FingerprintOfSnapshot(benchmark::State& state) {
  proto::Snapshot snapshot;
  for (const auto& b : Bundles(10000)) *snapshot.add_alive_elements() = b;
  for (auto _ : state) benchmark::DoNotOptimize(GetFingerprint(snapshot));
  // The literal must equal the number of bundles copied in above, or the reported rate is wrong.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FingerprintOfSnapshot);

void BM_Md5Bytes(benchmark::State& state) {
  const std::string data(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    Md5 md5;
    md5.Update(data.data(), data.size());
    benchmark::DoNotOptimize(md5.Finish());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 64 bytes fill one MD5 block exactly, so padding adds a second block; over 1 MiB that extra block
// is negligible.
BENCHMARK(BM_Md5Bytes)->Arg(64)->Arg(1 << 20);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
