// One frame of the whole engine as the host drives it: the root controller over the
// default service definitions on the machine's GL (Mesa llvmpipe through EGL), for an
// empty page and for a page of 10,000 strokes. Each scene is measured twice: the whole
// frame (RootController::Draw and a GL finish), and the frame without its drawing
// (frame start, the update loop at 60 fps, frame end), which is the engine's time outside
// rendering.

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/camera/camera.h"
#include "engine/public/default_definitions.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/root_controller.h"
#include "engine/scene/update_loop.h"
#include "engine/service/registry.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_context.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

constexpr int kSize = 256;

// The host's screen binding: framebuffer 0 of the benchmark's context.
class ScreenPlatform : public testing::FakePlatform {
 public:
  void BindScreen() override {
    if (gm != nullptr) gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  orel::gfx::GraphicsManager* gm = nullptr;
};

// A 32-vertex ribbon at a pseudo-random place of the page.
Mesh Ribbon(uint32_t* seed) {
  auto next = [seed]() {
    *seed = *seed * 1664525u + 1013904223u;
    return static_cast<float>(*seed >> 8) / static_cast<float>(1 << 24);
  };
  Mesh mesh;
  const float x0 = next() * (kSize - 40) - kSize / 2, y0 = next() * (kSize - 20) - kSize / 2;
  for (int i = 0; i < 16; ++i) {
    for (float side : {-1.0f, 1.0f}) {
      vertex v(x0 + i * 2.0f, y0 + side + i * 0.5f);
      v.color = glm::vec4(0.2f, 0.3f, 0.8f, 1.0f);
      mesh.verts.push_back(v);
    }
  }
  for (uint16_t i = 0; i + 2u < mesh.verts.size(); ++i) {
    mesh.idx.insert(mesh.idx.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
  }
  return mesh;
}

struct Engine {
  testing::ScopedGlContext context{kSize, kSize};
  std::shared_ptr<ScreenPlatform> platform = std::make_shared<ScreenPlatform>();
  std::unique_ptr<RootController> root;
  double time = 100.0;

  explicit Engine(int strokes) {
    root = std::make_unique<RootController>(platform, MakeDefaultServiceDefinitions());
    platform->gm = root->registry()->Get<GLResourceManager>()->graphics_manager.Get();
    root->Reshape(kSize, kSize);
    std::shared_ptr<SceneGraph> graph = root->registry()->Get<SceneGraph>();
    uint32_t seed = 12345;
    for (int s = 0; s < strokes; ++s) {
      const std::string uuid = "stroke-" + std::to_string(s);
      ElementId id;
      graph->GetNextPolyId(uuid, &id);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(Ribbon(&seed), SolidColored, 1.0f);
      graph->AddStroke(std::move(line), testing::MakeSerialized(uuid, id), ElementId());
    }
    // Let the worker's hit-test indices land and the scene renderer catch up.
    for (int n = 0; n < 200; ++n) Frame();
  }

  void Frame() {
    platform->SetTargetFPS(60);
    root->Draw(time += 1.0 / 60);
    platform->gm->Finish();
  }
  // The frame without the root renderer's drawing.
  void FrameOutsideRendering() {
    std::shared_ptr<FrameState> frame_state = root->registry()->Get<FrameState>();
    frame_state->FrameStart(time += 1.0 / 60);
    root->registry()->Get<UpdateLoop>()->Update(60.0f, time);
    frame_state->FrameEnd(*root->registry()->Get<Camera>());
    platform->gm->Finish();
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Engine engine(static_cast<int>(state.range(0)));
  for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameOutsideRendering(benchmark::State& state) {
  Engine engine(static_cast<int>(state.range(0)));
  for (auto _ : state) engine.FrameOutsideRendering();
}
BENCHMARK(BM_EngineFrameOutsideRendering)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
