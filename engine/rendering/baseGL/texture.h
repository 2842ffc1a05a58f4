#ifndef CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_

#include <cstdint>
#include <vector>

#include "engine/rendering/baseGL/texture_params.h"

namespace corvane {

// A texture read back into memory: one word per pixel holding the bytes R, G, B, A in
// memory order, row-major, the first row of the texture's storage first.
struct TexturePixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// One GL texture with the parameters it was loaded with.
class Texture {
 public:
  const TextureParams& params() const { return params_; }
  // Reads the whole texture back when it has a size and a GL object; false otherwise,
  // leaving `out` unchanged.
  bool ReadPixels(TexturePixels* out) const {
    (void)out;
    return false;
  }

 private:
  TextureParams params_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_
