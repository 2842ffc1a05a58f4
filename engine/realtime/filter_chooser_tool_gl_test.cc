/*
 * Drives the tool with hand-made pointer samples and checks its state, the filter stored on the
 * image and pixels read back. Send calls OnInput directly, past the dispatch, and time moves when
 * a test calls Frame, so a test must Settle before the progress matches the finger. DrawPreview
 * renders the tool alone, without the page background: a clear pixel means no band there, and the
 * band's colour tells which filter it shows.
 */
#include "engine/realtime/filter_chooser_tool.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_dispatch.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "test_support/log_capture.h"
#include "test_support/scene_rendering_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using testing::Rgba;

const Rgba kClear = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};
// Red through the black-and-white filter: smoothstep(0.3) = 0.216.
const Rgba kRedInGrey = {55, 55, 55, 255};

// The tool over a real GL context: a 64 x 64 view, world units are pixels, and a red
// background image covering the whole view.
class FilterChooserGlTest : public testing::SceneGlTest {
 protected:
  // The base fixture goes first, as it supplies gl_, engine_listener_ and frame_state_. The tool
  // comes after the registry is filled because its constructor fetches its services from there.
  void SetUp() override {
    SceneGlTest::SetUp();
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    dispatch_ = std::make_shared<input::InputDispatch>(flags_);
    animations_ = std::make_shared<AnimationController>(frame_state_);
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<GLResourceManager>(gl_);
    definitions->Provide<AnimationController>(animations_);
    definitions->Provide<input::InputDispatch>(dispatch_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tool_ = std::make_unique<FilterChooserTool>(*registry_);
    TextureParams params;
    params.minify = params.magnify = NEAREST;
    gl_->texture_manager->AddImageData("bg", testing::VectorClientBitmap::Filled(2, 2, 0xFF0000FF),
                                       params);
    state().SetImage(*gl_->texture_manager, TextureInfo("bg"), rect(0, 0, 64, 64));
  }
  // The tool shares ownership of the GL resources and the controller, so it is let go before the
  // base fixture is torn down.
  void TearDown() override {
    tool_.reset();
    registry_.reset();
    animations_.reset();
    SceneGlTest::TearDown();
  }

  BackgroundState& state() { return *gl_->background_state; }
  TextureFilter StoredFilter() {
    BackgroundImage* image = nullptr;
    EXPECT_TRUE(state().GetImage(&image));
    return image->Filter();
  }

  // The y is fixed at 32 because the tool looks at x alone, and one position serves for screen and
  // world as they coincide in this view.
  input::CaptureResult Send(uint32_t flags, float x, bool primary = true) {
    InputData data;
    data.type = input::InputType::Touch;
    data.id = 1;
    data.flags = flags;
    data.Set(input::Primary, primary);
    data.pointers_down = data.Get(input::InContact) ? 1 : 0;
    data.screen_pos = data.world_pos = glm::vec2(x, 32);
    return tool_->OnInput(data, camera_);
  }
  void Down(float x) { Send(input::InContact | input::TDown, x); }
  void Move(float x) { Send(input::InContact, x); }
  void Up(float x) { Send(input::TUp, x); }

  // One frame: the animations advance, then the tool is updated.
  void Frame() {
    // At 0.02 s a frame, the third frame is the earliest that can end a 0.05 s animation.
    time_ += 0.02;
    frame_state_->FrameStart(time_);
    animations_->UpdateAnimations();
    tool_->Update(camera_, time_);
  }
  // Enough frames for a 0.05 s animation to end and the tool to act on it.
  void Settle() {
    for (int i = 0; i < 5; ++i) Frame();
  }

  void DrawPreview() {
    ResetScreen();
    tool_->DrawBackground(camera_, time_);
  }
  void ExpectPixel(int x, const Rgba& expected) {
    const Rgba actual = Pixel(x, 32);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_LE(std::abs(actual[i] - expected[i]), 2) << "x = " << x << " channel " << i;
    }
  }

  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::shared_ptr<AnimationController> animations_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<FilterChooserTool> tool_;
  double time_ = 1.0;
};

// In the 64 pixel view x = 16 is progress 16 / 64 = 0.25, so the band covers pixels 0 to 15 and
// pixel 16 is the first clear one.
TEST_F(FilterChooserGlTest, RightSwipeRevealsTheNextFilterUpToTheFingerAndCommitsOnRelease) {
  Down(2);
  Move(16);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kSwiping);
  EXPECT_EQ(tool_->preview_filter(), kFilterBlackWhite);
  // The band grows towards the finger over the animation.
  Settle();
  EXPECT_FLOAT_EQ(tool_->progress(), 0.25f);
  DrawPreview();
  ExpectPixel(1, kRedInGrey);
  ExpectPixel(15, kRedInGrey);
  ExpectPixel(16, kClear);
  ExpectPixel(40, kClear);
  EXPECT_EQ(StoredFilter(), kFilterPlain);

  // Released after a forward move: the band grows over the whole view, then the filter
  // is stored and the preview disappears.
  Up(16);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kCommitting);
  // Two frames cover at most 0.04 s of the 0.05 s, so the progress is at most 0.25 + 0.75 * 0.8 =
  // 0.85 and the band ends no further than x = 54.4.
  Frame();
  Frame();
  EXPECT_EQ(StoredFilter(), kFilterPlain);
  DrawPreview();
  ExpectPixel(30, kRedInGrey);
  ExpectPixel(60, kClear);
  Settle();
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
  EXPECT_EQ(StoredFilter(), kFilterBlackWhite);
  DrawPreview();
  ExpectPixel(1, kClear);
}

// The image starts as black and white so that the previous filter is plain and the band shows pure
// red. Progress runs from the right edge: (48 - 64) / -64 = 0.25, which puts the band's left side
// at 48.
TEST_F(FilterChooserGlTest, LeftSwipeRevealsThePreviousFilterFromTheFingerToTheRightEdge) {
  BackgroundImage* image = nullptr;
  ASSERT_TRUE(state().GetImage(&image));
  image->SetFilter(kFilterBlackWhite);
  Down(62);
  Move(48);
  EXPECT_EQ(tool_->preview_filter(), kFilterPlain);
  Settle();
  EXPECT_FLOAT_EQ(tool_->progress(), 0.25f);
  DrawPreview();
  ExpectPixel(47, kClear);
  ExpectPixel(48, kRedPx);
  ExpectPixel(63, kRedPx);
}

TEST_F(FilterChooserGlTest, FiltersCycleAtBothEnds) {
  BackgroundImage* image = nullptr;
  ASSERT_TRUE(state().GetImage(&image));
  Down(30);
  Move(20);
  EXPECT_EQ(tool_->preview_filter(), kFilterSaturate);
  // Ends the first swipe without storing its filter, so that the next Down finds the tool idle.
  Send(input::Cancel | input::TUp, 20);
  image->SetFilter(kFilterSaturate);
  Down(30);
  Move(40);
  EXPECT_EQ(tool_->preview_filter(), kFilterPlain);
}

// The targets go from 32 / 64 = 0.5 to 24 / 64 = 0.375. That last step back decides the release,
// although the finger is still well to the right of where it landed.
TEST_F(FilterChooserGlTest, MovingBackBeforeReleaseRevertsAndKeepsTheFilter) {
  Down(2);
  Move(32);
  Settle();
  Move(24);
  Up(24);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kReverting);
  Settle();
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
  EXPECT_FLOAT_EQ(tool_->progress(), 0.0f);
  EXPECT_EQ(StoredFilter(), kFilterPlain);
  DrawPreview();
  ExpectPixel(1, kClear);
}

// The distance counts from the point of contact, not along the path: 14 and 6 are both 4 pixels
// from 10, though 8 apart.
TEST_F(FilterChooserGlTest, MovesBelowFivePixelsNeverStartASwipe) {
  Down(10);
  Move(14);
  Move(6);
  Settle();
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
  DrawPreview();
  ExpectPixel(1, kClear);
  ExpectPixel(12, kClear);
  Up(14);
  Settle();
  EXPECT_EQ(StoredFilter(), kFilterPlain);
  // Five pixels start it.
  Down(10);
  Move(15);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kSwiping);
}

// The swipe was moving forward, so a bare TUp would have committed it; the Cancel flag in the same
// sample takes precedence.
TEST_F(FilterChooserGlTest, CancelDropsThePreviewWithoutStoringIt) {
  Down(2);
  Move(40);
  Settle();
  EXPECT_EQ(Send(input::Cancel | input::TUp, 40), input::CaptureResult::kRefuse);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
  Settle();
  EXPECT_EQ(StoredFilter(), kFilterPlain);
  DrawPreview();
  ExpectPixel(1, kClear);
}

TEST_F(FilterChooserGlTest, SwitchingOffStoresAPreviewUnlessItWasBeingPulledBack) {
  struct Case {
    const char* name;
    bool release;
    bool move_back;
    TextureFilter stored;
  };
  const Case cases[] = {
      {"swiping", false, false, kFilterBlackWhite},
      {"committing", true, false, kFilterBlackWhite},
      {"reverting", true, true, kFilterPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundImage* image = nullptr;
    ASSERT_TRUE(state().GetImage(&image));
    // An earlier round may have stored black and white and has left the tool off, so both are put
    // back.
    image->SetFilter(kFilterPlain);
    tool_->Enable(true);
    Down(2);
    Move(32);
    Frame();
    if (c.move_back) Move(24);
    if (c.release) Up(24);
    tool_->Enable(false);
    EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
    EXPECT_EQ(StoredFilter(), c.stored);
    EXPECT_TRUE(tool_->RefuseAllNewInput());
    // Nothing is left to finish later.
    Settle();
    EXPECT_EQ(StoredFilter(), c.stored);
  }
}

// Down(8) carries TDown, yet the tool is committing, so it counts as a further sample of the old
// swipe: the target drops from 0.5 to 8 / 64 = 0.125, which also turns the later release into a
// revert.
TEST_F(FilterChooserGlTest, ANewContactDuringTheReleaseTakesOverThePreview) {
  Down(2);
  Move(32);
  Settle();
  Up(32);
  Frame();
  // The finger comes back before the band has finished growing, and pulls it back.
  Down(8);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kSwiping);
  Settle();
  EXPECT_FLOAT_EQ(tool_->progress(), 0.125f);
  EXPECT_EQ(StoredFilter(), kFilterPlain);
  Up(8);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kReverting);
  Settle();
  EXPECT_EQ(StoredFilter(), kFilterPlain);
}

// At 38 pixels from the contact this sample would start a swipe if it were the primary pointer's.
TEST_F(FilterChooserGlTest, SamplesOfOtherPointersAreCapturedAndIgnored) {
  Down(2);
  EXPECT_EQ(Send(input::InContact, 40, false), input::CaptureResult::kCapture);
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
}

TEST_F(FilterChooserGlTest, TakesInputThroughTheDispatchAtTheLowestPriority) {
  EXPECT_EQ(tool_->Priority(), 0);
  InputData down;
  down.type = input::InputType::Touch;
  down.id = 7;
  down.flags = input::InContact | input::TDown | input::Primary;
  down.screen_pos = down.last_screen_pos = glm::vec2(10, 32);
  // Unlike Send, this goes through the dispatch, so it depends on the constructor having
  // registered the tool as a handler.
  dispatch_->Dispatch(camera_, down);
  EXPECT_EQ(dispatch_->CapturerOf(7), tool_.get());
  // Disabled, it refuses new input.
  tool_->Enable(false);
  EXPECT_TRUE(tool_->RefuseAllNewInput());
}

TEST_F(FilterChooserGlTest, WithoutABackgroundImageASwipeLogsAndChangesNothing) {
  state().SetColor(*gl_->texture_manager, glm::vec4(0, 0, 1, 1));
  testing::LogCapture log;
  Down(2);
  Move(32);
  EXPECT_EQ(log.Messages(orel::base::kError),
            std::vector<std::string>{"No bg to apply filter to"});
  Settle();
  DrawPreview();
  ExpectPixel(1, kClear);
  Up(40);
  Settle();
  EXPECT_EQ(tool_->state(), FilterChooserTool::kIdle);
  // The first message comes from the start of the swipe, the second from the commit after the
  // release animation.
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"No bg to apply filter to", "No bg to apply filter to"}));
  EXPECT_FALSE(state().HasImage());
}

TEST_F(FilterChooserGlTest, AnImageNotYetLoadedIsReportedAndNotDrawn) {
  state().SetImage(*gl_->texture_manager, TextureInfo("later"), rect(0, 0, 64, 64));
  Down(2);
  Move(32);
  Settle();
  // Capture starts after the swipe so that it holds what drawing logs. The gesture itself needs
  // the image's filter, not its texture, and runs as usual.
  testing::LogCapture log;
  DrawPreview();
  EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{"Texture unavailable"});
  ExpectPixel(1, kClear);
}

// The texture is loaded here, so the zero width of the placement is what stops the drawing.
TEST_F(FilterChooserGlTest, ImageWithoutAPlaceOnThePageIsNotDrawn) {
  state().SetImage(*gl_->texture_manager, TextureInfo("bg"), rect(0, 0, 0, 64));
  Down(2);
  Move(32);
  Settle();
  DrawPreview();
  ExpectPixel(1, kClear);
}

}  // namespace
}  // namespace corvane
