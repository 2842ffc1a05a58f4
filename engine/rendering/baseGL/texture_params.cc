/*
 * Turns asset kinds into sampling parameters, and the engine's filter, wrap and pixel format
 * values into the GL constants a texture upload needs. Unknown filters and wraps are logged and
 * replaced by a usable default, whereas an unknown pixel format is fatal.
 */
#include "engine/rendering/baseGL/texture_params.h"

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

// Sets only what differs from the member defaults, linear filtering and clamped edges without
// mipmaps.
TextureParams::TextureParams(int32_t usage) {
  switch (usage) {
    case kNinePatchImage:
      minify = magnify = NEAREST;
      read_nine_patch = true;
      break;
    case kAlphaHitTestImage:
      hit_test_by_alpha = true;
      break;
    case kGridTile:
      wrap_s = wrap_t = REPEAT;
      magnify = NEAREST;
      // Minifying stays LINEAR, which with mipmaps becomes GL_LINEAR_MIPMAP_LINEAR. Texture::Load
      // then requires a square power-of-two image.
      use_mipmaps = true;
      break;
    default:
      break;
  }
}

GLint GlTextureMapping(TextureMapping mapping, bool mipmapped) {
  switch (mapping) {
    case NEAREST:
      return mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    case LINEAR:
      return mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
  }
  // Reached only by a value outside the enum, such as a cast integer.
  SLOG(kLogError, "Unrecognized texture mapping: %d", static_cast<int>(mapping));
  return GL_LINEAR;
}

GLint GlTextureWrap(TextureWrap wrap) {
  switch (wrap) {
    case CLAMP_TO_EDGE:
      return GL_CLAMP_TO_EDGE;
    case MIRRORED_REPEAT:
      return GL_MIRRORED_REPEAT;
    case REPEAT:
      return GL_REPEAT;
  }
  SLOG(kLogError, "Unrecognized texture wrap format: %d", static_cast<int>(wrap));
  return GL_CLAMP_TO_EDGE;
}

void GlTextureFormat(ImageFormat format, GLenum* gl_format, GLenum* gl_type) {
  switch (format) {
    case BITMAP_FORMAT_RGBA_8888:
      *gl_format = GL_RGBA, *gl_type = GL_UNSIGNED_BYTE;
      return;
    case BITMAP_FORMAT_RGB_565:
      *gl_format = GL_RGB, *gl_type = GL_UNSIGNED_SHORT_5_6_5;
      return;
    case BITMAP_FORMAT_RGBA_4444:
      *gl_format = GL_RGBA, *gl_type = GL_UNSIGNED_SHORT_4_4_4_4;
      return;
    case BITMAP_FORMAT_A_8:
      *gl_format = GL_ALPHA, *gl_type = GL_UNSIGNED_BYTE;
      return;
    case BITMAP_FORMAT_RGB_888:
      *gl_format = GL_RGB, *gl_type = GL_UNSIGNED_BYTE;
      return;
    default:
      CV_RUNTIME_ERROR("unknown imageformat %s while attempting to convert to gl values",
                       ImageFormatName(format));
  }
}

}  // namespace corvane
