#ifndef CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_

#include <cstdint>

#include "engine/rendering/baseGL/client_bitmap.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

enum TextureMapping : int32_t { NEAREST = 0, LINEAR = 1 };
enum TextureWrap : int32_t { CLAMP_TO_EDGE = 0, MIRRORED_REPEAT = 1, REPEAT = 2 };

// The page's asset kind of an image.
enum TextureUsage : int32_t {
  kPlainImage = 0,
  kNinePatchImage = 1,
  kAlphaHitTestImage = 2,
  kGridTile = 3,
};

// How a texture is sampled, and what is done around it.
struct TextureParams {
  TextureWrap wrap_s = CLAMP_TO_EDGE;
  TextureWrap wrap_t = CLAMP_TO_EDGE;
  TextureMapping minify = LINEAR;
  TextureMapping magnify = LINEAR;
  bool use_mipmaps = false;
  bool hit_test_by_alpha = false;
  bool read_nine_patch = false;

  TextureParams() = default;
  // The parameters of an asset kind; unknown kinds get those of a plain image.
  explicit TextureParams(int32_t usage);
};

GLint GlTextureMapping(TextureMapping mapping, bool mipmapped);
GLint GlTextureWrap(TextureWrap wrap);
// Format and type of a glTexImage2D upload; fatal for a format without one.
void GlTextureFormat(ImageFormat format, GLenum* gl_format, GLenum* gl_type);

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_PARAMS_H_
