/*
 * Drives the pan handler together with a real input dispatch, camera controller and animation
 * controller, and checks the camera's world window, who captured each pointer and what the tool
 * below received. Gesture tests send samples through the dispatch, so that priority, capture and
 * refusal take part; wheel tests call the handler directly to see its answer. The fixture's view
 * starts as (-500, -500, 500, 500) at zoom 1, where one pixel is one world unit. Tests that need
 * the bare zoom remove the page bounds, because otherwise the camera controller corrects the view
 * within the same wheel call.
 */
#include "engine/camera_controller/pan_handler.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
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

using input::CaptureResult;
using ::testing::ElementsAre;

// InContact makes the tracker add or update a pointer, and its absence in kUp makes the tracker
// remove it. TDown matters to the pan handler, which saves the view and picks the mode on the
// first one of a sequence.
constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

// A drawing tool at priority 0 that takes every pointer it is offered.
class RecordingTool : public input::InputHandler {
 public:
  RecordingTool() : input::InputHandler(0) {}
  CaptureResult OnInput(const InputData& data, const Camera&) override {
    samples.push_back(data);
    return CaptureResult::kCapture;
  }
  // Everything the pan handler left to the tool, cancels included; an empty list after a drag
  // means that the tool was never offered the pointer.
  std::vector<InputData> samples;
};

// Compares edge by edge with a tolerance in world units, since scaling and recentring round in
// single precision. Tests that expect an untouched view compare rects with EXPECT_EQ instead.
void ExpectRect(const rect& r, const rect& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(r.Left(), expected.Left(), tolerance) << r.ToString();
  EXPECT_NEAR(r.Bottom(), expected.Bottom(), tolerance) << r.ToString();
  EXPECT_NEAR(r.Right(), expected.Right(), tolerance) << r.ToString();
  EXPECT_NEAR(r.Top(), expected.Top(), tolerance) << r.ToString();
}

// The navigation services on a 1000 x 1000 pixel screen, with a page of 1000 x 1000 world
// units centred on the origin unless a test removes it, and a tool below them.
class PanHandlerTest : public ::testing::Test {
 protected:
  PanHandlerTest()
      : platform_(std::make_shared<testing::FakePlatform>()),
        listener_(std::make_shared<testing::RecordingEngineListener>()),
        frame_state_(std::make_shared<FrameState>(platform_, listener_)),
        flags_(std::make_shared<settings::Flags>(listener_)),
        dispatch_(std::make_shared<input::InputDispatch>(flags_)),
        animations_(std::make_shared<AnimationController>(frame_state_)),
        camera_(std::make_shared<Camera>()),
        page_(std::make_shared<testing::FakePageBounds>()) {
    page_->SetPageBounds(rect(-500, -500, 500, 500));
    // The controller has to exist before pan_, whose constructor takes a share of it. Both get the
    // same camera_, so a view set by either is the one the tests read.
    camera_controller_ = std::make_shared<DefaultCameraController>(
        camera_, page_, frame_state_, dispatch_, animations_);
    pan_ = std::make_shared<DefaultPanHandler>(dispatch_, camera_, flags_, camera_controller_);
    tool_.RegisterInputHandler(dispatch_);
  }

  InputData Sample(uint32_t id, uint32_t flags, glm::vec2 screen, double time,
                   input::InputType type = input::InputType::Touch) const {
    InputData data;
    data.type = type;
    data.id = id;
    data.flags = flags;
    data.screen_pos = screen;
    // Taken from the camera as it is now, and the wheel zooms about this point. Build a sample
    // after the last camera change, or the zoom would be centred on a stale place.
    data.world_pos =
        camera_->ConvertPoint(screen, CoordType::kScreenPosition, CoordType::kWorldPosition);
    data.time = time;
    data.pressure = -1;
    return data;
  }

  void Dispatch(uint32_t id, uint32_t flags, glm::vec2 screen, double time,
                input::InputType type = input::InputType::Touch) {
    InputData data = Sample(id, flags, screen, time, type);
    dispatch_->Dispatch(*camera_, data);
  }

  // A wheel sample straight to the handler, at the screen point `at`.
  CaptureResult Wheel(uint32_t direction, double delta, glm::vec2 at = {500, 500}) {
    InputData data = Sample(0x10003, direction, at, 1.0, input::InputType::Mouse);
    data.wheel_delta = delta;
    return pan_->OnInput(data, *camera_);
  }

  // The frame is started first so that the animations advance to `time` and not to that of the
  // frame before.
  void Frame(double time) {
    frame_state_->FrameStart(time);
    animations_->UpdateAnimations();
  }

  std::vector<InputData> ToolCancels() const {
    std::vector<InputData> cancels;
    for (const InputData& d : tool_.samples) {
      if (d.Get(input::Cancel)) cancels.push_back(d);
    }
    return cancels;
  }

  // World units per screen pixel, exactly as the camera stores it.
  float Scale() const { return camera_->World()[0][0]; }

  // Members are initialised in this order whatever the constructor's list says: platform_ and
  // listener_ must come before frame_state_, flags_ before dispatch_, and frame_state_ before
  // animations_.
  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::shared_ptr<AnimationController> animations_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<testing::FakePageBounds> page_;
  std::shared_ptr<DefaultCameraController> camera_controller_;
  std::shared_ptr<DefaultPanHandler> pan_;
  RecordingTool tool_;
};

TEST_F(PanHandlerTest, WheelZoomsAboutThePointer) {
  // Without page bounds the camera controller leaves the scaled view alone.
  page_->SetPageBounds(rect());
  // With a delta of 120 the step is 1 - 0.0005 * 120 = 0.94, so down gives 0.94 and up 1 / 0.94 =
  // 1.0638298. The sign of the delta makes no difference, and with both direction flags set down
  // wins.
  struct Case {
    uint32_t direction;
    double delta;
    float factor;
  } cases[] = {
      {input::WheelDown, 100, 0.95f},       {input::WheelUp, 100, 1.0526316f},
      {input::WheelDown, -100, 0.95f},      {input::WheelUp, -100, 1.0526316f},
      {input::WheelDown, 120, 0.94f},       {input::WheelUp, 120, 1.0638298f},
      {input::WheelDown, 0, 1.0f},          {input::WheelUp, 1000, 2.0f},
      {input::WheelDown | input::WheelUp, 100, 0.95f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.delta));
    *camera_ = Camera();
    const glm::vec2 pointer(700, 200);
    const glm::vec2 world =
        camera_->ConvertPoint(pointer, CoordType::kScreenPosition, CoordType::kWorldPosition);
    EXPECT_EQ(Wheel(c.direction, c.delta, pointer), CaptureResult::kNone);
    EXPECT_FLOAT_EQ(Scale(), c.factor);
    // `world` was under the pointer before the wheel turned; mapped back through the scaled camera
    // it has to land on the same pixel, which fails if the zoom is about the screen's centre.
    const glm::vec2 still =
        camera_->ConvertPoint(world, CoordType::kWorldPosition, CoordType::kScreenPosition);
    EXPECT_NEAR(still.x, pointer.x, 0.01f);
    EXPECT_NEAR(still.y, pointer.y, 0.01f);
  }
}

TEST_F(PanHandlerTest, WheelFactorsAreTheSinglePrecisionPins) {
  page_->SetPageBounds(rect());
  Wheel(input::WheelDown, 100);
  // Exact equality is meant here: on a fresh camera the scale is 1, so Scale() is the factor
  // itself after narrowing to float.
  EXPECT_EQ(Scale(), 0.95f);
  *camera_ = Camera();
  Wheel(input::WheelUp, 100);
  EXPECT_EQ(Scale(), 1.0526316f);
  *camera_ = Camera();
  Wheel(input::WheelDown, 120);
  EXPECT_EQ(Scale(), 0.94f);
  *camera_ = Camera();
  Wheel(input::WheelUp, 120);
  EXPECT_EQ(Scale(), 1.0638298f);
  // Up and then down by the same delta come back to the same zoom.
  Wheel(input::WheelDown, 120);
  // The camera was not renewed after the step up, so this is 1.0638298 * 0.94. The product of two
  // rounded factors need not be exactly 1, hence the looser comparison.
  EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

TEST_F(PanHandlerTest, WheelViewIsConstrainedAtOnce) {
  // Zooming out to 2000 x 2000 goes straight to the zoom-out bounds.
  Wheel(input::WheelDown, 1000);
  // The factor 0.5 alone would give (-1000, -1000, 1000, 1000); the controller cuts that to the
  // page plus 50 units on each side.
  ExpectRect(camera_->WorldWindow(), rect(-550, -550, 550, 550));
  // No animation means that the correction was made inside the wheel call and not spread over
  // later frames.
  EXPECT_EQ(camera_controller_->animation(), nullptr);

  // A delta of 0 only re-constrains.
  camera_->SetWorldWindow(rect(-3000, -3000, 3000, 3000));
  Wheel(input::WheelUp, 0);
  ExpectRect(camera_->WorldWindow(), rect(-550, -550, 550, 550));
}

TEST_F(PanHandlerTest, WheelResultTellsWhetherTheZoomWasOutsideItsWorkingRange) {
  // Without page bounds the very wide view set below stays as it is, so the zoom is still out of
  // range when the last line looks.
  page_->SetPageBounds(rect());
  EXPECT_EQ(Wheel(input::WheelDown, 100), CaptureResult::kNone);
  // Zoom 2e-4 is below ten times the minimum zoom; the answer is decided before the step.
  camera_->SetWorldWindow(rect::CreateAtPoint({0, 0}, 5e6f, 5e6f));
  // 1000 pixels over 5e6 units is a zoom of 2e-4. One step of 1.0526 raises it to about 2.1e-4,
  // which is still outside the working range.
  EXPECT_EQ(Wheel(input::WheelUp, 100), CaptureResult::kCapture);
  EXPECT_FALSE(camera_->IsZoomInWorkingRange());
}

TEST_F(PanHandlerTest, HugeWheelDeltasAreRefusedLikeAnyRefusedFactor) {
  // From 2000 on the factor is 0, infinite or negative: the camera is not scaled.
  page_->SetPageBounds(rect());
  // The zoom constant lies just above 0.0005, so 2000 gives a tiny negative step of about -4.7e-8.
  // 2500 gives -0.25, which means a factor of -0.25 down and -4 up. The sign of the delta is
  // dropped, so -2000 acts like 2000.
  for (double delta : {2000.0, -2000.0, 2500.0, 1e300}) {
    for (uint32_t direction : {input::WheelDown, input::WheelUp}) {
      SCOPED_TRACE(std::to_string(direction) + " " + std::to_string(delta));
      camera_->SetWorldWindow(rect(-3000, -3000, 3000, 3000));
      const rect before = camera_->WorldWindow();
      testing::LogCapture log;
      EXPECT_EQ(Wheel(direction, delta), CaptureResult::kNone);
      // A huge but finite delta passes the isfinite test in OnInput and is stopped in Zoom, which
      // logs nothing; only non-finite deltas produce the warning.
      EXPECT_TRUE(log.Messages(orel::base::kWarning).empty());
      EXPECT_EQ(camera_->WorldWindow(), before);
    }
  }
  // The view is still handed to the camera controller.
  page_->SetPageBounds(rect(-500, -500, 500, 500));
  // The camera still shows the 6000-unit view from the loop, so the change to 1100 units can only
  // come from the controller, not from scaling.
  Wheel(input::WheelUp, 2000);
  ExpectRect(camera_->WorldWindow(), rect(-550, -550, 550, 550));
}

TEST_F(PanHandlerTest, NonFiniteWheelDeltaIsDropped) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double delta : values) {
    for (uint32_t direction : {input::WheelDown, input::WheelUp}) {
      SCOPED_TRACE(delta);
      // Outside the page: a constraint would show at once.
      camera_->SetWorldWindow(rect(-3000, -3000, 3000, 3000));
      const rect before = camera_->WorldWindow();
      testing::LogCapture log;
      EXPECT_EQ(Wheel(direction, delta), CaptureResult::kNone);
      // The early return skips SetView as well as Scale. With the page in place, a call to the
      // controller would have shrunk this view to (-550, -550, 550, 550).
      EXPECT_EQ(camera_->WorldWindow(), before);
      ASSERT_EQ(log.Messages(orel::base::kWarning).size(), 1u);
      // 65539 is 0x10003, the pointer id that Wheel puts in its samples.
      EXPECT_THAT(log.Messages(orel::base::kWarning)[0],
                  ::testing::StartsWith("Dropping packet with non-finite wheel delta. data: id: "
                                        "65539"));
    }
  }
}

TEST_F(PanHandlerTest, SecondFingerWithinTheWindowTakesThePointersOverFromTheTool) {
  // One finger without one-finger mode leaves the tracker inactive, so the pan handler answers
  // kNone and the tool gets to capture the pointer.
  Dispatch(1, kDown, {400, 500}, 10.0);
  EXPECT_EQ(dispatch_->CapturerOf(1), &tool_);
  // 0.2 s after the first finger is inside the 0.3 s window, so this sample activates the gesture.
  // It captures finger 2 only; finger 1 stays with the tool until its own next sample.
  Dispatch(2, kDown, {600, 500}, 10.2);
  EXPECT_EQ(dispatch_->CapturerOf(2), pan_.get());
  EXPECT_TRUE(ToolCancels().empty());

  // The first finger's next sample goes to the pan handler; the tool gets a cancel.
  Dispatch(1, kMove, {350, 500}, 10.25);
  EXPECT_EQ(dispatch_->CapturerOf(1), pan_.get());
  ASSERT_EQ(ToolCancels().size(), 1u);
  EXPECT_EQ(ToolCancels()[0].id, 1u);
  EXPECT_TRUE(ToolCancels()[0].Get(input::TUp));

  // Spreading to 300 px zooms by 300 / 250 about the centroid, which follows the fingers.
  const size_t tool_samples = tool_.samples.size();
  // The scale is no longer 1: moving finger 1 from 400 to 350 widened the pair from 200 to 250 px
  // and already zoomed by 1.25.
  const float before = Scale();
  Dispatch(2, kMove, {650, 500}, 10.3);
  EXPECT_FLOAT_EQ(Scale(), before * 300.0f / 250.0f);
  EXPECT_EQ(tool_.samples.size(), tool_samples);

  // Lifting both: the view is inside the page, so nothing animates.
  Dispatch(1, kUp, {350, 500}, 10.4);
  Dispatch(2, kUp, {650, 500}, 10.4);
  EXPECT_EQ(tool_.samples.size(), tool_samples);
  EXPECT_EQ(camera_controller_->animation(), nullptr);
}

TEST_F(PanHandlerTest, PanLeavingThePageSnapsBackWhenBothFingersLift) {
  Dispatch(1, kDown, {400, 500}, 10.0);
  Dispatch(2, kDown, {600, 500}, 10.1);
  // Both fingers move 300 px to the right: the page follows them off its place.
  Dispatch(1, kMove, {700, 500}, 10.2);
  Dispatch(2, kMove, {900, 500}, 10.3);
  const rect moved = camera_->WorldWindow();
  EXPECT_LT(moved.Right(), 500 * 0.9f);  // The page's left edge is well inside the screen.
  const rect target = camera_controller_->ConstrainView(moved);
  // Makes sure that the view is clearly off its allowed place; otherwise there would be nothing to
  // animate and the checks below would prove nothing.
  ASSERT_GT(std::fabs(target.Center().x - moved.Center().x), 0.01f * moved.Width());
  Dispatch(1, kUp, {700, 500}, 10.4);
  // One finger is still down and the gesture goes on as a pan, so the snap back has to wait for
  // the last lift.
  EXPECT_EQ(camera_controller_->animation(), nullptr);
  Dispatch(2, kUp, {900, 500}, 10.4);
  ASSERT_NE(camera_controller_->animation(), nullptr);
  ExpectRect(camera_controller_->animation()->end_value(), target);
  // The first frame shows the animation's start value, the view as the fingers left it; 0.2 s
  // later it has reached the end value.
  Frame(20);
  ExpectRect(camera_->WorldWindow(), moved);
  Frame(20.2);
  ExpectRect(camera_->WorldWindow(), target);
}

TEST_F(PanHandlerTest, FingersTooFarApartInTimeLeaveTheToolAlone) {
  const rect before = camera_->WorldWindow();
  Dispatch(1, kDown, {400, 500}, 10.0);
  // 0.5 s is past the window, and later moves cannot activate the pair, so both pointers stay with
  // the tool however far they spread.
  Dispatch(2, kDown, {600, 500}, 10.5);
  Dispatch(1, kMove, {300, 500}, 10.6);
  Dispatch(2, kMove, {700, 500}, 10.6);
  EXPECT_EQ(dispatch_->CapturerOf(1), &tool_);
  EXPECT_EQ(dispatch_->CapturerOf(2), &tool_);
  EXPECT_TRUE(ToolCancels().empty());
  EXPECT_EQ(camera_->WorldWindow(), before);
}

TEST_F(PanHandlerTest, WhoPansWithOnePointer) {
  // A single pointer pans with one-finger pan on, with the right button, or as a touch once a
  // stylus was detected. The stylus flag applies to touch alone, so the pen in the third row still
  // reaches the tool.
  struct Case {
    const char* name;
    input::InputType type;
    uint32_t extra_flags;
    bool stylus_detected;
    bool one_finger_pan;
    bool pans;
  } cases[] = {
      {"left mouse", input::InputType::Mouse, input::Left, false, false, false},
      {"right mouse", input::InputType::Mouse, input::Right, false, false, true},
      {"pen", input::InputType::Pen, 0, true, false, false},
      {"touch before any pen", input::InputType::Touch, 0, false, false, false},
      {"touch after a pen", input::InputType::Touch, 0, true, false, true},
      {"left mouse with one-finger pan", input::InputType::Mouse, input::Left, false, true, true},
      {"pen with one-finger pan", input::InputType::Pen, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *camera_ = Camera();
    tool_.samples.clear();
    flags_->SetFlag(settings::Flag::kStylusDetected, c.stylus_detected);
    // Both settings have to be in place before the down, the only sample on which the handler
    // reads them.
    pan_->EnableOneFingerPan(c.one_finger_pan);
    Dispatch(7, kDown | c.extra_flags, {500, 500}, 1.0, c.type);
    Dispatch(7, kMove | c.extra_flags, {530, 540}, 1.1, c.type);
    Dispatch(7, kUp | c.extra_flags, {530, 540}, 1.2, c.type);
    if (c.pans) {
      // The world point under the pointer stayed under it.
      ExpectRect(camera_->WorldWindow(), rect(-530, -540, 470, 460));
      // The pan handler captures on the down itself, so the tool sees no sample at all and needs
      // no cancel.
      EXPECT_EQ(tool_.samples.size(), 0u);
    } else {
      ExpectRect(camera_->WorldWindow(), rect(-500, -500, 500, 500));
      // The down, the move and the up.
      EXPECT_EQ(tool_.samples.size(), 3u);
    }
  }
}

TEST_F(PanHandlerTest, OneFingerPanTakesEffectAtTheNextFirstDown) {
  {
    testing::LogCapture log;
    pan_->EnableOneFingerPan(true);
    // The record's category is off in the shipped configuration.
    EXPECT_TRUE(log.Messages().empty());
  }
  EXPECT_TRUE(pan_->one_finger_pan());
  Dispatch(1, kDown, {500, 500}, 1.0);
  pan_->EnableOneFingerPan(false);  // The running sequence keeps its mode.
  Dispatch(1, kMove, {520, 500}, 1.1);
  ExpectRect(camera_->WorldWindow(), rect(-520, -500, 480, 500));
  Dispatch(1, kUp, {520, 500}, 1.2);
  Dispatch(1, kDown, {500, 500}, 2.0);
  Dispatch(1, kMove, {540, 500}, 2.1);
  // The second down picked up the disabled setting, so its 40 px move does nothing and the window
  // stays where the first drag of 20 px left it.
  ExpectRect(camera_->WorldWindow(), rect(-520, -500, 480, 500));
}

TEST_F(PanHandlerTest, CancelPutsTheViewBackAndRefusesTheSequence) {
  Dispatch(1, kDown, {400, 500}, 10.0);
  Dispatch(2, kDown, {600, 500}, 10.1);
  Dispatch(2, kMove, {800, 600}, 10.2);
  ASSERT_NE(camera_->WorldWindow(), rect(-500, -500, 500, 500));

  // Given straight to the handler so that its answer can be checked. The view to return to is the
  // one saved when finger 1 came down; finger 2's down did not replace it.
  InputData cancel = Sample(2, kUp | input::Cancel, {800, 600}, 10.3);
  cancel.pointers_down = 1;
  EXPECT_EQ(pan_->OnInput(cancel, *camera_), CaptureResult::kRefuse);
  ExpectRect(camera_->WorldWindow(), rect(-500, -500, 500, 500));
  EXPECT_FALSE(pan_->tracker().active());
  // Finger 1 was never lifted, yet it is forgotten too: a cancel ends the whole sequence, not just
  // the pointer it names.
  EXPECT_EQ(pan_->tracker().PointerCount(), 0u);
}

TEST_F(PanHandlerTest, CancelBeforeAnyFirstDownLeavesTheCamera) {
  camera_->SetWorldWindow(rect(-100, -100, 100, 100));
  InputData cancel = Sample(1, kUp | input::Cancel, {500, 500}, 1.0);
  // The saved view is still empty here, and its zero width is what keeps the handler from setting
  // it on the camera.
  EXPECT_EQ(pan_->OnInput(cancel, *camera_), CaptureResult::kRefuse);
  ExpectRect(camera_->WorldWindow(), rect(-100, -100, 100, 100));
}

TEST_F(PanHandlerTest, SwitchedOffItRefusesAndKeepsTheView) {
  Dispatch(1, kDown, {400, 500}, 10.0);
  Dispatch(2, kDown, {600, 500}, 10.1);
  Dispatch(2, kMove, {700, 500}, 10.2);
  const rect moved = camera_->WorldWindow();
  flags_->SetFlag(settings::Flag::kPanZoomEnabled, false);
  Dispatch(2, kMove, {800, 500}, 10.3);
  EXPECT_TRUE(dispatch_->IsRefused(pan_.get()));
  EXPECT_EQ(pan_->tracker().PointerCount(), 0u);
  // Unlike a cancel, switching off keeps the pan and zoom made so far; only the tracker's pointers
  // are dropped.
  EXPECT_EQ(camera_->WorldWindow(), moved);
  // The wheel is refused too.
  page_->SetPageBounds(rect());
  // The flag is tested before the wheel branch, so neither the scaling nor the controller's
  // correction runs.
  EXPECT_EQ(Wheel(input::WheelDown, 100), CaptureResult::kRefuse);
  EXPECT_EQ(camera_->WorldWindow(), moved);
}

TEST(PanHandlerRegistryTest, RegistryCreatesItFromItsDependencies) {
  auto listener = std::make_shared<testing::RecordingEngineListener>();
  auto frame_state =
      std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(), listener);
  auto flags = std::make_shared<settings::Flags>(listener);
  auto list = std::make_unique<service::DefinitionList>();
  list->Provide<Camera>(std::make_shared<Camera>());
  list->Provide<PageBounds>(std::make_shared<testing::FakePageBounds>());
  list->Provide<FrameState>(frame_state);
  list->Provide<settings::Flags>(flags);
  list->Provide<input::InputDispatch>(std::make_shared<input::InputDispatch>(flags));
  list->Provide<AnimationController>(std::make_shared<AnimationController>(frame_state));
  list->Define<CameraController, DefaultCameraController, Camera, PageBounds, FrameState,
               input::InputDispatch, AnimationController>();
  // The interface comes first, then the class to build, then its dependencies in the order of the
  // constructor's parameters.
  list->Define<PanHandler, DefaultPanHandler, input::InputDispatch, Camera, settings::Flags,
               CameraController>();
  service::Registry registry(std::move(list));
  auto pan = registry.Get<PanHandler>();
  ASSERT_NE(pan, nullptr);
  pan->EnableOneFingerPan(true);
  InputData data;
  data.type = input::InputType::Mouse;
  data.id = 1;
  data.flags = kDown | input::Left;
  // The dispatch and camera fetched here must be the ones the pan handler was built with, or the
  // drag would not show in this camera. The time is the same in both samples, so the delay is 0
  // and one-finger mode starts the gesture on the down.
  registry.Get<input::InputDispatch>()->Dispatch(*registry.Get<Camera>(), data);
  data.flags = kMove | input::Left;
  data.screen_pos = glm::vec2(10, 0);
  registry.Get<input::InputDispatch>()->Dispatch(*registry.Get<Camera>(), data);
  // A drag of 10 px to the right at zoom 1 moves the window 10 units to the left, from -500 to
  // -510.
  EXPECT_NEAR(registry.Get<Camera>()->WorldWindow().Left(), -510, 1e-3f);
}

}  // namespace
}  // namespace corvane
