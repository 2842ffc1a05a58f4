/*
 * Checks the colour conversions against hand-worked tables and round trips. Packing and unpacking
 * are compared exactly, because each result is a whole word or the same float division as the
 * expected value. HSV results go through a tolerance matcher, since their divisions and products
 * round.
 */
#include "engine/colors/colors.h"

#include <limits>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The negated <= makes a NaN channel fail, where a plain > test would let it pass.
MATCHER_P(NearColor, expected, "") {
  for (int i = 0; i < 4; ++i) {
    if (!(std::abs(arg[i] - expected[i]) <= 1e-6f)) return false;
  }
  return true;
}

// Truncation shows in 0.999 * 255 = 254.745, which packs as 0xFE, and 0.25 * 255 = 63.75, which
// packs as 0x3F. Out-of-range, infinite and NaN channels share rows with ordinary ones, so a value
// landing in the wrong byte is noticed too.
TEST(ColorPackingTest, PacksTruncatingAndClampingInEachByteOrder) {
  struct Case {
    glm::vec4 color;
    uint32_t rgba, argb, abgr;
  } cases[] = {
      {{0.5f, -0.2f, 1.7f, 1}, 0x7F00FFFF, 0xFF7F00FF, 0xFFFF007F},
      {{1, 0, 0, 128 / 255.0f}, 0xFF000080, 0x80FF0000, 0x800000FF},
      {{0.999f, 1, 0, 0}, 0xFEFF0000, 0x00FEFF00, 0x0000FFFE},
      {{kNaN, 0, -kNaN, 0.25f}, 0xFF00FF3F, 0x3FFF00FF, 0x3FFF00FF},
      {{1e30f, -1e30f, std::numeric_limits<float>::infinity(), 0}, 0xFF00FF00, 0x00FF00FF,
       0x00FF00FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vec4ToUintRGBA(c.color), c.rgba) << std::hex << c.rgba;
    EXPECT_EQ(Vec4ToUintARGB(c.color), c.argb) << std::hex << c.argb;
    EXPECT_EQ(Vec4ToUintABGR(c.color), c.abgr) << std::hex << c.abgr;
  }
}

TEST(ColorPackingTest, UnpacksEachByteOrderIntoItsChannels) {
  // Four different bytes, so exchanging two channels cannot go unnoticed.
  const glm::vec4 expected(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f);
  EXPECT_EQ(UintToVec4RGBA(0x11223344), expected);
  EXPECT_EQ(UintToVec4ARGB(0x44112233), expected);
  EXPECT_EQ(UintToVec4ABGR(0x44332211), expected);
  EXPECT_EQ(UintToVec4RGBA(0xFF000080), glm::vec4(1, 0, 0, 128 / 255.0f));
}

// Packing truncates, so a byte would drop by one if byte / 255 * 255 landed just below the whole
// number. The loop rules this out for all 256 values.
TEST(ColorPackingTest, EveryByteSurvivesUnpackingAndPacking) {
  for (uint32_t b = 0; b <= 255; ++b) {
    // A different byte in every place, so a swapped order shows.
    uint32_t word = (b << 24) | (((b + 1) & 0xFF) << 16) | (((b + 2) & 0xFF) << 8) |
                    ((b + 3) & 0xFF);
    EXPECT_EQ(Vec4ToUintRGBA(UintToVec4RGBA(word)), word) << b;
    EXPECT_EQ(Vec4ToUintARGB(UintToVec4ARGB(word)), word) << b;
    EXPECT_EQ(Vec4ToUintABGR(UintToVec4ABGR(word)), word) << b;
  }
}

// In the NaN row the colour becomes (0, 0.5, 0.25): green is the maximum and d = 0.5, so the hue
// is 0.25 / 0.5 + 2 = 2.5 sixths, or 5/12 of a turn.
TEST(HsvTest, RgbToHsvTable) {
  struct Case {
    glm::vec4 rgba, hsva;
  } cases[] = {
      {{1, 0, 0, 1}, {0, 1, 1, 1}},
      {{0, 1, 0, 0.5f}, {1 / 3.0f, 1, 1, 0.5f}},
      {{0, 0, 1, 1}, {2 / 3.0f, 1, 1, 1}},
      {{1, 0, 1, 1}, {5 / 6.0f, 1, 1, 1}},  // Magenta wraps into the red sector.
      {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
      {{0, 0, 0, 0.25f}, {0, 0, 0, 0.25f}},
      {{1, 0.5f, 0, 1}, {1 / 12.0f, 1, 1, 1}},
      {{kNaN, 0.5f, 0.25f, 1}, {5 / 12.0f, 1, 0.5f, 1}},  // NaN counts as 0.
  };
  for (const Case& c : cases) {
    EXPECT_THAT(RGBtoHSV(c.rgba), NearColor(c.hsva))
        << c.rgba.r << " " << c.rgba.g << " " << c.rgba.b;
  }
}

// Worked row: hue 1/12, saturation 0.5, value 0.8 gives h = 0.5, c = 0.4, x = 0.2 and m = 0.4,
// hence (0.8, 0.6, 0.4).
TEST(HsvTest, HsvToRgbTableWrapsTheHue) {
  struct Case {
    glm::vec4 hsva, rgba;
  } cases[] = {
      {{1 / 3.0f, 1, 1, 1}, {0, 1, 0, 1}},
      {{1.5f, 1, 1, 1}, {0, 1, 1, 1}},
      {{0.5f, 1, 1, 1}, {0, 1, 1, 1}},
      {{-0.25f, 1, 1, 1}, {0.5f, 0, 1, 1}},
      {{0.75f, 1, 1, 1}, {0.5f, 0, 1, 1}},
      {{5 / 6.0f, 1, 1, 0.5f}, {1, 0, 1, 0.5f}},
      {{0.2f, 0, 0.75f, 1}, {0.75f, 0.75f, 0.75f, 1}},
      {{1 / 12.0f, 0.5f, 0.8f, 1}, {0.8f, 0.6f, 0.4f, 1}},
      {{-1e-9f, 1, 1, 1}, {1, 0, 0, 1}},  // Rounds up to a whole turn: still red.
  };
  for (const Case& c : cases) {
    EXPECT_THAT(HSVtoRGB(c.hsva), NearColor(c.rgba)) << c.hsva.x;
  }
}

// The grid includes black and ties for the largest channel, where the first matching branch
// decides the hue.
TEST(HsvTest, RoundTripsThroughHsv) {
  for (float r : {0.0f, 0.2f, 1.0f}) {
    for (float g : {0.0f, 0.6f, 1.0f}) {
      for (float b : {0.0f, 0.3f, 0.9f}) {
        glm::vec4 c(r, g, b, 0.7f);
        EXPECT_THAT(HSVtoRGB(RGBtoHSV(c)), NearColor(c)) << r << " " << g << " " << b;
      }
    }
  }
}

TEST(PremultiplyTest, PremultipliesAndRestores) {
  // Halves and quarters are exact in binary, so exact equality holds both ways.
  glm::vec4 straight(1, 0.5f, 0, 0.5f);
  glm::vec4 premultiplied = RGBtoRGBPremultiplied(straight);
  EXPECT_EQ(premultiplied, glm::vec4(0.5f, 0.25f, 0, 0.5f));
  EXPECT_EQ(RGBPremultipliedtoRGB(premultiplied), straight);
  // Fully transparent: no division by zero.
  EXPECT_EQ(RGBPremultipliedtoRGB(glm::vec4(0, 0, 0, 0)), glm::vec4(0, 0, 0, 0));
  // Colour left under a zero alpha is dropped, not divided to infinity.
  EXPECT_EQ(RGBPremultipliedtoRGB(glm::vec4(0.5f, 0.2f, 0, 0)), glm::vec4(0, 0, 0, 0));
}

}  // namespace
}  // namespace corvane
