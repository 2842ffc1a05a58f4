// Cost of the view navigation per pointer sample: the camera controller's constraint
// (run for every hover sample), its whole hover path, and a two-finger pan step.
#include <memory>

#include "benchmark/benchmark.h"
#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/camera_controller/multi_touch_tracker.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

struct Services {
  Services()
      : listener(std::make_shared<testing::RecordingEngineListener>()),
        frame_state(std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(),
                                                 listener)),
        flags(std::make_shared<settings::Flags>(listener)),
        dispatch(std::make_shared<input::InputDispatch>(flags)),
        animations(std::make_shared<AnimationController>(frame_state)),
        camera(std::make_shared<Camera>()),
        page(std::make_shared<testing::FakePageBounds>()) {
    page->SetPageBounds(rect(-500, -500, 500, 500));
    controller = std::make_shared<DefaultCameraController>(camera, page, frame_state, dispatch,
                                                           animations);
  }
  std::shared_ptr<testing::RecordingEngineListener> listener;
  std::shared_ptr<FrameState> frame_state;
  std::shared_ptr<settings::Flags> flags;
  std::shared_ptr<input::InputDispatch> dispatch;
  std::shared_ptr<AnimationController> animations;
  std::shared_ptr<Camera> camera;
  std::shared_ptr<testing::FakePageBounds> page;
  std::shared_ptr<DefaultCameraController> controller;
};

// Arg 0: the whole page in view (early return); 1: zoomed in near an edge (full path);
// 2: the same with margins.
void BM_ConstrainView(benchmark::State& state) {
  Services s;
  rect view = rect::CreateAtPoint({0, 0}, 1050, 1050);
  if (state.range(0) >= 1) view = rect::CreateAtPoint({-320, 40}, 500, 500);
  if (state.range(0) == 2) s.controller->SetMargins(100, 20, 30, 40);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.controller->ConstrainView(view));
  }
}
BENCHMARK(BM_ConstrainView)->Arg(0)->Arg(1)->Arg(2);

// A hover sample through the dispatch: the controller's snap-back test with the view in
// place (no animation starts).
void BM_HoverSample(benchmark::State& state) {
  Services s;
  s.camera->SetWorldWindow(rect::CreateAtPoint({-300, 0}, 500, 500));
  InputData data;
  data.type = input::InputType::Mouse;
  data.id = 1;
  data.screen_pos = glm::vec2(100, 100);
  double time = 1;
  for (auto _ : state) {
    data.time = (time += 0.01);
    s.dispatch->Dispatch(*s.camera, data);
  }
}
BENCHMARK(BM_HoverSample);

// One move sample of a two-finger pinch through the pan handler, which scales and
// moves the camera.
void BM_PinchStep(benchmark::State& state) {
  Services s;
  s.page->SetPageBounds(rect());
  DefaultPanHandler pan(s.dispatch, s.camera, s.flags, s.controller);
  InputData a;
  a.type = input::InputType::Touch;
  a.id = 1;
  a.flags = input::InContact | input::TDown;
  a.screen_pos = glm::vec2(400, 500);
  a.time = 1;
  InputData b = a;
  b.id = 2;
  b.screen_pos = glm::vec2(600, 500);
  s.dispatch->Dispatch(*s.camera, a);
  s.dispatch->Dispatch(*s.camera, b);
  b.flags = input::InContact;
  float step = 1;
  for (auto _ : state) {
    step = -step;
    b.screen_pos.x += step;
    b.time += 0.01;
    s.dispatch->Dispatch(*s.camera, b);
  }
}
BENCHMARK(BM_PinchStep);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
