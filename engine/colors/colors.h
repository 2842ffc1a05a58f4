#ifndef CORVANE_ENGINE_COLORS_COLORS_H_
#define CORVANE_ENGINE_COLORS_COLORS_H_

#include <cstdint>

#include "glm/glm.hpp"

namespace corvane {

// Colours are float RGBA (straight unless named premultiplied), each channel nominally
// in [0, 1]. HSV colours are (hue as a fraction of a turn in [0, 1), saturation, value,
// alpha).
glm::vec4 RGBtoHSV(const glm::vec4& rgba);
glm::vec4 HSVtoRGB(const glm::vec4& hsva);

glm::vec4 RGBtoRGBPremultiplied(const glm::vec4& c);
// A colour whose alpha is 0 gives (0, 0, 0, 0).
glm::vec4 RGBPremultipliedtoRGB(const glm::vec4& c);

// Packed 32-bit colours, named by channel order from the most significant byte down:
// RGBA (message colours), ARGB (page background), ABGR (stored strokes). Packing
// truncates min(c, 1) * 255; negative channels give 0 and NaN gives 255.
glm::vec4 UintToVec4RGBA(uint32_t rgba);
uint32_t Vec4ToUintRGBA(const glm::vec4& c);
glm::vec4 UintToVec4ARGB(uint32_t argb);
uint32_t Vec4ToUintARGB(const glm::vec4& c);
glm::vec4 UintToVec4ABGR(uint32_t abgr);
uint32_t Vec4ToUintABGR(const glm::vec4& c);

}  // namespace corvane

#endif  // CORVANE_ENGINE_COLORS_COLORS_H_
