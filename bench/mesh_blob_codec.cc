// Stored mesh blob coding: encode (MG2, zlib level 4, as the engine writes) and decode
// (under the read limits) of stroke-like meshes, per mesh and per vertex, with the blob
// size per triangle as a counter. Also the decode of LZMA payloads, which first costs a
// failed zlib attempt.

#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/openctm/openctm.h"
#include "engine/scene/data/common/openctm_serializer.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace {

// A ribbon of n vertices along a wavy path, two triangles per step, as extruded
// strokes are.
Mesh Ribbon(int n) {
  Mesh mesh;
  const int steps = n / 2;
  for (int i = 0; i < steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const float x = 2000.0f * t;
    const float y = 1000.0f + 400.0f * std::sin(t * 25.0f);
    for (int side = 0; side < 2; ++side) {
      vertex v(x, y + (side == 0 ? -8.0f : 8.0f));
      v.color = glm::vec4(0.2f + 0.6f * t, 0.4f, 0.8f - 0.5f * t, 1.0f);
      v.texture_coords = glm::vec2(t, static_cast<float>(side));
      mesh.verts.push_back(v);
    }
  }
  for (int i = 0; i + 1 < steps; ++i) {
    const uint16_t a = static_cast<uint16_t>(2 * i);
    mesh.idx.insert(mesh.idx.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                     static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                                     static_cast<uint16_t>(a + 2)});
  }
  return mesh;
}

void BM_EncodeMg2Zlib(benchmark::State& state) {
  const ShaderType type = static_cast<ShaderType>(state.range(1));
  const OptimizedMesh mesh(type, Ribbon(static_cast<int>(state.range(0))));
  OpenCtmWriter writer(mesh.verts.GetFormat());
  proto::LOD lod;
  for (auto _ : state) {
    lod.Clear();
    if (!writer.MeshToLod(mesh, &lod)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(lod);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.verts.size()));
  state.counters["bytes_per_triangle"] =
      static_cast<double>(lod.ctm_blob().size()) / static_cast<double>(mesh.idx.size() / 3);
}

void BM_DecodeMg2Zlib(benchmark::State& state) {
  const ShaderType type = static_cast<ShaderType>(state.range(1));
  const OptimizedMesh mesh(type, Ribbon(static_cast<int>(state.range(0))));
  proto::LOD lod;
  OpenCtmWriter(mesh.verts.GetFormat()).MeshToLod(mesh, &lod);
  OpenCtmReader reader;
  Mesh out;
  for (auto _ : state) {
    out.verts.clear();
    if (!reader.Read(lod, type, 0xFF0000FF, &out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.verts.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.verts.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lod.ctm_blob().size()));
}

CTMuint Append(const void* buffer, CTMuint count, void* user_data) {
  static_cast<std::string*>(user_data)->append(static_cast<const char*>(buffer), count);
  return count;
}

// The same vertex-coloured mesh saved with LZMA payloads, then read by the engine
// reader (zlib is tried first on every record).
void BM_DecodeMg2Lzma(benchmark::State& state) {
  const Mesh source = Ribbon(static_cast<int>(state.range(0)));
  std::vector<float> positions, colors;
  std::vector<CTMuint> indices(source.idx.begin(), source.idx.end());
  for (const vertex& v : source.verts) {
    positions.insert(positions.end(), {v.position.x / 4095.0f, v.position.y / 4095.0f, 0.0f});
    colors.insert(colors.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
  }
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  ctmCompressionMethod(context, CTM_METHOD_MG2);
  ctmVertexPrecision(context, 1.0f / 2048.0f);
  ctmDefineMesh(context, positions.data(), static_cast<CTMuint>(source.verts.size()),
                indices.data(), static_cast<CTMuint>(indices.size() / 3), nullptr);
  ctmAddAttribMap(context, colors.data(), "Color");
  std::string blob;
  ctmSaveCustom(context, Append, &blob);
  ctmFreeContext(context);
  proto::LOD lod;
  lod.set_ctm_blob(blob);
  OpenCtmReader reader;
  Mesh out;
  for (auto _ : state) {
    out.verts.clear();
    if (!reader.Read(lod, VertexColored, 0, &out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.verts.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.verts.size()));
}

void MeshSizes(benchmark::internal::Benchmark* b) {
  for (int type : {1, 2, 4}) {
    for (int n : {100, 2000, 28000}) b->Args({n, type});
  }
}

BENCHMARK(BM_EncodeMg2Zlib)->Apply(MeshSizes);
BENCHMARK(BM_DecodeMg2Zlib)->Apply(MeshSizes);
BENCHMARK(BM_DecodeMg2Lzma)->Arg(100)->Arg(2000)->Arg(28000);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
