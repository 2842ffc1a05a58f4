/*
 * Checks the colours and edges of the band by reading back single pixels after real GL drawing.
 * SetUp builds a registry with a scene graph and the GL resources, clears the framebuffer to
 * transparent black and turns on blending; the test then feeds mouse samples, draws and compares.
 * TearDown releases these objects before the base class does its own cleanup.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/realtime/rect_selector.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "gtest/gtest.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"

namespace corvane {
namespace {

using Rgba = std::vector<int>;

// The rubber band drawn for real into the 64 x 64 pbuffer; world units are pixels and
// one dp is one pixel.
class RectSelectorGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    // A fatal failure here ends SetUp and skips the test body, so no GL call is made without a
    // valid context.
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    graph_ = std::make_shared<SceneGraph>(nullptr,
                                          std::make_shared<testing::RecordingElementListener>(),
                                          std::make_shared<testing::FakeSpatialIndexFactory>());
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(graph_);
    definitions->Provide<GLResourceManager>(gl_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    camera_ = testing::PixelCamera(64, 64);
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, 64, 64);
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
    gm_->Enable(GL_BLEND);
    // Blending for premultiplied colours: the source is added as it is. On a cleared pixel the
    // result therefore equals the source, which is what the expected values rely on.
    gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  void TearDown() override {
    // The registry was given the graph and the GL resources, so it is released before them.
    registry_.reset();
    graph_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }

  InputData Sample(uint32_t flags, glm::vec2 pos) {
    InputData data;
    data.type = input::InputType::Mouse;
    data.id = 1;
    // Marked primary so that the selector follows it. The pointer count is 1 in contact and 0
    // otherwise, so an up sample ends the drag.
    data.flags = flags | input::Primary;
    data.pointers_down = (flags & input::InContact) ? 1 : 0;
    data.world_pos = data.last_world_pos = pos;
    return data;
  }

  void ExpectPixel(int x, int y, const Rgba& expected) {
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    for (int i = 0; i < 4; ++i) {
      // Two steps out of 255 are allowed per channel for rounding.
      EXPECT_LE(std::abs(static_cast<int>(p[i]) - expected[i]), 2)
          << "pixel (" << x << ", " << y << ") channel " << i;
    }
  }

  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::shared_ptr<SceneGraph> graph_;
  std::unique_ptr<service::Registry> registry_;
  Camera camera_;
};

TEST_F(RectSelectorGlTest, BandIsDrawnInsideTheDraggedRectangleOverATranslucentFill) {
  RectSelector selector(*registry_, glm::vec4(0.259f, 0.522f, 0.957f, 1.0f), true);
  // Nothing is drawn before a rectangle has been dragged.
  selector.Draw(camera_, 0);
  ExpectPixel(20, 20, {0, 0, 0, 0});

  // Dragged towards smaller coordinates, so the start is the larger corner and the band must still
  // cover x 10 to 40 and y 10 to 30.
  selector.OnInput(Sample(input::InContact | input::TDown, {40, 30}), camera_);
  selector.OnInput(Sample(input::InContact, {10, 10}), camera_);
  selector.Draw(camera_, 0);
  // The fill: the colour with alpha 0.3, premultiplied.
  ExpectPixel(25, 20, {20, 40, 73, 77});
  // The first pixel inside the border at the corner already shows the fill. Its red is 0.259 * 0.3
  // * 255, about 20, and its alpha 0.3 * 255, about 77.
  ExpectPixel(11, 11, {20, 40, 73, 77});
  // The one-pixel band along the inside of each edge, in the full colour.
  const Rgba band = {66, 133, 244, 255};
  ExpectPixel(10, 20, band);
  // The rectangle ends at x = 40, so 39 is its last column and 40 the first one outside.
  ExpectPixel(39, 20, band);
  ExpectPixel(25, 10, band);
  ExpectPixel(25, 29, band);
  // Outside the dragged rectangle nothing.
  ExpectPixel(9, 20, {0, 0, 0, 0});
  ExpectPixel(40, 20, {0, 0, 0, 0});
  ExpectPixel(25, 30, {0, 0, 0, 0});

  // Once the gesture is over the band is hidden.
  selector.OnInput(Sample(input::TUp, {10, 10}), camera_);
  // Without this the pixels of the earlier drawing would remain and hide whether the second draw
  // added anything.
  gm_->Clear(GL_COLOR_BUFFER_BIT);
  selector.Draw(camera_, 0);
  ExpectPixel(25, 20, {0, 0, 0, 0});
  ExpectPixel(10, 20, {0, 0, 0, 0});
}

}  // namespace
}  // namespace corvane
