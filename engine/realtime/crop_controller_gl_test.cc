/*
 * Draws the crop display with real GL calls into a small offscreen surface and checks single
 * pixels read back from it. The first fixture calls the controller directly, to check the
 * geometry, the dimming and the thirds grid. The second adds a root renderer, a tool controller
 * and crop mode around the same controller, to check that the display appears just while the crop
 * tool or the crop flag is on. Both clear the surface before drawing, since blended colors depend
 * on what lies beneath.
 */
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "engine/camera_controller/pan_handler.h"
#include "engine/input/input_dispatch.h"
#include "engine/realtime/crop_controller.h"
#include "engine/realtime/crop_mode.h"
#include "engine/realtime/crop_tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/crop_testing.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"

namespace corvane {
namespace {

using Rgba = std::vector<int>;

constexpr int kSize = 128;
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};
// Blue under the dimming (black at 0.7).
const Rgba kDimmedBlue = {0, 0, 77, 255};

// ToolController is built with a pan handler; this one ignores the switch, as the frame tests send
// no pointer input.
class NullPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool) override {}
};

// Draws nothing and takes no input, so pixels seen while it is selected come from the page and the
// renderer alone.
class IdleTool : public Tool {
 public:
  IdleTool() : Tool(0) {}
  void Draw(const Camera&, double) override {}
  void Enable(bool on) override { Tool::Enable(on); }
  input::CaptureResult OnInput(const InputData&, const Camera&) override {
    return input::CaptureResult::kNone;
  }
};

// The crop display drawn for real on a 128 x 128 pbuffer whose world units are pixels,
// at 160 pixels per inch: the frame is 1.89 px wide, handles are 5.48 px thick and
// their arms 18.9 px long. The crop rectangle is the page, (20, 20)-(108, 108).
class CropControllerGlTest : public ::testing::Test {
 protected:
  // The context comes first because the GL resources are created in it. The page bounds must be
  // set before a test calls SetEnabled, which copies them into the crop rectangle.
  void SetUp() override {
    context_ = std::make_unique<testing::ScopedGlContext>(kSize, kSize);
    ASSERT_TRUE(context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    crop_ = std::make_unique<testing::CropServices>(gl_, kSize);
    crop_->page_bounds->SetBounds(rect(20, 20, 108, 108), SourceDetails::FromHost(0));
  }
  // Releases in the reverse order of creation, so that the GL resources go while their context
  // still exists.
  void TearDown() override {
    crop_.reset();
    gl_.reset();
    context_.reset();
  }

  // Sets up the state that the drawing under test relies on. The scissor test is switched off
  // because it would restrict the clear. The blend function expects color already multiplied by
  // alpha: black at 0.7 keeps 0.3 of the blue, 255 * 0.3 = 76.5, which is the 77 in kDimmedBlue.
  void ClearScreen(const glm::vec4& color) {
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, kSize, kSize);
    gm_->Disable(GL_SCISSOR_TEST);
    gm_->Enable(GL_BLEND);
    gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gm_->ClearColor(color.r, color.g, color.b, color.a);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }

  void ExpectPixel(int x, int y, const Rgba& expected) {
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    // Allows a difference of 2 per channel for rounding, and reports each channel that is off
    // instead of stopping at the first.
    for (int i = 0; i < 4; ++i) {
      EXPECT_LE(std::abs(static_cast<int>(p[i]) - expected[i]), 2)
          << "pixel (" << x << ", " << y << ") channel " << i << " is " << int{p[i]};
    }
  }

  std::unique_ptr<testing::ScopedGlContext> context_;
  std::shared_ptr<GLResourceManager> gl_;
  // Taken from gl_ in SetUp, so it must not be used after TearDown has reset gl_.
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<testing::CropServices> crop_;
};

TEST_F(CropControllerGlTest, OutsideIsDimmedAndTheRectangleIsFramedWithHandles) {
  crop_->controller->SetEnabled(true);
  ClearScreen(glm::vec4(0, 0, 1, 1));
  crop_->controller->Draw(*crop_->camera, 0);

  // A pixel counts as covered when its center is. The frame above the top edge spans 108 to
  // 109.89, so it takes in the centers 108.5 and 109.5 but not 110.5. The handles reach up to
  // 113.48, which includes row 112 and leaves out row 114.
  struct Case {
    const char* what;
    int x, y;
    Rgba expected;
  } cases[] = {
      {"left band", 5, 64, kDimmedBlue},
      {"right band", 122, 64, kDimmedBlue},
      {"band below", 64, 5, kDimmedBlue},
      {"band above", 64, 122, kDimmedBlue},
      {"corner of the window", 2, 125, kDimmedBlue},
      {"inside", 64, 64, kBlue},
      {"inside, next to the top edge", 40, 107, kBlue},
      // The frame: two pixel rows (columns) just outside each edge, away from handles.
      {"frame above the top edge", 40, 108, kWhite},
      {"frame above the top edge, outer row", 40, 109, kWhite},
      {"beyond the top frame", 40, 110, kDimmedBlue},
      {"frame left of the left edge", 19, 40, kWhite},
      {"frame left of the left edge, outer column", 18, 40, kWhite},
      {"beyond the left frame", 17, 40, kDimmedBlue},
      {"inside, next to the left edge", 20, 40, kBlue},
      // Handles: the bar in the middle of the top edge and the top-left angle.
      {"top bar", 64, 112, kWhite},
      {"beyond the top bar", 64, 114, kDimmedBlue},
      {"top-left angle, arm along the top", 30, 112, kWhite},
      {"top-left angle, arm along the left", 16, 100, kWhite},
      {"below the top-left angle", 16, 90, kDimmedBlue},
      {"bottom-right angle", 110, 30, kWhite},
  };
  // The frame is sampled at 40 because no handle is there: the corner arm ends at about 33.4 and
  // the middle bar starts at about 45.1. On the left side, row 90 falls in the same kind of gap,
  // between the middle bar's end at 82.9 and the corner arm's at 94.6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPixel(c.x, c.y, c.expected);
  }
}

TEST_F(CropControllerGlTest, TheThirdsGridShowsWhileAHandleIsHeld) {
  crop_->controller->SetEnabled(true);
  // The point lies on the middle of the top edge, 44 pixels from the nearest corners and so out of
  // their reach. This first sample only starts the drag, so the rectangle keeps its place and the
  // pixel positions below stay valid.
  ASSERT_EQ(crop_->controller->OnInput(
                crop_->Sample(input::TDown | input::InContact, {64, 108}), *crop_->camera),
            input::CaptureResult::kCapture);
  // The two frames are kHighlightSeconds apart, enough for the highlight to reach its full value.
  crop_->Frame(1.0);
  crop_->Frame(1.25);
  ASSERT_NEAR(crop_->controller->highlight(), 0.6f, 1e-6);

  ClearScreen(glm::vec4(0, 0, 1, 1));
  crop_->controller->Draw(*crop_->camera, 1.25);
  // White at 0.6 over blue on the lines at a third of the width and height (49.3 and
  // 78.7, 1.89 px wide).
  const Rgba line = {153, 153, 255, 255};
  // Over blue, white at 0.6 gives 255 * 0.6 = 153 in red and green, and 153 + 102 = 255 in blue.
  // The first line spans about 48.4 to 50.3, so column 49 is covered and column 47 is not.
  ExpectPixel(49, 64, line);
  ExpectPixel(78, 64, line);
  ExpectPixel(64, 49, line);
  ExpectPixel(64, 78, line);
  ExpectPixel(47, 64, kBlue);
  ExpectPixel(64, 64, kBlue);
  // The handles stay opaque white.
  ExpectPixel(64, 112, kWhite);

  // Released: the grid fades out.
  crop_->controller->OnInput(crop_->Sample(input::TUp, {64, 108}), *crop_->camera);
  // The release carries no InContact, so OnInput ends the drag and starts the fade; a quarter of a
  // second later the highlight is back at 0 and Draw leaves the grid out.
  crop_->Frame(2.0);
  crop_->Frame(2.25);
  ClearScreen(glm::vec4(0, 0, 1, 1));
  crop_->controller->Draw(*crop_->camera, 2.25);
  ExpectPixel(49, 64, kBlue);
}

// Whole frames of the root renderer with the crop tool and crop mode.
class CropFrameGlTest : public CropControllerGlTest {
 protected:
  // The base comes first, since what follows is built on its gl_ and crop_.
  void SetUp() override {
    CropControllerGlTest::SetUp();
    platform_ = std::make_shared<testing::FakePlatform>();
    graph_ = std::make_shared<SceneGraph>(gl_,
                                          std::make_shared<testing::RecordingElementListener>(),
                                          std::make_shared<testing::FakeSpatialIndexFactory>());
    flags_ = std::make_shared<settings::Flags>(crop_->engine_listener);
    dispatch_ = std::make_shared<input::InputDispatch>(flags_);
    // The registry hands CropTool the same controller that CropMode receives below, so the tool
    // and the flag switch one shared crop state.
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<tools::CropController>(crop_->controller);
    definitions->Provide<input::InputDispatch>(dispatch_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tools_ = std::make_shared<ToolController>(std::make_shared<NullPanHandler>(), flags_);
    tools_->AddTool(ToolType::Line, std::make_unique<IdleTool>());
    tools_->AddTool(ToolType::Crop, std::make_unique<tools::CropTool>(*registry_));
    tools_->SetToolType(ToolType::Line);
    root_ = std::make_shared<RootRenderer>(
        gl_, crop_->camera, platform_, crop_->page_bounds, tools_,
        std::make_shared<DirectRenderer>(graph_, crop_->frame_state, gl_),
        std::make_shared<GridManager>(gl_), std::make_shared<ParticleManager>(gl_, crop_->frame_state),
        std::make_shared<PageBorder>(gl_, crop_->page_bounds));
    crop_mode_ = std::make_unique<CropMode>(crop_->controller, dispatch_, root_, flags_);
    // Makes the page itself blue, so that its undimmed inside matches kBlue.
    gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(0, 0, 1, 1));
  }
  // Users are released before what they were given: crop mode before the renderer, the tools
  // before the registry. The base goes last because it destroys the GL context.
  void TearDown() override {
    crop_mode_.reset();
    root_.reset();
    tools_.reset();
    registry_.reset();
    graph_.reset();
    CropControllerGlTest::TearDown();
  }

  // Starts from transparent black, so the grey and blue that the test expects must come from the
  // renderer.
  void Frame() {
    ClearScreen(glm::vec4(0, 0, 0, 0));
    root_->Draw(0.0);
  }

  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<SceneGraph> graph_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::unique_ptr<service::Registry> registry_;
  std::shared_ptr<ToolController> tools_;
  std::shared_ptr<RootRenderer> root_;
  std::unique_ptr<CropMode> crop_mode_;
};

TEST_F(CropFrameGlTest, TheCropToolAndTheCropFlagEachShowTheCropDisplayOnlyWhileOn) {
  // The default out-of-bounds grey, and the same under the dimming.
  const Rgba grey = {204, 204, 204, 255};
  // 204 * 0.3 is about 61; dimming a second time would bring it down to about 18.
  const Rgba dimmed_grey = {61, 61, 61, 255};
  struct Step {
    const char* what;
    ToolType tool;
    bool flag;
    Rgba outside;
  } steps[] = {
      {"line tool", ToolType::Line, false, grey},
      {"crop tool", ToolType::Crop, false, dimmed_grey},
      {"back to the line tool", ToolType::Line, false, grey},
      {"crop flag over the line tool", ToolType::Line, true, dimmed_grey},
      {"crop flag cleared", ToolType::Line, false, grey},
  };
  // The steps share one fixture and depend on their order: after each way of showing the display,
  // the next step turns it off again and checks that no dimming is left behind.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    tools_->SetToolType(step.tool);
    flags_->SetFlag(settings::Flag::kCropMode, step.flag);
    Frame();
    ExpectPixel(5, 64, step.outside);
    // The center lies inside the crop rectangle, so it stays plain blue whether or not the display
    // is on.
    ExpectPixel(64, 64, kBlue);
    // Twice as dark only if drawn twice.
    ExpectPixel(64, 5, step.outside);
  }
}

}  // namespace
}  // namespace corvane
