#include "engine/camera_controller/camera_controller.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/fake_platform.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

void ExpectRect(const rect& r, float left, float bottom, float right, float top,
                float tolerance = 1e-3f) {
  EXPECT_NEAR(r.Left(), left, tolerance) << r.ToString();
  EXPECT_NEAR(r.Bottom(), bottom, tolerance) << r.ToString();
  EXPECT_NEAR(r.Right(), right, tolerance) << r.ToString();
  EXPECT_NEAR(r.Top(), top, tolerance) << r.ToString();
}

// The engine's services around one controller: a 1000 x 1000 pixel screen and, unless a
// test changes it, a 1000 x 1000 page centred on the world origin.
class CameraControllerTest : public ::testing::Test {
 protected:
  CameraControllerTest()
      : platform_(std::make_shared<testing::FakePlatform>()),
        listener_(std::make_shared<testing::RecordingEngineListener>()),
        frame_state_(std::make_shared<FrameState>(platform_, listener_)),
        flags_(std::make_shared<settings::Flags>(listener_)),
        dispatch_(std::make_shared<input::InputDispatch>(flags_)),
        animations_(std::make_shared<AnimationController>(frame_state_)),
        camera_(std::make_shared<Camera>()),
        page_(std::make_shared<testing::FakePageBounds>()) {
    page_->SetPageBounds(rect(-500, -500, 500, 500));
    controller_ = std::make_shared<DefaultCameraController>(camera_, page_, frame_state_,
                                                            dispatch_, animations_);
  }

  // One frame's animation step at `time`, as the update loop runs it.
  void Frame(double time) {
    frame_state_->FrameStart(time);
    animations_->UpdateAnimations();
  }

  void Dispatch(uint32_t id, uint32_t flags, glm::vec2 screen, double time) {
    InputData data;
    data.type = input::InputType::Touch;
    data.id = id;
    data.flags = flags;
    data.screen_pos = screen;
    data.world_pos =
        camera_->ConvertPoint(screen, CoordType::kScreenPosition, CoordType::kWorldPosition);
    data.time = time;
    dispatch_->Dispatch(*camera_, data);
  }

  // A touch by one finger that goes down and up again at once.
  void Tap(double time) {
    Dispatch(1, kDown, {500, 500}, time);
    Dispatch(1, kUp, {500, 500}, time);
  }

  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::shared_ptr<AnimationController> animations_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<testing::FakePageBounds> page_;
  std::shared_ptr<DefaultCameraController> controller_;
};

TEST_F(CameraControllerTest, ConstrainViewRules) {
  struct Case {
    const char* name;
    rect view;
    rect expected;
  } cases[] = {
      // Zoom-out bounds 1100 x 1100; the limit is 1.01 times that, 1111.
      {"1110 passes", rect::CreateAtPoint({0, 0}, 1110, 1110),
       rect::CreateAtPoint({0, 0}, 1110, 1110)},
      {"1120 gives the zoom-out bounds", rect::CreateAtPoint({0, 0}, 1120, 1120),
       rect(-550, -550, 550, 550)},
      {"far too far", rect::CreateAtPoint({3000, -200}, 9000, 9000), rect(-550, -550, 550, 550)},
      {"wider only passes", rect(-600, -500, 600, 500), rect(-600, -500, 600, 500)},
      {"whole page off centre", rect(-505, -505, 600, 600), rect(-505, -505, 600, 600)},
      {"too close is widened to a tenth of the page", rect::CreateAtPoint({10, -20}, 50, 50),
       rect::CreateAtPoint({10, -20}, 100, 100)},
      {"too close at the edge is widened and kept on the page",
       rect::CreateAtPoint({-490, 0}, 50, 50), rect::CreateAtPoint({-460, 0}, 100, 100)},
      // Zoom 2: the page's left edge may come 100 px (50 world units) into the screen.
      {"edge exactly at the padding", rect::CreateAtPoint({-300, 0}, 500, 500),
       rect::CreateAtPoint({-300, 0}, 500, 500)},
      {"edge 40 px beyond the padding", rect::CreateAtPoint({-320, 0}, 500, 500),
       rect::CreateAtPoint({-300, 0}, 500, 500)},
      {"top edge beyond the padding", rect::CreateAtPoint({0, 330}, 500, 500),
       rect::CreateAtPoint({0, 300}, 500, 500)},
      {"0.08 px is not corrected", rect::CreateAtPoint({-300.04f, 0}, 500, 500),
       rect::CreateAtPoint({-300.04f, 0}, 500, 500)},
      {"0.2 px is corrected", rect::CreateAtPoint({-300.1f, 0}, 500, 500),
       rect::CreateAtPoint({-300, 0}, 500, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rect before = camera_->WorldWindow();
    const rect result = controller_->ConstrainView(c.view);
    ExpectRect(result, c.expected.Left(), c.expected.Bottom(), c.expected.Right(),
               c.expected.Top(), 2e-3f);
    EXPECT_EQ(camera_->WorldWindow(), before);  // Only a copy of the camera is used.
  }
}

TEST_F(CameraControllerTest, SmallPageIsCentred) {
  // A strip 1000 x 200: on screen it is narrower than 80 % of the screen's height, so it
  // is centred vertically; horizontally it fills the screen and stays.
  page_->SetPageBounds(rect(-500, -100, 500, 100));
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({0, 450}, 1000, 1000)), -500, -500,
             500, 500);
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({0, -420}, 1000, 1000)), -500, -500,
             500, 500);
}

TEST_F(CameraControllerTest, CropRectangleIsThePageButNotForTheZoomInLimit) {
  // While cropping, the crop area is the page; the zoom-in limit stays a tenth of the
  // page bounds' width.
  page_->SetCropDisplayBounds(rect(0, 0, 200, 200));
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({100, 100}, 5000, 5000)), -10, -10,
             210, 210);
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({100, 100}, 60, 60)), 50, 50, 150,
             150);
}

TEST_F(CameraControllerTest, MarginsShiftTheZoomOutBounds) {
  controller_->SetMargins(100, 0, 0, 0);
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({0, 0}, 5000, 5000)), -611.111f,
             -550, 611.111f, 672.222f, 0.01f);

  // Left and right margins: usable aspect 800 / 1000, so the bounds first grow to
  // 1100 x 1375 and then by the margins to 1375 x 1375 about the page.
  controller_->SetMargins(0, 0, 100, 100);
  ExpectRect(controller_->ConstrainView(rect::CreateAtPoint({0, 0}, 5000, 5000)), -687.5f,
             -687.5f, 687.5f, 687.5f, 0.01f);

  // Margins beyond the clamp count as 0.4 of the screen per side.
  controller_->SetMargins(10000, 10000, 10000, 10000);
  const rect bounds = controller_->ConstrainView(rect::CreateAtPoint({0, 0}, 1e6f, 1e6f));
  ExpectRect(bounds, -2750, -2750, 2750, 2750, 0.01f);
}

TEST_F(CameraControllerTest, SettingsTakeEffectAtTheNextConstraint) {
  const rect before = camera_->WorldWindow();
  controller_->SetFractionPadding(0.2f);
  controller_->SetMargins(100, 0, 0, 0);
  EXPECT_EQ(camera_->WorldWindow(), before);
  controller_->SetMargins(0, 0, 0, 0);
  // 1120 passes below 1.01 x 1200.
  const rect view = rect::CreateAtPoint({0, 0}, 1120, 1120);
  EXPECT_EQ(controller_->ConstrainView(view), view);
}

TEST_F(CameraControllerTest, SetViewConstrainsAtOnceOnlyWithBounds) {
  controller_->SetView(rect::CreateAtPoint({0, 0}, 4000, 4000));
  ExpectRect(camera_->WorldWindow(), -550, -550, 550, 550);

  page_->SetPageBounds(rect());
  const rect before = camera_->WorldWindow();
  controller_->SetView(rect::CreateAtPoint({0, 0}, 50, 50));
  EXPECT_EQ(camera_->WorldWindow(), before);
}

TEST_F(CameraControllerTest, SetViewStopsTheAnimation) {
  controller_->AnimateView(rect(-100, -100, 100, 100), 0.5);
  ASSERT_NE(controller_->animation(), nullptr);
  controller_->SetView(rect(-200, -200, 200, 200));
  EXPECT_EQ(controller_->animation(), nullptr);
  Frame(10);
  Frame(11);
  ExpectRect(camera_->WorldWindow(), -200, -200, 200, 200);
}

TEST_F(CameraControllerTest, AnimateViewRunsToTheConstrainedWindow) {
  controller_->AnimateView(rect::CreateAtPoint({0, 0}, 50, 50), 0.5);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 60u);
  Frame(10);  // Starts from the current window.
  ExpectRect(camera_->WorldWindow(), -500, -500, 500, 500);
  Frame(10.25);  // Smoothstep of one half is one half.
  ExpectRect(camera_->WorldWindow(), -275, -275, 275, 275);
  Frame(10.5);
  ExpectRect(camera_->WorldWindow(), -50, -50, 50, 50);
  EXPECT_TRUE(controller_->animation()->IsDone());
  Frame(10.6);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

TEST_F(CameraControllerTest, AnimateViewWithoutBoundsDoesNothing) {
  page_->SetPageBounds(rect());
  const rect before = camera_->WorldWindow();
  controller_->AnimateView(rect(-100, -100, 100, 100), 0.5);
  EXPECT_EQ(controller_->animation(), nullptr);
  EXPECT_EQ(animations_->RunningCount(), 0u);
  Frame(10);
  Frame(11);
  EXPECT_EQ(camera_->WorldWindow(), before);
}

TEST_F(CameraControllerTest, DegeneratePageNeverReachesTheCamera) {
  // A crop area with a width but no height is the page rectangle (its width is not 0),
  // and the page still has bounds: its zoom-out bounds have no height and cannot be shown.
  page_->SetCropDisplayBounds(rect(0, 0, 100, 0));
  ASSERT_TRUE(page_->HasBounds());
  const rect far_out = rect::CreateAtPoint({0, 0}, 5000, 5000);
  ASSERT_EQ(controller_->ConstrainView(far_out).Height(), 0);
  const rect before = camera_->WorldWindow();
  testing::LogCapture log;
  controller_->SetView(far_out);
  EXPECT_EQ(camera_->WorldWindow(), before);
  controller_->AnimateView(far_out, 0.5);
  EXPECT_EQ(controller_->animation(), nullptr);
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("not showing the invalid world window (cx:50.00, cy:0.00), (w:110.00, "
                          "h:0.00)",
                          "not animating to the invalid world window (cx:50.00, cy:0.00), "
                          "(w:110.00, h:0.00)"));
  Tap(10);  // The current window is constrained to the same empty bounds.
  EXPECT_EQ(controller_->animation(), nullptr);
  Frame(10);
  Frame(11);
  EXPECT_EQ(camera_->WorldWindow(), before);
}

TEST_F(CameraControllerTest, NoSnapBackWithinOnePercent) {
  // 0.5 % narrower than the zoom-in limit around the same centre.
  camera_->SetWorldWindow(rect::CreateAtPoint({0, 0}, 99.5f, 99.5f));
  const rect before = camera_->WorldWindow();
  Tap(10);
  EXPECT_EQ(controller_->animation(), nullptr);
  Frame(10);
  EXPECT_EQ(camera_->WorldWindow(), before);
}

TEST_F(CameraControllerTest, LiftingTheLastFingerSnapsBackIn02Seconds) {
  // Zoom 5; the page's left edge 120 px into the screen: 20 px (4 world units, 2 % of the
  // view's width) beyond the padding.
  const rect start = rect::CreateAtPoint({-524 + 100, 0}, 200, 200);
  camera_->SetWorldWindow(start);
  Dispatch(1, kDown, {500, 500}, 9.9);
  Dispatch(2, kDown, {600, 500}, 9.95);
  EXPECT_EQ(controller_->animation(), nullptr);
  Dispatch(2, kUp, {600, 500}, 10.0);
  EXPECT_EQ(controller_->animation(), nullptr);  // One finger is still down.
  Dispatch(1, kUp, {500, 500}, 10.0);
  ASSERT_NE(controller_->animation(), nullptr);
  EXPECT_DOUBLE_EQ(controller_->animation()->duration(), 0.2);
  ExpectRect(controller_->animation()->end_value(), start.Left() + 4, start.Bottom(),
             start.Right() + 4, start.Top());

  // Smoothstep easing: 0.15625 of the way at a quarter of the time, half at half.
  const struct {
    double time;
    float done;
  } steps[] = {{20.0, 0}, {20.05, 0.15625f}, {20.1, 0.5f}, {20.2, 1}, {20.5, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.time);
    Frame(step.time);
    ExpectRect(camera_->WorldWindow(), start.Left() + 4 * step.done, start.Bottom(),
               start.Right() + 4 * step.done, start.Top(), 1e-3f);
  }
  EXPECT_TRUE(controller_->animation()->IsDone());
  EXPECT_EQ(animations_->RunningCount(), 0u);
}

TEST_F(CameraControllerTest, PointerDownStopsTheSnapBack) {
  const rect start = rect::CreateAtPoint({-424, 0}, 200, 200);
  camera_->SetWorldWindow(start);
  Tap(10);
  ASSERT_NE(controller_->animation(), nullptr);
  Frame(20.0);
  Frame(20.1);
  const rect halfway = camera_->WorldWindow();
  ExpectRect(halfway, start.Left() + 2, start.Bottom(), start.Right() + 2, start.Top());

  // A hover sample while the animation runs changes nothing.
  Dispatch(3, 0, {100, 100}, 20.12);
  ASSERT_NE(controller_->animation(), nullptr);

  Dispatch(1, kDown, {500, 500}, 20.15);
  EXPECT_EQ(controller_->animation(), nullptr);
  EXPECT_EQ(animations_->RunningCount(), 0u);
  Frame(20.2);
  Frame(20.3);
  EXPECT_EQ(camera_->WorldWindow(), halfway);

  // Moves while the finger is down do not restart it; lifting it does.
  Dispatch(1, kMove, {510, 500}, 20.35);
  EXPECT_EQ(controller_->animation(), nullptr);
  Dispatch(1, kUp, {510, 500}, 20.4);
  ASSERT_NE(controller_->animation(), nullptr);
  ExpectRect(controller_->animation()->end_value(), start.Left() + 4, start.Bottom(),
             start.Right() + 4, start.Top());
}

TEST_F(CameraControllerTest, SampleWithoutBoundsStopsTheAnimation) {
  controller_->AnimateView(rect(-100, -100, 100, 100), 0.5);
  page_->SetPageBounds(rect());
  Dispatch(3, 0, {100, 100}, 10);
  EXPECT_EQ(controller_->animation(), nullptr);
}

TEST_F(CameraControllerTest, WatchesFirstAndNeverCaptures) {
  EXPECT_EQ(controller_->Priority(), 5);
  EXPECT_FALSE(controller_->RefuseAllNewInput());
  InputData data;
  data.flags = kDown;
  data.pointers_down = 1;
  EXPECT_EQ(controller_->OnInput(data, *camera_), input::CaptureResult::kNone);
  data.flags = kUp;
  data.pointers_down = 0;
  EXPECT_EQ(controller_->OnInput(data, *camera_), input::CaptureResult::kNone);
  Dispatch(1, kDown, {500, 500}, 1);
  EXPECT_EQ(dispatch_->CapturerOf(1), nullptr);
}

TEST_F(CameraControllerTest, DestructionLeavesDispatchAndAnimations) {
  controller_->AnimateView(rect(-100, -100, 100, 100), 0.5);
  ASSERT_EQ(animations_->RunningCount(), 1u);
  controller_.reset();
  EXPECT_EQ(animations_->RunningCount(), 0u);
  Tap(10);  // Nobody left to call.
  Frame(10);
  ExpectRect(camera_->WorldWindow(), -500, -500, 500, 500);
}

TEST(CameraControllerRegistryTest, RegistryCreatesItFromItsDependencies) {
  auto listener = std::make_shared<testing::RecordingEngineListener>();
  auto frame_state =
      std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(), listener);
  auto flags = std::make_shared<settings::Flags>(listener);
  auto list = std::make_unique<service::DefinitionList>();
  list->Provide<Camera>(std::make_shared<Camera>());
  list->Provide<PageBounds>(std::make_shared<testing::FakePageBounds>());
  list->Provide<FrameState>(frame_state);
  list->Provide<input::InputDispatch>(std::make_shared<input::InputDispatch>(flags));
  list->Provide<AnimationController>(std::make_shared<AnimationController>(frame_state));
  list->Define<CameraController, DefaultCameraController, Camera, PageBounds, FrameState,
               input::InputDispatch, AnimationController>();
  service::Registry registry(std::move(list));
  std::shared_ptr<CameraController> controller = registry.Get<CameraController>();
  ASSERT_NE(controller, nullptr);
  controller->SetView(rect(-10, -10, 10, 10));  // No bounds: nothing happens.
  EXPECT_EQ(registry.Get<Camera>()->WorldWindow(), rect(-500, -500, 500, 500));
}

}  // namespace
}  // namespace corvane
