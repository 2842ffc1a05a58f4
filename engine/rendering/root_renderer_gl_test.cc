/*
 * Renders whole frames through the root renderer with the real grid, particle, border and scene
 * services, and reads pixels back to see where the page, its contents and the surrounding colour
 * end up. The fixture paints the page background blue, so blue means page, red means a scene
 * element and grey means out of bounds. The cases cover a page with bounds, the same page under a
 * mirrored camera, and bounds without area.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/camera_controller/pan_handler.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

// The root renderer's default colour of 0.8 per channel: 0.8 x 255 = 204.
const Rgba kOutOfBounds = {204, 204, 204, 255};
const Rgba kBluePx = {0, 0, 255, 255};
const Rgba kRedPx = {255, 0, 0, 255};

class NullPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool) override {}
};

// A whole frame on the 64 x 64 pbuffer with the real services and an empty tool set.
class RootRendererGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    // A copy, so flipping the root renderer's camera leaves the fixture's own camera_ as it was.
    camera_ptr_ = std::make_shared<Camera>(camera_);
    page_ = std::make_shared<PageBounds>(nullptr);
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    tools_ = std::make_shared<ToolController>(std::make_shared<NullPanHandler>(), flags_);
    root_ = std::make_unique<RootRenderer>(
        gl_, camera_ptr_, platform_, page_, tools_,
        std::make_shared<DirectRenderer>(graph_, frame_state_, gl_),
        std::make_shared<GridManager>(gl_), std::make_shared<ParticleManager>(gl_, frame_state_),
        std::make_shared<PageBorder>(gl_, page_));
    gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(0, 0, 1, 1));
  }
  void TearDown() override {
    // The root renderer and the tools go before the base class takes down the GL objects they use.
    root_.reset();
    tools_.reset();
    SceneGlTest::TearDown();
  }
  void Frame() {
    // Starts from transparent black, which no test expects, so a pixel the frame failed to cover
    // shows up as a mismatch.
    ResetScreen(glm::vec4(0, 0, 0, 0));
    root_->Draw(0.0);
  }

  std::shared_ptr<Camera> camera_ptr_;
  std::shared_ptr<PageBounds> page_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<ToolController> tools_;
  std::unique_ptr<RootRenderer> root_;
};

TEST_F(RootRendererGlTest, OutOfBoundsColourAroundTheBackgroundOfThePage) {
  page_->SetBounds(rect(16, 8, 48, 24), SourceDetails::FromHost(0));
  // A scene element reaching beyond the page is cut at the page's edge.
  AddRect("a", rect(40, 12, 60, 20), glm::vec4(1, 0, 0, 1));
  Frame();
  EXPECT_EQ(Pixel(20, 10), kBluePx);
  // The element spans x from 40 to 60 and the page ends at 48: pixel 47 is the last red one, and
  // 50 already shows the surrounding colour.
  EXPECT_EQ(Pixel(47, 16), kRedPx);
  EXPECT_EQ(Pixel(47, 22), kBluePx);
  EXPECT_EQ(Pixel(30, 16), kBluePx);
  EXPECT_EQ(Pixel(50, 16), kOutOfBounds);
  EXPECT_EQ(Pixel(30, 40), kOutOfBounds);
  EXPECT_EQ(Pixel(5, 5), kOutOfBounds);
  EXPECT_TRUE(gm_->IsEnabled(GL_BLEND));
  EXPECT_FALSE(gm_->IsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(platform_->bind_screen_count(), 1);
}

TEST_F(RootRendererGlTest, UpsideDownFrameMirrorsThePageScissor) {
  page_->SetBounds(rect(16, 8, 48, 24), SourceDetails::FromHost(0));
  camera_ptr_->FlipY();
  Frame();
  // The page covers y from 8 to 24 on a screen 64 high, so mirrored it starts at 64 - 8 - 16 = 40
  // and ends at 56. Row 48 is now inside it and row 16 is not.
  EXPECT_EQ(Pixel(30, 48), kBluePx);
  EXPECT_EQ(Pixel(30, 16), kOutOfBounds);
}

TEST_F(RootRendererGlTest, WithoutBoundsTheBackgroundCoversTheScreen) {
  page_->SetBounds(rect(16, 8, 16, 24), SourceDetails::FromHost(0));  // No area.
  // Set to something visibly different from blue, so that it would show if the background left
  // part of the screen uncovered.
  root_->SetOutOfBoundsColor(glm::vec4(0, 0.5f, 0, 0.5f));
  Frame();
  EXPECT_EQ(Pixel(1, 1), kBluePx);
  EXPECT_EQ(Pixel(62, 62), kBluePx);
}

}  // namespace
}  // namespace corvane
