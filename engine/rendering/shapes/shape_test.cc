/*
 * Tests the outlines and rectangle arithmetic of shapes on the CPU, then draws shapes into a real
 * GL surface and reads pixels back. The drawing tests use a camera where one world unit is one
 * pixel, so rectangle coordinates can be compared directly with pixel positions. Their fixture
 * blends premultiplied colours over a transparent black surface, which makes an untouched pixel
 * read as four zeros.
 */
#include "engine/rendering/shapes/shape.h"

#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shapes/shape_drawer.h"
#include "gtest/gtest.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

// Half of (4, 2) is 2 and 1, so x runs from 8 to 12 and y from 19 to 21. The order matters as much
// as the corners, because the six vertices form one contour.
TEST(BuildShapeOutlineTest, RectangleIsTheSixVerticesOfTwoTrianglesInOrder) {
  const glm::vec4 color(0.5f, 0.25f, 0, 1);
  const auto out = BuildShapeOutline(kRectangle, glm::vec2(10, 20), glm::vec2(4, 2), color);
  const glm::vec2 expected[] = {{8, 19}, {12, 21}, {8, 21}, {8, 19}, {12, 21}, {12, 19}};
  ASSERT_EQ(out.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i].position, expected[i]) << i;
    EXPECT_EQ(out[i].color, color) << i;
  }
}

// The height of 2 differs from the width on purpose, to show that it has no effect on the radius
// of 5. The first and last points coincide within rounding, hence the tolerance.
TEST(BuildShapeOutlineTest, CircleUsesTheWidthAsDiameterAndFortyPoints) {
  const auto out = BuildShapeOutline(kCircle, glm::vec2(1, 1), glm::vec2(10, 2), glm::vec4(1));
  ASSERT_EQ(out.size(), 40u);
  for (const vertex& v : out) EXPECT_NEAR(glm::length(v.position - glm::vec2(1, 1)), 5, 1e-4);
  EXPECT_NEAR(out.front().position.x, out.back().position.x, 1e-4);
  EXPECT_NEAR(out.front().position.y, out.back().position.y, 1e-4);
}

// The enum has a fixed underlying type, so the cast to 7 is well defined and simply matches no
// case.
TEST(BuildShapeOutlineTest, UnknownKindHasNoOutline) {
  EXPECT_TRUE(BuildShapeOutline(static_cast<ShapeKind>(7), glm::vec2(0), glm::vec2(3), glm::vec4(1))
                  .empty());
}

// With the border inside, the caller's own rect shrinks from 0..10 to 1..9 and the centre stays at
// (5, 5). With it outside, the rect is left alone and the fill keeps its full size.
TEST(ShapeTest, BorderInsideShrinksTheCallersRect) {
  Shape shape(kRectangle);
  rect r(0, 0, 10, 10);
  shape.SetRectAndBorder(r, glm::vec2(1, 1), true);
  EXPECT_EQ(r, rect(1, 1, 9, 9));
  EXPECT_EQ(shape.size(), glm::vec2(8, 8));
  EXPECT_EQ(shape.position(), glm::vec2(5, 5));

  rect outside(0, 0, 10, 10);
  shape.SetRectAndBorder(outside, glm::vec2(2, 3), false);
  EXPECT_EQ(outside, rect(0, 0, 10, 10));
  EXPECT_EQ(shape.size(), glm::vec2(10, 10));
}

// Shapes drawn for real into the 64 x 64 pbuffer, world units being pixels.
class ShapeGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    // A fatal failure here makes gtest skip the test body but still run TearDown, which copes with
    // the members being null.
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    // A raw pointer without ownership, usable only while gl_ is alive.
    gm_ = gl_->graphics_manager.Get();
    drawer_ = std::make_unique<ShapeDrawer>(gl_);
    camera_ = testing::PixelCamera(64, 64);
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, 64, 64);
    gm_->Enable(GL_BLEND);
    // The factors for premultiplied alpha, matching how Shape stores its colours.
    gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Clear();
  }
  void TearDown() override {
    // The drawer shares ownership of the resources, so it goes first. Both are released before the
    // base fixture is torn down, so that GL objects are deleted while their context still exists.
    drawer_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }
  void Clear() {
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }
  // Widens the bytes to int so that they compare with the colour constants below, in red, green,
  // blue, alpha order.
  std::vector<int> Pixel(int x, int y) {
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    return std::vector<int>(p.begin(), p.end());
  }

  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<ShapeDrawer> drawer_;
  Camera camera_;
};

const std::vector<int> kNothing = {0, 0, 0, 0};
const std::vector<int> kRed = {255, 0, 0, 255};
const std::vector<int> kBlue = {0, 0, 255, 255};

// A new shape starts dirty with a zero size, so the getter reaches its size check and returns
// false with a null mesh. A rect of zero width ends the same way.
TEST_F(ShapeGlTest, NewShapeDrawsNothingUntilItHasAPositiveRect) {
  Shape shape(kRectangle);
  Mesh* mesh = nullptr;
  EXPECT_FALSE(shape.GetFillMesh(*gl_, &mesh));
  EXPECT_EQ(mesh, nullptr);
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(0, 0), kNothing);
  shape.SetRect(rect(10, 10, 10, 30));  // No width.
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(10, 20), kNothing);
}

TEST_F(ShapeGlTest, SetRectDrawsTheFillOnlyWhereTheRectIs) {
  Shape shape(kRectangle);
  shape.SetFillColor(glm::vec4(1, 0, 0, 1));
  shape.SetBorderColor(glm::vec4(0, 0, 1, 1));
  shape.SetRect(rect(10, 20, 30, 40));
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(11, 21), kRed);
  EXPECT_EQ(Pixel(28, 38), kRed);
  EXPECT_EQ(Pixel(20, 30), kRed);
  EXPECT_EQ(Pixel(8, 30), kNothing);
  EXPECT_EQ(Pixel(32, 30), kNothing);
  Mesh* border = nullptr;
  // The border is enabled and has a colour, but its size is zero, so no band can be built.
  EXPECT_FALSE(shape.GetBorderMesh(*gl_, &border)) << "SetRect gives no border band";
}

TEST_F(ShapeGlTest, BorderBandSurroundsTheFillAndHidingKeepsTheMeshes) {
  Shape shape(kRectangle);
  shape.SetFillColor(glm::vec4(1, 0, 0, 1));
  shape.SetBorderColor(glm::vec4(0, 0, 1, 1));
  rect r(10, 10, 30, 30);
  // The fill shrinks to 14..26 on both axes, so x = 11 and y = 28 fall in the band, (20, 20) in
  // the fill and x = 8 outside the rect.
  shape.SetRectAndBorder(r, glm::vec2(4, 4), true);
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(11, 20), kBlue);  // Band, inside the caller's rect.
  EXPECT_EQ(Pixel(20, 28), kBlue);
  EXPECT_EQ(Pixel(20, 20), kRed);
  EXPECT_EQ(Pixel(8, 20), kNothing);

  shape.SetVisible(false);
  Clear();
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(20, 20), kNothing);
  Mesh* fill = nullptr;
  // Visibility is checked by the drawer and not by the getter, and changing it marks nothing
  // dirty.
  EXPECT_TRUE(shape.GetFillMesh(*gl_, &fill)) << "hiding keeps the built meshes";
}

TEST_F(ShapeGlTest, CircleCoversItsDiskOnly) {
  Shape shape(kCircle);
  shape.SetFillColor(glm::vec4(1, 0, 0, 1));
  shape.SetRect(rect(12, 12, 52, 52));  // Diameter 40 around (32, 32).
  drawer_->Draw(camera_, shape, 0);
  EXPECT_EQ(Pixel(32, 32), kRed);
  EXPECT_EQ(Pixel(32, 50), kRed);
  // Both coordinates lie about 17.5 from the centre, a distance of nearly 25 against a radius of
  // 20.
  EXPECT_EQ(Pixel(14, 14), kNothing) << "corner of the box, outside the disk";
}

TEST_F(ShapeGlTest, TwoColourBandIsRefinedAndBlendsAcrossItsWidth) {
  Shape shape(kRectangle);
  shape.SetFillVisible(false);
  shape.SetBorderColors(glm::vec4(0, 0, 1, 1), glm::vec4(1, 0, 0, 1));
  rect r(16, 16, 48, 48);
  // The fill becomes 24..40, leaving the left band at x from 16 to 24. The samples at 16 and 23
  // are its outermost and innermost pixel columns.
  shape.SetRectAndBorder(r, glm::vec2(8, 8), true);
  drawer_->Draw(camera_, shape, 0);
  const std::vector<int> outer = Pixel(16, 32);
  const std::vector<int> inner = Pixel(23, 32);
  // Index 0 is red and 2 is blue. The samples lie slightly inside the edges, where the colours are
  // already mixed, so the channels are compared rather than matched exactly.
  EXPECT_GT(outer[2], outer[0]) << "outer edge is blue";
  EXPECT_GT(inner[0], inner[2]) << "inner edge is red";
  EXPECT_EQ(Pixel(32, 32), kNothing) << "fill hidden";
}

}  // namespace
}  // namespace corvane
