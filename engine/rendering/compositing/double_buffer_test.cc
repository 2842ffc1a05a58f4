/*
 * Checks with real GL pixels when and where each half of the double buffer becomes visible. The
 * tests size the buffer, clear a half for a camera, draw a red square into it, put the front on
 * the screen and read single pixels back. World units equal pixels under the default camera, so
 * expected positions can be worked out from the square's corners.
 */
#include "engine/rendering/compositing/double_buffer.h"

#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/util/time/wall_clock.h"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

const std::vector<int> kNothing = {0, 0, 0, 0};
const std::vector<int> kRed = {255, 0, 0, 255};

// A 64 x 64 double buffer whose pictures are put on the 64 x 64 pbuffer, world units
// being pixels.
class DoubleBufferTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    buffer_ = std::make_unique<DoubleBuffer>(std::make_shared<testing::FakeClock>(), gl_, NEAREST);
    renderer_ = std::make_unique<MeshRenderer>(gl_);
    camera_ = testing::PixelCamera(64, 64);
  }
  // The renderer and buffer go first, then the resources they were built from, and the GL context
  // last, since GL objects can only be released while their context exists. gm_ was obtained from
  // gl_ and is not to be used after this.
  void TearDown() override {
    renderer_.reset();
    buffer_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }

  // A red square over [x0, x1] x [y0, y1] drawn into the back (or the front, for its
  // view).
  void DrawSquareToBack(float x0, float y0, float x1, float y1, bool front = false) {
    Mesh mesh;
    const glm::vec2 corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const glm::vec2& c : corners) {
      vertex v(c);
      v.color = glm::vec4(1, 0, 0, 1);
      mesh.verts.push_back(v);
    }
    // Two triangles share the diagonal from corner 0 to corner 2 and together fill the square.
    mesh.idx = {0, 1, 2, 0, 2, 3};
    gl_->mesh_vbo_provider->GenVBO(&mesh, GL_STATIC_DRAW);
    if (front) {
      buffer_->BindFront();
      // The front may have been cleared for another view than camera_, so its own camera places
      // the square.
      renderer_->Draw(buffer_->FrontCamera(), mesh, 0);
    } else {
      buffer_->BindBack();
      renderer_->Draw(camera_, mesh, 0);
    }
  }

  // Clears the screen and shows the front through `camera`.
  void ShowFront(const Camera& camera) {
    // Drawing a square leaves an off-screen target bound, so the default framebuffer and its
    // viewport are set again before the blit.
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, 64, 64);
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
    gm_->Enable(GL_BLEND);
    // Blending for premultiplied colors: a front pixel of (0, 0, 0, 0) adds nothing and leaves the
    // screen as it was cleared.
    gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    buffer_->BlitFront(camera, TexturedQuadEffect());
  }

  std::vector<int> Pixel(int x, int y) {
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    return std::vector<int>(p.begin(), p.end());
  }

  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<DoubleBuffer> buffer_;
  std::unique_ptr<MeshRenderer> renderer_;
  Camera camera_;
};

TEST_F(DoubleBufferTest, FinishedBackShowsOnlyAfterItIsCopiedToTheFront) {
  buffer_->Resize(glm::ivec2(64, 64));
  buffer_->ClearBack(camera_);
  DrawSquareToBack(8, 8, 24, 24);
  ShowFront(camera_);
  EXPECT_EQ(Pixel(16, 16), kNothing) << "a back in progress never shows";

  buffer_->BlitBackToFront();
  EXPECT_EQ(buffer_->FrontWorldBounds(), buffer_->BackWorldBounds());
  ShowFront(camera_);
  EXPECT_EQ(Pixel(16, 16), kRed);
  EXPECT_EQ(Pixel(40, 40), kNothing);
}

TEST_F(DoubleBufferTest, NewBackViewLeavesTheFrontAtItsOldWorldPlace) {
  buffer_->Resize(glm::ivec2(64, 64));
  buffer_->ClearBack(camera_);
  DrawSquareToBack(8, 8, 24, 24);
  buffer_->BlitBackToFront();

  Camera moved = camera_;
  moved.SetWorldWindow(rect(20, 0, 84, 64));
  buffer_->ClearBack(moved);
  EXPECT_EQ(buffer_->FrontWorldBounds(), camera_.WorldWindow());
  EXPECT_EQ(buffer_->BackWorldBounds(), moved.WorldWindow());

  // Seen through the moved camera, the old picture is displaced 20 pixels left.
  ShowFront(moved);
  // The square spans x 8 to 24 in the world and the view now starts at 20, so it appears from -12
  // to 4: pixel 0 is inside it, pixel 16 is not.
  EXPECT_EQ(Pixel(16, 16), kNothing);
  EXPECT_EQ(Pixel(0, 16), kRed);
}

TEST_F(DoubleBufferTest, ResizeToTheSameSizeKeepsThePictures) {
  buffer_->Resize(glm::ivec2(64, 64));
  buffer_->ClearBack(camera_);
  DrawSquareToBack(8, 8, 24, 24);
  buffer_->BlitBackToFront();
  buffer_->Resize(glm::ivec2(64, 64));
  ShowFront(camera_);
  EXPECT_EQ(Pixel(16, 16), kRed);
}

TEST_F(DoubleBufferTest, DrawingIntoTheFrontShowsAtOnceUntilAFinishedBackReplacesIt) {
  buffer_->Resize(glm::ivec2(64, 64));
  Camera moved = camera_;
  moved.SetWorldWindow(rect(20, 0, 84, 64));
  buffer_->ClearFront(moved);
  EXPECT_EQ(buffer_->FrontCamera().WorldWindow(), moved.WorldWindow());
  buffer_->ClearBack(camera_);
  // The front's view starts at x = 20, so the square lands on front pixels 20 to 36 and shows at
  // world 40 to 56. Drawn through camera_ by mistake, it would show from world 60 on and pixel 48
  // would stay empty.
  DrawSquareToBack(40, 40, 56, 56, true);
  ShowFront(camera_);
  EXPECT_EQ(Pixel(48, 48), kRed) << "drawn into the front, shown without a copy";

  DrawSquareToBack(8, 8, 24, 24);
  // The copy replaces the whole front, including the square drawn straight into it, and brings the
  // back's view along.
  buffer_->BlitBackToFront();
  EXPECT_EQ(buffer_->FrontCamera().WorldWindow(), camera_.WorldWindow());
  ShowFront(camera_);
  EXPECT_EQ(Pixel(16, 16), kRed);
  EXPECT_EQ(Pixel(48, 48), kNothing);
}

TEST_F(DoubleBufferTest, FrontWithoutStorageDrawsNothing) {
  ShowFront(camera_);
  EXPECT_EQ(Pixel(16, 16), kNothing);
}

}  // namespace
}  // namespace corvane
