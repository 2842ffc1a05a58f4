#ifndef CORVANE_TEST_SUPPORT_CROP_TESTING_H_
#define CORVANE_TEST_SUPPORT_CROP_TESTING_H_

#include <memory>
#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_data.h"
#include "engine/realtime/crop_controller.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/page/page_properties_notifier.h"
#include "engine/util/animation/animation_controller.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/recording_page_properties_listener.h"

namespace corvane {
namespace testing {

// A camera controller that keeps every view it is asked to show or animate to.
class RecordingCameraController : public CameraController {
 public:
  struct View {
    rect window;
    double seconds;  // -1 for SetView.
  };
  void SetMargins(float, float, float, float) override {}
  void SetFractionPadding(float) override {}
  void StopAnimation() override {}
  void SetView(const rect& world_window) override { views.push_back(View{world_window, -1}); }
  void AnimateView(const rect& world_window, double seconds) override {
    views.push_back(View{world_window, seconds});
  }
  std::vector<View> views;
};

// The services of a crop controller over the given GL resources: a camera whose world
// units are the pixels of a `size` x `size` screen at 160 pixels per inch, real page
// bounds reporting to a recording listener, a frame state and an animation controller.
struct CropServices {
  explicit CropServices(std::shared_ptr<GLResourceManager> resources, int size = 1000)
      : gl_resources(std::move(resources)) {
    camera->SetScreenDim(glm::vec2(size, size));
    camera->SetWorldWindow(rect(0, 0, static_cast<float>(size), static_cast<float>(size)));
    controller = std::make_shared<tools::CropController>(
        camera_controller, camera, page_bounds, gl_resources, engine_listener, frame_state,
        animations);
  }

  // Runs the animations of one frame at `time`.
  void Frame(double time) {
    frame_state->FrameStart(time);
    animations->UpdateAnimations();
  }

  // A sample of pointer `id` at world position `pos` through the camera.
  InputData Sample(uint32_t flags, glm::vec2 pos,
                   input::InputType type = input::InputType::Touch, uint32_t id = 1,
                   bool primary = true, int32_t pointers_down = -1) const {
    InputData data;
    data.type = type;
    data.id = id;
    data.flags = flags;
    data.Set(input::Primary, primary);
    data.world_pos = data.last_world_pos = pos;
    data.screen_pos = data.last_screen_pos =
        camera->ConvertPoint(pos, CoordType::kWorldPosition, CoordType::kScreenPosition);
    data.pointers_down =
        pointers_down >= 0 ? pointers_down : (data.Get(input::InContact) ? 1 : 0);
    return data;
  }

  std::shared_ptr<GLResourceManager> gl_resources;
  std::shared_ptr<Camera> camera = std::make_shared<Camera>();
  std::shared_ptr<RecordingCameraController> camera_controller =
      std::make_shared<RecordingCameraController>();
  std::shared_ptr<RecordingPagePropertiesListener> page_listener =
      std::make_shared<RecordingPagePropertiesListener>();
  std::shared_ptr<PageBounds> page_bounds =
      std::make_shared<PageBounds>(std::make_shared<PagePropertiesNotifier>(page_listener));
  std::shared_ptr<RecordingEngineListener> engine_listener =
      std::make_shared<RecordingEngineListener>();
  std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
  std::shared_ptr<FrameState> frame_state =
      std::make_shared<FrameState>(platform, engine_listener);
  std::shared_ptr<AnimationController> animations =
      std::make_shared<AnimationController>(frame_state);
  std::shared_ptr<tools::CropController> controller;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_CROP_TESTING_H_
