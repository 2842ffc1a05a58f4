// The triple-buffered renderer while panning over 10,000 strokes on the machine's GL
// (Mesa llvmpipe through EGL): the cost of one frame (update within a 1/60 s budget,
// then the draw), the worst frame seen and how many frames a still view needs to
// converge; exporting a 2,048 x 2,048 picture of the same page; and the start of a back
// with 1,000, 10,000 and 100,000 strokes in view, beside the listing of that view alone.

#include <algorithm>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/rendering/compositing/triple_buffered_renderer.h"
#include "engine/rendering/export/image_exporter.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/util/time/wall_clock.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

constexpr int kStrokes = 10000;
constexpr int kSize = 512;
constexpr float kPage = 2048;

struct Page {
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<GLResourceManager> gl;
  std::shared_ptr<FrameState> frame_state;
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory;
  std::shared_ptr<SceneGraph> graph;

  explicit Page(int strokes = kStrokes) {
    gl = testing::MakeGlResources(platform);
    frame_state = std::make_shared<FrameState>(
        platform, std::make_shared<testing::RecordingEngineListener>());
    factory = std::make_shared<testing::FakeSpatialIndexFactory>();
    graph = std::make_shared<SceneGraph>(gl, std::make_shared<testing::RecordingElementListener>(),
                                         factory);
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int s = 0; s < strokes; ++s) {
      ElementId id;
      graph->GetNextPolyId("s" + std::to_string(s), &id);
      const float x = next() * (kPage - 40), y = next() * (kPage - 40);
      const rect r(x, y, x + 10 + next() * 30, y + 2 + next() * 6);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(testing::RectMesh(r, glm::vec4(0.2f, 0.3f, 0.8f, 1)), VertexColored, 1.0f);
      factory->SetShape(id, r.Transform(glm::inverse(line->transform)));
      graph->AddStroke(std::move(line), testing::MakeSerialized("s" + std::to_string(s), id),
                       ElementId());
    }
  }
};

void BM_TripleBufferedPanFrame(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Page page;
  auto clock = std::make_shared<WallClock>();
  TripleBufferedRenderer renderer(page.frame_state, page.gl, nullptr, page.graph, clock);
  renderer.Resize(glm::ivec2(kSize, kSize));
  Camera camera = testing::PixelCamera(kSize, kSize);
  orel::gfx::GraphicsManager* gm = page.gl->graphics_manager.Get();
  double time = 0;
  double worst = 0;
  auto frame = [&]() {
    const double start = clock->CurrentTime();
    page.frame_state->FrameStart(time += 1.0 / 60);
    renderer.Update(Deadline::FromNow(clock, 1.0 / 60 - 0.006), camera, time);
    gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm->Viewport(0, 0, kSize, kSize);
    gm->Clear(GL_COLOR_BUFFER_BIT);
    renderer.Draw(camera, time);
    gm->Finish();
    page.frame_state->FrameEnd(camera);
    worst = std::max(worst, clock->CurrentTime() - start);
  };
  for (auto _ : state) {
    camera.Translate(glm::vec2(4, 3));
    frame();
  }
  // Then the view stops: frames until the picture shows the still view.
  int converge = 0;
  while (renderer.update_lock() != nullptr && converge < 10000) {
    frame();
    ++converge;
  }
  state.counters["worst_frame_ms"] = worst * 1000;
  state.counters["frames_to_converge"] = converge;
}

void BM_ExportPage2048(benchmark::State& state) {
  testing::ScopedGlContext context(64, 64);
  Page page;
  auto clock = std::make_shared<WallClock>();
  auto bounds = std::make_shared<PageBounds>(nullptr);
  for (auto _ : state) {
    ExportedImage image;
    ImageExporter::Render(2048, rect(0, 0, kPage, kPage), page.gl, bounds, clock,
                          page.graph.get(), 0, true, &image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

// The start of a back: the view shows the whole page, and each iteration invalidates the
// back and updates once with the frame's time already spent, so the back is listed and
// its first few strokes drawn.
void BM_TripleBufferedBackStart(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Page page(static_cast<int>(state.range(0)));
  auto clock = std::make_shared<WallClock>();
  TripleBufferedRenderer renderer(page.frame_state, page.gl, nullptr, page.graph, clock);
  renderer.Resize(glm::ivec2(kSize, kSize));
  Camera camera = testing::PixelCamera(kSize, kSize);
  camera.SetWorldWindow(rect(0, 0, kPage, kPage));
  double time = 0;
  page.frame_state->FrameStart(time += 1.0 / 60);
  renderer.SyncPoint(camera, time);
  page.frame_state->FrameEnd(camera);
  for (auto _ : state) {
    page.frame_state->FrameStart(time += 1.0 / 60);
    renderer.Invalidate();
    renderer.Update(Deadline::FromNow(clock, -1.0), camera, time);
    page.frame_state->FrameEnd(camera);
  }
  state.counters["listed"] = static_cast<double>(renderer.back_ids().size());
}

// What a back start is measured against: listing the same view from the scene alone.
void BM_ViewListing(benchmark::State& state) {
  testing::ScopedGlContext context(kSize, kSize);
  Page page(static_cast<int>(state.range(0)));
  RegionQuery query;
  query.region = rect(0, 0, kPage, kPage);
  query.visibility = kVisibilityRenderer;
  std::vector<ElementId> ids;
  page.graph->ElementsInRegion(query, &ids);
  for (auto _ : state) {
    ids.clear();
    page.graph->ElementsInRegion(query, &ids);
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["listed"] = static_cast<double>(ids.size());
}

BENCHMARK(BM_TripleBufferedPanFrame)->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_ExportPage2048)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TripleBufferedBackStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(
    benchmark::kMicrosecond);
BENCHMARK(BM_ViewListing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
