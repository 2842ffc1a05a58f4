/*
 * Checks Texture against a live GL context: uploaded pixels read back unchanged, usage values
 * become sampling parameters, and move assignment swaps the two textures. The fixture makes a
 * GraphicsManager once its base class has set up the context, and each test on it builds its own
 * textures from that manager. The last test uses a fake context instead, because it stops at a
 * size check.
 */
#include "engine/rendering/baseGL/texture.h"

#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"
#include "test_support/gl_context.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

class TextureOnGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    gm_ = orel::gfx::GraphicsManager::Create();
    ASSERT_NE(gm_.Get(), nullptr);
  }
  // The manager goes first and the base class after it, the reverse of SetUp, so it is released
  // before the base tears anything down.
  void TearDown() override {
    gm_.Reset();
    GlContextTest::TearDown();
  }
  orel::gfx::GraphicsManagerPtr gm_;
};

TEST_F(TextureOnGlTest, TwoByTwoReadsBackInUploadOrder) {
  // The last texel has four different channel values with colour below alpha, so swapped channels
  // or a multiplication by alpha would show in the comparison.
  const std::vector<uint8_t> bytes = {255, 0, 0, 255,   0, 255, 0, 255,  // top row
                                      0, 0, 255, 255,   10, 20, 30, 40};
  testing::VectorClientBitmap bitmap(2, 2, BITMAP_FORMAT_RGBA_8888, bytes);
  Texture texture(gm_);
  TexturePixels pixels;
  EXPECT_FALSE(texture.ReadPixels(&pixels));
  ASSERT_TRUE(texture.LoadFromBitmap(bitmap, TextureParams(kPlainImage)));
  EXPECT_TRUE(texture.IsValid());
  ASSERT_TRUE(texture.ReadPixels(&pixels));
  EXPECT_EQ(pixels.width, 2);
  EXPECT_EQ(pixels.height, 2);
  // The memcmp below reads 16 bytes, so the four pixels must be asserted before it.
  ASSERT_EQ(pixels.pixels.size(), 4u);
  EXPECT_EQ(std::memcmp(pixels.pixels.data(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The bitmap is 4 x 4, square and a power of two, as the mipmaps of kGridTile require. The bare
// usage 7 expects the same parameters as kPlainImage.
TEST_F(TextureOnGlTest, UsageParametersReachGl) {
  struct Case {
    int32_t usage;
    GLint min, mag, wrap;
  } cases[] = {
      {kPlainImage, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {kNinePatchImage, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
      {kAlphaHitTestImage, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {kGridTile, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT},
      {7, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
  };
  for (const Case& c : cases) {
    Texture texture(gm_);
    ASSERT_TRUE(texture.LoadFromBitmap(testing::VectorClientBitmap::Filled(4, 4, 0xFFFFFFFF),
                                       TextureParams(c.usage)));
    // GL answers parameter queries for the texture currently bound to the target, so the bind has
    // to come before them.
    texture.Bind(GL_TEXTURE0);
    GLint value = 0;
    gm_->GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, c.min) << c.usage;
    gm_->GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, c.mag) << c.usage;
    gm_->GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, c.wrap) << c.usage;
    gm_->GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, c.wrap) << c.usage;
  }
}

TEST_F(TextureOnGlTest, MovingInHandsTheOldTextureToTheTemporary) {
  Texture target(gm_);
  ASSERT_TRUE(target.LoadFromBitmap(testing::VectorClientBitmap::Filled(2, 2, 0xFF0000FF),
                                    TextureParams(0)));
  const GLuint old_handle = target.handle();
  Texture fresh(gm_);
  ASSERT_TRUE(fresh.LoadFromBitmap(testing::VectorClientBitmap::Filled(4, 2, 0x00FF00FF),
                                   TextureParams(0)));
  const GLuint fresh_handle = fresh.handle();
  // Assignment swaps instead of deleting: fresh is read again below because it now owns the old
  // texture.
  target = std::move(fresh);
  EXPECT_EQ(target.handle(), fresh_handle);
  EXPECT_EQ(target.size(), glm::ivec2(4, 2));
  EXPECT_EQ(fresh.handle(), old_handle);
  fresh.Reset();
  EXPECT_FALSE(fresh.IsValid());
  EXPECT_EQ(gm_->IsTexture(old_handle), GL_FALSE);
  EXPECT_EQ(gm_->IsTexture(fresh_handle), GL_TRUE);
}

// Both 2 and 4 are powers of two, so this size fails on the comparison of width and height alone.
TEST(TextureDeathTest, MipmapsNeedASquarePowerOfTwo) {
  testing::FakeGlContext context;
  orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
  Texture texture(gm);
  std::vector<uint8_t> pixels(2 * 4 * 4, 0);
  EXPECT_EXPECT_FAILS(
      texture.Load(pixels.data(), GL_RGBA, glm::ivec2(2, 4), BITMAP_FORMAT_RGBA_8888,
                   TextureParams(kGridTile)),
      "size_.x == size_.y && util::IsPowerOf2(size_.x)");
}

}  // namespace
}  // namespace corvane
