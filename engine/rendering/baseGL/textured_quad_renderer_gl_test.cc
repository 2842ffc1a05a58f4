/*
 * Draws small textures through TexturedQuadRenderer into a 64 x 64 surface and compares the pixels
 * read back with values worked out on the CPU. The fixture builds the GL resources, the renderer
 * and a camera with one world unit to the pixel, then leaves the screen transparent with blending
 * on. The filters are checked against FilterOnCpu, which repeats their formulas, and the other
 * effects against known colours or against the plain filter's picture. A test that draws more than
 * once calls Clear in between, because blending would otherwise mix the new picture with the last.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using Rgba = std::vector<int>;

constexpr int kSize = 64;
const Rgba kNothing = {0, 0, 0, 0};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};

// A bitmap of RGBA pixels given top row first.
testing::VectorClientBitmap Bitmap(int w, int h, const std::vector<Rgba>& pixels) {
  // The bytes are packed in the order given, four to a pixel, so w * h pixels of four channels are
  // expected.
  std::vector<uint8_t> bytes;
  for (const Rgba& p : pixels) {
    for (int c : p) bytes.push_back(static_cast<uint8_t>(c));
  }
  return testing::VectorClientBitmap(w, h, BITMAP_FORMAT_RGBA_8888, bytes);
}

// Textures drawn for real into the 64 x 64 pbuffer; world units are pixels, so a quad
// over (0, 0)-(64, 64) covers the screen.
class TexturedQuadRendererGlTest : public testing::GlContextTest {
 protected:
  // The renderer does not bind a framebuffer, set the viewport or enable blending itself, so the
  // fixture does it here.
  void SetUp() override {
    GlContextTest::SetUp();
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    renderer_ = std::make_unique<TexturedQuadRenderer>(gl_);
    camera_ = testing::PixelCamera(kSize, kSize);
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, kSize, kSize);
    gm_->Enable(GL_BLEND);
    Clear();
  }
  // The renderer shares ownership of the GL resources, so both are released, renderer first,
  // before the base class tears down the context.
  void TearDown() override {
    renderer_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }

  void Clear() {
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }

  // NEAREST keeps the edges between texels sharp, so a pixel inside a texel's area has exactly
  // that texel's colour.
  std::unique_ptr<Texture> MakeTexture(const testing::VectorClientBitmap& bitmap,
                                       TextureMapping mapping = NEAREST) {
    auto texture = std::make_unique<Texture>(gl_->graphics_manager);
    TextureParams params;
    params.minify = mapping;
    params.magnify = mapping;
    EXPECT_TRUE(texture->LoadFromBitmap(bitmap, params));
    return texture;
  }

  // Red, green over blue, white (top row first).
  std::unique_ptr<Texture> Quadrants() {
    return MakeTexture(Bitmap(2, 2, {kRed, kGreen, kBlue, kWhite}));
  }

  Rgba Pixel(int x, int y) {
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    return Rgba(p.begin(), p.end());
  }
  // GL returns rows from the bottom up, so byte 0 belongs to the lower left pixel.
  std::vector<uint8_t> Screen() {
    std::vector<uint8_t> all(kSize * kSize * 4);
    gm_->ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return all;
  }
  static TexturedQuad FullQuad() {
    TexturedQuad quad;
    quad.dest = rect(0, 0, kSize, kSize);
    quad.texture_rect = rect(0, 0, kSize, kSize);
    return quad;
  }
  // Finds the largest difference before it reports, so a mismatch gives one message and not
  // thousands. The byte index is turned back into a place: byte 1000 is pixel 250, which is x 58,
  // y 3, channel 0.
  static void ExpectClose(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                          int tolerance) {
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::abs(a[i] - b[i]) > worst) {
        worst = std::abs(a[i] - b[i]);
        where = i;
      }
    }
    EXPECT_LE(worst, tolerance) << "pixel " << where / 4 % kSize << "," << where / 4 / kSize
                                << " channel " << where % 4 << ": " << int(a[where]) << " vs "
                                << int(b[where]);
  }

  std::shared_ptr<GLResourceManager> gl_;
  // Borrowed from gl_, so it must not be used once gl_ is reset.
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<TexturedQuadRenderer> renderer_;
  Camera camera_;
};

// The smoothstep curve on a clamped input: 0 and below give 0, 1 and above give 1, and 0.25 gives
// 0.156.
float Smooth(float t) {
  t = std::min(1.0f, std::max(0.0f, t));
  return t * t * (3 - 2 * t);
}

// The filters' formulas, for a texel c at texture coordinate uv.
glm::vec4 FilterOnCpu(TextureFilter f, glm::vec4 c, glm::vec2 uv) {
  // Distance from the middle of the picture, 0 at the centre and 0.707 at a corner; the round
  // vignettes below depend on it.
  const float d = glm::distance(uv, glm::vec2(0.5f, 0.5f));
  switch (f) {
    case kFilterPlain:
      return c;
    // For the texel (100, 150, 50) the weighted sum is 0.490 and the curve makes it 0.485, so all
    // three channels come out near 124.
    case kFilterBlackWhite: {
      const float l = Smooth(0.3f * c.r + 0.6f * c.g + 0.1f * c.b);
      return glm::vec4(l, l, l, 1);
    }
    // Full strength up to d = 0.2, fading towards 0 at d = 0.8. A corner lies at 0.707, so it
    // stays faintly visible.
    case kFilterSepia: {
      const float v = Smooth((0.8f - d) / 0.6f);
      return glm::vec4(v * (0.39f * c.r + 0.77f * c.g + 0.18f * c.b),
                       v * (0.35f * c.r + 0.67f * c.g + 0.17f * c.b),
                       v * (0.27f * c.r + 0.53f * c.g + 0.13f * c.b), 1);
    }
    // Full strength up to d = 0.4 and black from d = 0.6 on, so the corners vanish completely.
    case kFilterNightvision: {
      const float v = Smooth((0.6f - d) / 0.2f);
      return glm::vec4(v * (0.39f * c.r + 0.35f * c.g + 0.27f * c.b),
                       v * (0.77f * c.r + 0.67f * c.g + 0.53f * c.b),
                       v * (0.18f * c.r + 0.17f * c.g + 0.13f * c.b), 1);
    }
    // The larger of the two axis distances makes the vignette square. It is at most 0.5, so at the
    // edge v is Smooth(0.444) = 0.417 and never reaches 0.
    case kFilterBurn: {
      const float m = std::max(std::abs(uv.x - 0.5f), std::abs(uv.y - 0.5f));
      const float v = Smooth((0.7f - m) / 0.45f);
      const glm::vec3 w = glm::vec3(c) + glm::vec3(0.2f, 0.07f, 0.02f);
      return glm::vec4(glm::clamp(v * w, 0.0f, 1.0f), 1);
    }
    // The cubics can leave the range 0 to 1: a red of 0 gives -0.054. The caller clamps the
    // result.
    case kFilterMimas:
      return glm::vec4(-0.6f * c.r * c.r * c.r + 0.565f * c.r * c.r + 1.07f * c.r - 0.054f,
                       -0.132f * c.g * c.g * c.g - 0.325f * c.g * c.g + 1.516f * c.g - 0.071f,
                       0.62f * c.b * c.b * c.b - 1.257f * c.b * c.b + 1.623f * c.b + 0.015f, 1);
    // Channels below 0.25 are pushed further down by their distance from it; for alpha the limit
    // is 1. A red of 10 gives 0.067 - 0.211, which is clamped to 0 later, and an opaque alpha
    // comes out as 0.995, about 254.
    case kFilterSaturate: {
      glm::vec4 out;
      const glm::vec4 reduction =
          glm::clamp(glm::vec4(0.25f, 0.25f, 0.25f, 1.0f) - c, 0.0f, 1.0f);
      for (int i = 0; i < 4; ++i) out[i] = Smooth((c[i] + 0.15f) / 1.2f) - reduction[i];
      return out;
    }
  }
  return c;
}

TEST_F(TexturedQuadRendererGlTest, EachFilterMatchesItsFormula) {
  // The dark third texel drives some formulas below zero, so the clamping is tested as well.
  const std::vector<Rgba> texels = {{100, 150, 50, 255}, {30, 200, 220, 255}, {10, 20, 5, 255}};
  // The centre (d close to 0) and a corner pixel (d about 0.69).
  const std::vector<glm::ivec2> pixels = {{32, 32}, {0, 0}, {50, 20}};
  for (const Rgba& texel : texels) {
    // A single texel gives the same colour all over, so differences between the pixels come from
    // uv alone.
    std::unique_ptr<Texture> texture = MakeTexture(Bitmap(1, 1, {texel}));
    const glm::vec4 c(texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f);
    for (int f = 0; f < 7; ++f) {
      Clear();
      renderer_->Draw(camera_, *texture, static_cast<TextureFilter>(f), FullQuad(), false);
      for (glm::ivec2 p : pixels) {
        // The shader runs at pixel centres, hence the half: pixel 0 has the coordinate 0.0078.
        // Without flip_y, v grows with y as it does here.
        const glm::vec2 uv((p.x + 0.5f) / kSize, (p.y + 0.5f) / kSize);
        // The target stores 8 bits a channel, so results are clamped before scaling. Blending over
        // a cleared screen adds nothing to them.
        const glm::vec4 expected =
            glm::clamp(FilterOnCpu(static_cast<TextureFilter>(f), c, uv), 0.0f, 1.0f) * 255.0f;
        const Rgba got = Pixel(p.x, p.y);
        for (int i = 0; i < 4; ++i) {
          EXPECT_NEAR(got[i], expected[i], 2.0)
              << "filter " << f << " texel " << texel[0] << "," << texel[1] << "," << texel[2]
              << " pixel " << p.x << "," << p.y << " channel " << i;
        }
      }
    }
  }
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TexturedQuadRendererGlTest, SepiaFadesTowardsTheCorners) {
  // For a grey texel the three red weights simply add up, 0.39 + 0.77 + 0.18 = 1.34, which gives
  // about 171.5 at full strength.
  std::unique_ptr<Texture> texture = MakeTexture(Bitmap(1, 1, {{128, 128, 128, 255}}));
  renderer_->Draw(camera_, *texture, kFilterSepia, FullQuad(), false);
  // Full sepia at the centre; at the corner pixel (d = 0.696) the vignette is
  // s(0.173) = 0.080, close to the s(0.155) = 0.065 of the very corner.
  const double red = 1.34 * 128;
  EXPECT_NEAR(Pixel(32, 32)[0], red, 2);
  EXPECT_NEAR(Pixel(0, 0)[0], red * 0.080, 2);
  EXPECT_LT(Pixel(0, 0)[0], Pixel(32, 32)[0] / 10);
}

TEST_F(TexturedQuadRendererGlTest, WholeTextureFlippedAndHalves) {
  // Each texel covers 32 x 32 pixels, so the coordinates 8 and 56 used below lie well inside the
  // quadrants.
  std::unique_ptr<Texture> texture = Quadrants();
  // Without flip_y the bitmap's first row lies at the bottom.
  renderer_->Draw(camera_, *texture, kFilterPlain, FullQuad(), false);
  EXPECT_EQ(Pixel(8, 8), kRed);
  EXPECT_EQ(Pixel(56, 8), kGreen);
  EXPECT_EQ(Pixel(8, 56), kBlue);
  EXPECT_EQ(Pixel(56, 56), kWhite);

  Clear();
  renderer_->Draw(camera_, *texture, kFilterPlain, FullQuad(), true);
  EXPECT_EQ(Pixel(8, 56), kRed);
  EXPECT_EQ(Pixel(56, 56), kGreen);
  EXPECT_EQ(Pixel(8, 8), kBlue);
  EXPECT_EQ(Pixel(56, 8), kWhite);

  // The left half of the world rect shows the left half of the picture.
  Clear();
  TexturedQuad half = FullQuad();
  half.dest = rect(0, 0, kSize / 2, kSize);
  renderer_->Draw(camera_, *texture, kFilterPlain, half, true);
  EXPECT_EQ(Pixel(8, 56), kRed);
  EXPECT_EQ(Pixel(8, 8), kBlue);
  // The half quad ends at x = 32, so nothing may be drawn here.
  EXPECT_EQ(Pixel(40, 56), kNothing);

  // A translation moves that half without changing which half shows.
  Clear();
  half.transform = glm::translate(glm::mat4(1.0f), glm::vec3(kSize / 2, 0, 0));
  renderer_->Draw(camera_, *texture, kFilterPlain, half, true);
  EXPECT_EQ(Pixel(40, 56), kRed);
  EXPECT_EQ(Pixel(40, 8), kBlue);
  EXPECT_EQ(Pixel(8, 56), kNothing);
}

TEST_F(TexturedQuadRendererGlTest, NeutralTintAndStillBlurEqualThePlainFilter) {
  // A 4 x 4 picture with translucent texels.
  std::vector<Rgba> texels;
  for (int i = 0; i < 16; ++i) {
    // Alpha falls from 255 to 135, and taking the colours modulo alpha keeps them below it, as
    // premultiplied texels must be.
    const int a = 255 - i * 8;
    texels.push_back({(i * 13) % a, (i * 29) % a, (i * 7) % a, a});
  }
  std::unique_ptr<Texture> texture = MakeTexture(Bitmap(4, 4, texels), NEAREST);
  renderer_->Draw(camera_, *texture, kFilterPlain, FullQuad(), true);
  const std::vector<uint8_t> plain = Screen();

  Clear();
  renderer_->Draw(camera_, *texture, ColorTintEffect{glm::vec4(1, 1, 1, 1)}, FullQuad(), true);
  // Multiplying by one must not change a single bit, so no tolerance is given; the blur below is
  // allowed one step.
  ExpectClose(Screen(), plain, 0);

  // The blur ignores dest and transform and always covers texture_rect.
  Clear();
  TexturedQuad odd = FullQuad();
  odd.dest = rect(4, 4, 10, 10);
  odd.transform = glm::translate(glm::mat4(1.0f), glm::vec3(20, 0, 0));
  renderer_->Draw(camera_, *texture, MotionBlurEffect{glm::mat4(1.0f)}, odd, true);
  ExpectClose(Screen(), plain, 1);

  // A real displacement smears the picture.
  Clear();
  renderer_->Draw(camera_, *texture,
                  MotionBlurEffect{glm::translate(glm::mat4(1.0f), glm::vec3(32, 0, 0))},
                  FullQuad(), true);
  EXPECT_NE(Screen(), plain);
}

TEST_F(TexturedQuadRendererGlTest, TintMultipliesTheTexel) {
  // With this tint 200 * 0.5 and 100 * 1 both give 100, and 50 * 0 gives exactly 0.
  std::unique_ptr<Texture> texture = MakeTexture(Bitmap(1, 1, {{200, 100, 50, 255}}));
  renderer_->Draw(camera_, *texture, ColorTintEffect{glm::vec4(0.5f, 1.0f, 0.0f, 1.0f)},
                  FullQuad(), false);
  const Rgba p = Pixel(32, 32);
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_NEAR(p[1], 100, 1);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 255);
}

TEST_F(TexturedQuadRendererGlTest, MaskFollowsTheBackgroundColour) {
  // Opaque left column, transparent right column.
  std::unique_ptr<Texture> texture =
      MakeTexture(Bitmap(2, 1, {{10, 20, 30, 255}, {0, 0, 0, 0}}));
  // The mask's own colour is red, so red on the screen would mean that use_background_color was
  // ignored.
  const MaskToBgEffect mask{true, glm::vec4(1, 0, 0, 1)};
  gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(0, 0, 1, 1));
  renderer_->Draw(camera_, *texture, mask, FullQuad(), false);
  EXPECT_EQ(Pixel(8, 32), kBlue);
  EXPECT_EQ(Pixel(56, 32), kNothing);

  Clear();
  // A second colour with the same mask shows that the background is looked up at the draw and not
  // remembered from the first one.
  gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(0, 1, 0, 1));
  renderer_->Draw(camera_, *texture, mask, FullQuad(), false);
  EXPECT_EQ(Pixel(8, 32), kGreen);

  // Without use_background_color the effect's own colour paints.
  Clear();
  renderer_->Draw(camera_, *texture, MaskToBgEffect{false, glm::vec4(1, 0, 0, 1)}, FullQuad(),
                  false);
  EXPECT_EQ(Pixel(8, 32), kRed);
}

}  // namespace
}  // namespace corvane
