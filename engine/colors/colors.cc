/*
 * Converts float RGBA colours to and from HSV, premultiplied alpha and packed 32-bit words. The
 * packers share one helper that takes channels in byte order, so the layouts differ only in
 * argument order; the unpackers differ only in their shifts. Inside the HSV pair, hue is counted
 * in sixths of a turn, which makes each sector one unit wide.
 */
#include "engine/colors/colors.h"

#include <algorithm>
#include <cmath>

#include "engine/util/dbg/errors.h"

namespace corvane {

namespace {

uint32_t ChannelToByte(float c) {
  // Must come before the cast: NaN passes both the comparison and std::min unchanged, and
  // converting it to an integer is undefined.
  if (std::isnan(c)) return 255;
  if (c < 0) return 0;
  // The cast truncates: 0.5 gives 127.5, hence 127.
  return static_cast<uint32_t>(std::min(c, 1.0f) * 255.0f);
}

float ByteToChannel(uint32_t word, int shift) {
  return static_cast<float>((word >> shift) & 0xFF) / 255.0f;
}

// The bytes of (first, second, third, fourth) from the most significant down.
uint32_t PackBytes(float first, float second, float third, float fourth) {
  return (ChannelToByte(first) << 24) | (ChannelToByte(second) << 16) |
         (ChannelToByte(third) << 8) | ChannelToByte(fourth);
}

float NanToZero(float v) { return std::isnan(v) ? 0.0f : v; }

}  // namespace

glm::vec4 RGBtoHSV(const glm::vec4& rgba) {
  // With NaN gone, max equals one of the three channels, so one of the branches below matches.
  const float r = NanToZero(rgba.r);
  const float g = NanToZero(rgba.g);
  const float b = NanToZero(rgba.b);
  const float max = std::max(r, std::max(g, b));
  const float min = std::min(r, std::min(g, b));
  const float d = max - min;
  float hue = 0;  // In sixths of a turn.
  if (d != 0) {
    if (max == r) {
      float x = (g - b) / d;
      // Wraps a negative x into [0, 6): magenta has x = -1, floor(-1 / 6) = -1, so hue = 5.
      hue = x - 6 * std::floor(x / 6);
    } else if (max == g) {
      hue = (b - r) / d + 2;
    } else if (max == b) {
      hue = (r - g) / d + 4;
    } else {
      CV_EXPECT(false);
    }
  }
  // Without the d test, black would compute 0 / 0.
  return glm::vec4(hue * 60 / 360, d != 0 ? d / max : 0.0f, max, rgba.a);
}

glm::vec4 HSVtoRGB(const glm::vec4& hsva) {
  // Keeps only the fraction of a turn, so -0.25 becomes 0.75 and h = 4.5.
  const float h = (hsva.x - std::floor(hsva.x)) * 360 / 60;
  const float c = hsva.y * hsva.z;
  // The middle channel rises and falls over each pair of sectors: h = 4.5 leaves 0.5 after
  // removing multiples of 2, so x = c / 2.
  const float x = c * (1 - std::fabs(h - 2 * std::floor(h / 2) - 1));
  // The smallest channel, added back to all three at the end.
  const float m = hsva.z - c;
  glm::vec3 rgb;
  if (h < 1) {
    rgb = glm::vec3(c, x, 0);
  } else if (h < 2) {
    rgb = glm::vec3(x, c, 0);
  } else if (h < 3) {
    rgb = glm::vec3(0, c, x);
  } else if (h < 4) {
    rgb = glm::vec3(0, x, c);
  } else if (h < 5) {
    rgb = glm::vec3(x, 0, c);
  } else {
    // Also takes a hue that rounded up to a whole turn.
    rgb = glm::vec3(c, 0, x);
  }
  return glm::vec4(rgb + m, hsva.w);
}

glm::vec4 RGBtoRGBPremultiplied(const glm::vec4& c) {
  return glm::vec4(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

glm::vec4 RGBPremultipliedtoRGB(const glm::vec4& c) {
  if (c.a == 0) return glm::vec4(0, 0, 0, 0);
  return glm::vec4(c.r / c.a, c.g / c.a, c.b / c.a, c.a);
}

glm::vec4 UintToVec4RGBA(uint32_t rgba) {
  return glm::vec4(ByteToChannel(rgba, 24), ByteToChannel(rgba, 16), ByteToChannel(rgba, 8),
                   ByteToChannel(rgba, 0));
}

uint32_t Vec4ToUintRGBA(const glm::vec4& c) { return PackBytes(c.r, c.g, c.b, c.a); }

glm::vec4 UintToVec4ARGB(uint32_t argb) {
  return glm::vec4(ByteToChannel(argb, 16), ByteToChannel(argb, 8), ByteToChannel(argb, 0),
                   ByteToChannel(argb, 24));
}

uint32_t Vec4ToUintARGB(const glm::vec4& c) { return PackBytes(c.a, c.r, c.g, c.b); }

glm::vec4 UintToVec4ABGR(uint32_t abgr) {
  return glm::vec4(ByteToChannel(abgr, 0), ByteToChannel(abgr, 8), ByteToChannel(abgr, 16),
                   ByteToChannel(abgr, 24));
}

uint32_t Vec4ToUintABGR(const glm::vec4& c) { return PackBytes(c.a, c.b, c.g, c.r); }

}  // namespace corvane
