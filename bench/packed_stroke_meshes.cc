// Uploading and drawing the packed meshes of 10,000 finished strokes on the machine's
// GL (Mesa llvmpipe through EGL): the work of filling and then redrawing a scene.
// Each stroke is a 32-vertex ribbon in the x12y12 format of stored strokes.

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

constexpr int kStrokes = 10000;
constexpr int kSize = 256;

// The seed is fixed, so each call with the same count builds the same strokes and both benchmarks
// work on identical geometry.
std::vector<OptimizedMesh> MakeStrokes(int count) {
  std::vector<OptimizedMesh> strokes;
  strokes.reserve(count);
  uint32_t seed = 12345;
  // The state wraps modulo 2^32; its top 24 bits over 2^24 fit a float exactly, giving values from
  // 0 up to but not including 1.
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int s = 0; s < count; ++s) {
    Mesh mesh;
    const float x0 = next() * kSize, y0 = next() * kSize;
    for (int i = 0; i < 16; ++i) {
      for (float side : {-1.0f, 1.0f}) {
        vertex v(x0 + i * 2.0f, y0 + side + i * 0.5f);
        v.color = glm::vec4(0.2f, 0.3f, 0.8f, 1.0f);
        mesh.verts.push_back(v);
      }
    }
    // Each vertex after the second closes a triangle with the two before it: 32 vertices give i =
    // 0 to 29, so 30 triangles and 90 indices, with alternating winding.
    for (uint16_t i = 0; i + 2u < mesh.verts.size(); ++i) {
      mesh.idx.insert(mesh.idx.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    }
    strokes.emplace_back(SolidColored, mesh);
  }
  return strokes;
}

void BM_UploadPackedStrokes(benchmark::State& state) {
  // Declared first so it is destroyed last: the resource manager and the strokes' buffers go while
  // the context still exists.
  testing::ScopedGlContext context(kSize, kSize);
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  std::vector<OptimizedMesh> strokes = MakeStrokes(kStrokes);
  for (auto _ : state) {
    for (OptimizedMesh& stroke : strokes) gl->mesh_vbo_provider->GenVBO(&stroke, GL_STATIC_DRAW);
    // Waits for the GL to complete the uploads, so their cost falls inside the timed part.
    gl->graphics_manager->Finish();
    // Buffers are dropped off the clock, and each iteration starts with strokes that hold none.
    state.PauseTiming();
    for (OptimizedMesh& stroke : strokes) stroke.vbo.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kStrokes);
}

void BM_DrawPackedStrokes(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  MeshRenderer renderer(gl);
  std::vector<OptimizedMesh> strokes = MakeStrokes(kStrokes);
  // Uploaded once before the loop, which leaves clearing and drawing as the timed work.
  for (OptimizedMesh& stroke : strokes) gl->mesh_vbo_provider->GenVBO(&stroke, GL_STATIC_DRAW);
  Camera camera = testing::PixelCamera(kSize, kSize);
  orel::gfx::GraphicsManager* gm = gl->graphics_manager.Get();
  gm->Viewport(0, 0, kSize, kSize);
  gm->Enable(GL_BLEND);
  // Premultiplied blending: source plus destination times (1 - source alpha).
  gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (auto _ : state) {
    gm->Clear(GL_COLOR_BUFFER_BIT);
    for (const OptimizedMesh& stroke : strokes) renderer.DrawPacked(camera, stroke);
    gm->Finish();
  }
  // Counts strokes, not frames: one iteration adds 10,000 items.
  state.SetItemsProcessed(state.iterations() * kStrokes);
}

BENCHMARK(BM_UploadPackedStrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPackedStrokes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
