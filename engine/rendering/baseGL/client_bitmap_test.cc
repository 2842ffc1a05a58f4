/*
 * Table tests for the pixel format helpers, the bitmap check, the power-of-two test and the
 * texture parameters chosen by usage. Most tables pair an input with its expected result. The
 * cases for values outside an enum show which functions end in a fatal error and which fall back
 * to a default.
 */
#include "engine/rendering/baseGL/client_bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/texture_params.h"
#include "engine/util/stringprintf.h"
#include "engine/util/funcs/power_of_two.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

// The vector's size doubles as the texel size, so a wrong bytes-per-texel value would fail either
// the whole-texel call or the one that is a byte short. For RGBA_4444, 12 34 holds the digits 1,
// 2, 3, 4 and expands to 11 22 33 44.
TEST(ExpandToRGBA8888Test, FormatTable) {
  struct Case {
    ImageFormat format;
    std::vector<uint8_t> texel;
    uint32_t rgba;
  } cases[] = {
      {BITMAP_FORMAT_RGB_565, {0xF8, 0x1F}, 0xFF00FFFFu},
      {BITMAP_FORMAT_RGB_565, {0x07, 0xE0}, 0x00FF00FFu},
      {BITMAP_FORMAT_RGBA_4444, {0x12, 0x34}, 0x11223344u},
      {BITMAP_FORMAT_A_8, {0x80}, 0x00000080u},
      {BITMAP_FORMAT_BGRA_8888, {1, 2, 3, 4}, 0x03020104u},
      {BITMAP_FORMAT_RGBA_8888, {1, 2, 3, 4}, 0x01020304u},
      {BITMAP_FORMAT_RGB_888, {9, 8, 7}, 0x090807FFu},
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    const uint8_t* texel = c.texel.data();
    EXPECT_TRUE(ExpandToRGBA8888(c.format, texel, texel + c.texel.size(), &out));
    EXPECT_EQ(out, c.rgba) << ImageFormatName(c.format);
    // One byte short of a whole texel.
    out = 0;
    EXPECT_FALSE(ExpandToRGBA8888(c.format, texel, texel + c.texel.size() - 1, &out));
    EXPECT_EQ(out, 0xFFFFFFFFu);
  }
}

TEST(ClientBitmapTest, TextsAndTexelSizes) {
  // Four bytes are far too few for 640 x 480, which does not matter here: the text gives the
  // claimed size and the address and reads no pixels.
  testing::VectorClientBitmap bitmap(640, 480, BITMAP_FORMAT_RGBA_8888,
                                     std::vector<uint8_t>(4, 0));
  EXPECT_EQ(bitmap.ToString(),
            StringPrintf("size:  ImageSize(width: 640, height 480), format BITMAP_FORMAT_RGBA_8888, "
                         "address %p",
                         bitmap.pixelData()));
  EXPECT_STREQ(ImageFormatName(static_cast<ImageFormat>(5)), "(unknown image format!)");
  EXPECT_EQ(bytesPerTexelForFormat(BITMAP_FORMAT_RGB_888), 3u);
  EXPECT_FATAL(bytesPerTexelForFormat(BITMAP_FORMAT_NONE),
               "attempt to calculate bytes per texel on unsupported format BITMAP_FORMAT_NONE");
  GLenum format = 0, type = 0;
  // BGRA has a texel size but no GL upload format, so this conversion is fatal where
  // bytesPerTexelForFormat is not.
  EXPECT_FATAL(GlTextureFormat(BITMAP_FORMAT_BGRA_8888, &format, &type),
               "unknown imageformat BITMAP_FORMAT_BGRA_8888 while attempting to convert to gl "
               "values");
}

TEST(ClientBitmapTest, CheckNamesWhatIsWrong) {
  // Failing rows mostly break one rule alone. 17 x 1 has its correct 68 bytes and fails on the
  // side limit of 16; BGRA has its correct 16 bytes and fails on the format. The RGB_565 row, 3 x
  // 2 = 6 bytes, shows that rows are not padded.
  struct Case {
    int32_t width;
    int32_t height;
    ImageFormat format;
    size_t bytes;
    bool ok;
  } cases[] = {
      {2, 2, BITMAP_FORMAT_RGBA_8888, 16, true},
      {3, 1, BITMAP_FORMAT_RGB_565, 6, true},
      {0, 2, BITMAP_FORMAT_RGBA_8888, 0, false},
      {2, -1, BITMAP_FORMAT_RGBA_8888, 8, false},
      {2, 2, BITMAP_FORMAT_RGBA_8888, 12, false},
      {16, 16, BITMAP_FORMAT_RGBA_8888, 1024, true},  // Exactly the largest side.
      {17, 1, BITMAP_FORMAT_RGBA_8888, 68, false},
      {2, 2, BITMAP_FORMAT_BGRA_8888, 16, false},
  };
  for (const Case& c : cases) {
    testing::VectorClientBitmap bitmap(c.width, c.height, c.format,
                                       std::vector<uint8_t>(c.bytes, 1));
    // An empty message means the bitmap is accepted.
    EXPECT_EQ(CheckClientBitmap(bitmap, 16).empty(), c.ok)
        << c.width << "x" << c.height << " " << c.bytes;
  }
}

TEST(PowerOfTwoTest, ZeroAndNegativesAreNot) {
  // Zero needs care because the common bit test n & (n - 1) gives 0 for it, just as it does for a
  // real power of two.
  EXPECT_FALSE(util::IsPowerOf2(0));
  EXPECT_FALSE(util::IsPowerOf2(-4));
  EXPECT_FALSE(util::IsPowerOf2(6));
  EXPECT_TRUE(util::IsPowerOf2(1));
  EXPECT_TRUE(util::IsPowerOf2(4096));
}

// Usage 7 is not a known value and gets the same parameters as usage 0. Usage 3 is the one row
// that repeats and uses mipmaps.
TEST(TextureParamsTest, UsageTableAndFallbacks) {
  struct Case {
    int32_t usage;
    GLint wrap, min, mag;
    bool mipmaps, hit_test, nine_patch;
  } cases[] = {
      {0, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, false, false},
      {1, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, false, false, true},
      {2, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, true, false},
      {3, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, true, false, false},
      {7, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, false, false},
  };
  for (const Case& c : cases) {
    TextureParams p(c.usage);
    EXPECT_EQ(GlTextureWrap(p.wrap_s), c.wrap) << c.usage;
    EXPECT_EQ(GlTextureWrap(p.wrap_t), c.wrap) << c.usage;
    EXPECT_EQ(GlTextureMapping(p.minify, p.use_mipmaps), c.min) << c.usage;
    // GL has no mipmapped filters for magnification, so the flag is false here whatever the usage
    // asks for.
    EXPECT_EQ(GlTextureMapping(p.magnify, false), c.mag) << c.usage;
    EXPECT_EQ(p.use_mipmaps, c.mipmaps);
    EXPECT_EQ(p.hit_test_by_alpha, c.hit_test);
    EXPECT_EQ(p.read_nine_patch, c.nine_patch);
  }
  // Capture starts after the table, so the exact list below holds the messages of the two fallback
  // calls. Both calls still return a usable GL value: linear filtering and clamping to the edge.
  testing::LogCapture log;
  EXPECT_EQ(GlTextureMapping(static_cast<TextureMapping>(9), false), GL_LINEAR);
  EXPECT_EQ(GlTextureWrap(static_cast<TextureWrap>(9)), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"Unrecognized texture mapping: 9",
                                      "Unrecognized texture wrap format: 9"}));
}

}  // namespace
}  // namespace corvane
