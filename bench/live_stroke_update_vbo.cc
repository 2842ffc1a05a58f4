// A stroke being drawn grows by a few vertices and indices each frame and its buffers
// are brought up to date with MeshVBOProvider::UpdateVBO. Timed on the machine's GL;
// the bytes sent per appended vertex and the storage allocations are counted through
// the recording GL.

#include <memory>

#include "benchmark/benchmark.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "test_support/fake_gl.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

constexpr int kPerFrame = 4;  // Vertices appended per frame; two triangles each.

void Grow(Mesh* mesh) {
  const uint16_t base = static_cast<uint16_t>(mesh->verts.size());
  for (int i = 0; i < kPerFrame; ++i) {
    vertex v(static_cast<float>(base + i), static_cast<float>(i % 2));
    v.color = glm::vec4(0, 0, 0, 1);
    mesh->verts.push_back(v);
  }
  for (int i = 0; i + 2 < kPerFrame; ++i) {
    mesh->idx.insert(mesh->idx.end(), {static_cast<uint16_t>(base + i),
                                       static_cast<uint16_t>(base + i + 1),
                                       static_cast<uint16_t>(base + i + 2)});
  }
}

void RunStroke(MeshVBOProvider* provider, int vertices) {
  Mesh mesh;
  while (static_cast<int>(mesh.verts.size()) + kPerFrame <= vertices) {
    Grow(&mesh);
    provider->UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
  }
}

void BM_LiveStrokeUpdateVBO(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  testing::ScopedGlContext context(16, 16);
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  for (auto _ : state) {
    RunStroke(gl->mesh_vbo_provider.get(), vertices);
    gl->graphics_manager->Finish();
  }
  state.SetItemsProcessed(state.iterations() * vertices);
}

void BM_LiveStrokeUploadedBytes(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  testing::FakeGlContext context;
  MeshVBOProvider provider(context.CreateManager());
  double bytes = 0, allocations = 0;
  for (auto _ : state) {
    context.gl().ClearCalls();
    RunStroke(&provider, vertices);
    state.PauseTiming();
    for (const testing::GlCall& call : context.gl().calls()) {
      if (call.name == "BufferData") {
        ++allocations;
        if (!call.data.empty()) bytes += static_cast<double>(call.data.size());
      } else if (call.name == "BufferSubData") {
        bytes += static_cast<double>(call.ints[2]);
      }
    }
    state.ResumeTiming();
  }
  const double strokes = static_cast<double>(state.iterations());
  state.counters["bytes_per_appended_vertex"] = bytes / strokes / vertices;
  state.counters["allocations_per_stroke"] = allocations / strokes;
}

BENCHMARK(BM_LiveStrokeUpdateVBO)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveStrokeUploadedBytes)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
