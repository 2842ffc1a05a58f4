/*
 * Draws into off-screen targets on a live GL context and checks the bytes read back. Clearing a
 * target also binds it, and a quad lands in whichever framebuffer was bound last, so the tests
 * clear a target just before drawing into it. Multisampled content is first resolved into a
 * texture-backed framebuffer, since a multisampled target cannot be read back itself. The fixture
 * shares one resource manager, one quad renderer and one white texture among the steps of a test.
 */
#include <memory>
#include <vector>

#include "engine/rendering/baseGL/msaa.h"
#include "engine/rendering/baseGL/msaa_shim.h"
#include "engine/rendering/baseGL/render_target.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

// Side of the targets and of the camera's window alike, so one world unit is one pixel and the
// pixel at (x, y) starts at byte (y * kSide + x) * 4.
constexpr int kSide = 16;

// Off-screen targets drawn and read back for real. The development machine answers
// no to the multisampling decision, so the multisampled path is taken by choosing
// the mode directly.
class RenderTargetGlTest : public testing::GlContextTest {
 protected:
  // The multisampling decision is state outside the fixture, so it is reset before the resource
  // manager is made; otherwise an earlier test's answer would carry over.
  void SetUp() override {
    GlContextTest::SetUp();
    ASSERT_TRUE(gl_context_->IsValid());
    ResetMsaaStateForTesting();
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    camera_ = testing::PixelCamera(kSide, kSide);
    renderer_ = std::make_unique<TexturedQuadRenderer>(gl_);
  }
  // The texture and the renderer go before the resource manager, and the context goes last, so
  // that GL names are deleted while their context still exists.
  void TearDown() override {
    white_.reset();
    renderer_.reset();
    gl_.reset();
    ResetMsaaStateForTesting();
    GlContextTest::TearDown();
  }

  // Made on first use, when the context is up. Opaque white leaves a tint colour unchanged when
  // multiplied by it.
  Texture& White() {
    if (!white_) {
      white_ = std::make_unique<Texture>(gl_->graphics_manager);
      TextureParams params;
      params.minify = NEAREST;
      params.magnify = NEAREST;
      EXPECT_TRUE(white_->LoadFromBitmap(testing::VectorClientBitmap::Filled(1, 1, 0xFFFFFFFF),
                                         params));
    }
    return *white_;
  }

  // A white square turned by 30 degrees about the centre, into the bound framebuffer.
  void DrawTurnedSquare() {
    TexturedQuad quad;
    quad.dest = rect(4, 4, 12, 12);
    quad.texture_rect = quad.dest;
    // The matrices act from right to left: the centre (8, 8) moves to the origin, the square
    // turns, and the centre moves back. Corner (4, 4) lies at (-4, -4) from the centre and ends
    // near (6.5, 2.5), so the turned square stays inside the target and clear of its corners.
    glm::mat4 turn = glm::translate(glm::mat4(1.0f), glm::vec3(8, 8, 0));
    turn = glm::rotate(turn, glm::radians(30.0f), glm::vec3(0, 0, 1));
    quad.transform = glm::translate(turn, glm::vec3(-8, -8, 0));
    renderer_->Draw(camera_, White(), kFilterPlain, quad, false);
  }

  // Counts alpha bytes, every fourth from index 3, that are neither 0 nor 255. White drawn over a
  // clear background has its coverage as alpha: two of four samples hit give about 128.
  static int PartlyCovered(const std::vector<uint8_t>& pixels) {
    int n = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] != 0 && pixels[i] != 255;
    return n;
  }

  std::shared_ptr<GLResourceManager> gl_;
  // Borrowed from gl_; not to be used after TearDown releases gl_.
  orel::gfx::GraphicsManager* gm_ = nullptr;
  Camera camera_;
  std::unique_ptr<TexturedQuadRenderer> renderer_;
  std::unique_ptr<Texture> white_;
};

TEST_F(RenderTargetGlTest, TheDevelopmentMachineDecidesAgainstMultisampling) {
  EXPECT_FALSE(IsMsaaAvailable(gl_));
}

TEST_F(RenderTargetGlTest, MultisampledTargetResolvesIntoATextureTarget) {
  RenderTarget msaa(gl_, kAntialiasingMsaa, NEAREST);
  msaa.Resize(glm::ivec2(kSide, kSide));
  ASSERT_TRUE(msaa.msaa());
  GLint samples = 0;
  // The query reads the renderbuffer bound at the moment, so it relies on Resize leaving the new
  // one bound.
  gm_->GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
  msaa.Clear(camera_);
  DrawTurnedSquare();

  RenderTarget front(gl_);
  front.Resize(glm::ivec2(kSide, kSide));
  msaa.BlitTo(front);
  EXPECT_EQ(front.WorldBounds(), msaa.WorldBounds());
  std::vector<uint8_t> pixels;
  front.GetPixels(&pixels);
  // Row 8, column 8: byte (8 * 16 + 8) * 4 = 544, well inside the square at any angle.
  const size_t centre = (8 * kSide + 8) * 4;
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + centre, pixels.begin() + centre + 4),
            (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
            (std::vector<uint8_t>{0, 0, 0, 0}));
  // The turned edges are antialiased: some pixels are partly covered.
  EXPECT_GT(PartlyCovered(pixels), 4) << PartlyCovered(pixels);

  // Drawn without samples, every pixel is either covered or not.
  RenderTarget plain(gl_);
  plain.Resize(glm::ivec2(kSide, kSide));
  plain.Clear(camera_);
  DrawTurnedSquare();
  std::vector<uint8_t> hard;
  plain.GetPixels(&hard);
  EXPECT_EQ(PartlyCovered(hard), 0) << PartlyCovered(hard);
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetGlTest, MsaaBuffersResolveDirectlyIntoATexture) {
  ASSERT_EQ(MsaaColorFormat(), static_cast<GLenum>(GL_RGBA8));
  GLuint fb = 0, rb = 0;
  ASSERT_TRUE(GenerateMsaaBuffers(gl_, &fb, &rb, glm::ivec2(8, 8)));
  // No bind comes first: GenerateMsaaBuffers has left its framebuffer bound, and the clear goes
  // there.
  gm_->Viewport(0, 0, 8, 8);
  gm_->ClearColor(0, 1, 0, 1);
  gm_->Clear(GL_COLOR_BUFFER_BIT);

  GLuint texture_fb = 0, texture = 0;
  gm_->GenFramebuffers(1, &texture_fb);
  gm_->BindFramebuffer(GL_FRAMEBUFFER, texture_fb);
  gm_->GenTextures(1, &texture);
  gm_->BindTexture(GL_TEXTURE_2D, texture);
  // Null pixels allocate storage without filling it, so the green read below has to come from the
  // resolve.
  gm_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gm_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ResolveMsaaFramebuffer(gl_, texture_fb, fb, glm::ivec2(8, 8));
  gm_->BindFramebuffer(GL_FRAMEBUFFER, texture_fb);
  EXPECT_EQ(testing::ReadPixel(gm_, 7, 7), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  // No RenderTarget owns these names, so the test deletes them itself.
  gm_->DeleteTextures(1, &texture);
  gm_->DeleteFramebuffers(1, &texture_fb);
  gm_->DeleteFramebuffers(1, &fb);
  gm_->DeleteRenderbuffers(1, &rb);
}

TEST_F(RenderTargetGlTest, ReadBackStartsWithTheBottomRow) {
  RenderTarget target(gl_);
  target.Resize(glm::ivec2(kSide, kSide));
  target.Clear(camera_);
  TexturedQuad top;
  // World y grows upwards, so y from 8 to 16 is the upper half, which comes last in memory.
  top.dest = rect(0, kSide / 2, kSide, kSide);
  top.texture_rect = top.dest;
  renderer_->Draw(camera_, White(), kFilterPlain, top, false);
  std::vector<uint8_t> pixels;
  target.GetPixels(&pixels);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSide * kSide * 4));
  EXPECT_EQ(pixels[3], 0);                   // First in memory: the bottom row.
  EXPECT_EQ(pixels[pixels.size() - 1], 255);  // Last: the top row.
}

TEST_F(RenderTargetGlTest, SameSizeKeepsTheContentAndBlitToCopiesIt) {
  RenderTarget source(gl_);
  source.Resize(glm::ivec2(kSide, kSide));
  source.Clear(camera_, glm::vec4(1, 0, 0, 1));
  source.Resize(glm::ivec2(kSide, kSide));
  std::vector<uint8_t> pixels;
  source.GetPixels(&pixels);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
            (std::vector<uint8_t>{255, 0, 0, 255}));

  RenderTarget copy(gl_);
  copy.Resize(glm::ivec2(kSide, kSide));
  // A different camera and a blue fill make sure that equal bounds and equal pixels below can only
  // result from BlitTo replacing both.
  copy.Clear(testing::PixelCamera(4, 4), glm::vec4(0, 0, 1, 1));
  source.BlitTo(copy);
  EXPECT_EQ(copy.WorldBounds(), source.WorldBounds());
  std::vector<uint8_t> copied;
  copy.GetPixels(&copied);
  EXPECT_EQ(copied, pixels);
}

TEST_F(RenderTargetGlTest, BlitMovesASourceRectOntoADestinationRect) {
  RenderTarget source(gl_);
  source.Resize(glm::ivec2(kSide, kSide));
  source.Clear(camera_);
  TexturedQuad left;
  left.dest = rect(0, 0, kSide / 2, kSide);
  left.texture_rect = left.dest;
  renderer_->Draw(camera_, White(), kFilterPlain, left, false);

  RenderTarget screen(gl_);
  screen.Resize(glm::ivec2(kSide, kSide));
  screen.Clear(camera_);
  // Lands in screen, which its Clear bound last.
  source.Blit(camera_, ColorTintEffect{glm::vec4(0, 1, 0, 1)}, rect(0, 0, kSide / 2, kSide),
              rect(kSide / 2, 0, kSide, kSide));
  std::vector<uint8_t> pixels;
  screen.GetPixels(&pixels);
  // Row 4, columns 2 and 12: bytes 264 and 304. The left one staying clear shows that the white
  // half was moved, not also drawn at its old place.
  const size_t left_pixel = (4 * kSide + 2) * 4;
  const size_t right_pixel = (4 * kSide + 12) * 4;
  EXPECT_EQ(pixels[left_pixel + 3], 0);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + right_pixel, pixels.begin() + right_pixel + 4),
            (std::vector<uint8_t>{0, 255, 0, 255}));
}

}  // namespace
}  // namespace corvane
