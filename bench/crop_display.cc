// One frame of crop mode on the machine's GL (Mesa llvmpipe through EGL), 512 x 512: the
// dimming, frame and handle shapes rebuilt and drawn; and the same while a corner handle
// is dragged, with the thirds grid shown.

#include <memory>

#include "benchmark/benchmark.h"
#include "engine/realtime/crop_controller.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/page/page_bounds.h"
#include "test_support/crop_testing.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

constexpr int kSize = 512;

void ClearScreen(orel::gfx::GraphicsManager* gm) {
  gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gm->Viewport(0, 0, kSize, kSize);
  gm->Enable(GL_BLEND);
  gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gm->Clear(GL_COLOR_BUFFER_BIT);
}

void BM_CropFrame(benchmark::State& state) {
  const bool dragging = state.range(0) != 0;
  testing::ScopedGlContext context(kSize, kSize);
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  orel::gfx::GraphicsManager* gm = gl->graphics_manager.Get();
  testing::CropServices crop(gl, kSize);
  crop.page_bounds->SetBounds(rect(64, 64, 448, 448), SourceDetails::FromHost(0));
  crop.controller->SetEnabled(true);
  double time = 0;
  glm::vec2 corner(64, 64);
  if (dragging) {
    crop.controller->OnInput(crop.Sample(input::InContact | input::TDown, corner),
                             *crop.camera);
  }
  for (auto _ : state) {
    time += 1.0 / 60;
    crop.Frame(time);
    if (dragging) {
      const float step = (static_cast<int>(time * 60) / 50) % 2 ? -1.0f : 1.0f;
      corner += glm::vec2(step, step);
      crop.controller->OnInput(crop.Sample(input::InContact, corner), *crop.camera);
    }
    ClearScreen(gm);
    crop.controller->Draw(*crop.camera, time);
    gm->Finish();
  }
}

BENCHMARK(BM_CropFrame)->Arg(0)->Arg(1)->ArgName("dragging")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
