#ifndef CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/client_bitmap.h"
#include "engine/rendering/baseGL/nine_patch_info.h"
#include "engine/rendering/baseGL/texture_params.h"
#include "glm/glm.hpp"
#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// A texture read back: one word per pixel holding the bytes R, G, B, A in memory, rows
// in upload order (the bitmap's top row first).
struct TexturePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// One GL texture with its size and sampling parameters. GL thread only.
class Texture {
 public:
  static constexpr GLuint kNoHandle = 0xFFFFFFFFu;

  explicit Texture(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager);
  // Takes over an existing GL texture.
  Texture(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager, glm::ivec2 size,
          GLuint handle, const TextureParams& params);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // Swaps size, GL name, parameters and graphics manager with `other`; the nine-patch
  // description stays.
  Texture& operator=(Texture&& other) noexcept;

  // Creates and fills the GL texture. False, with the texture left empty, when GL
  // reports an error for the upload.
  bool Load(const void* pixels, GLenum internal_format, glm::ivec2 size, ImageFormat format,
            const TextureParams& params);
  // Loads from a host bitmap, first reading its nine-patch border when the params ask
  // for it (an unreadable border is logged and leaves the description not valid, and
  // the load goes on). A bitmap whose size, format or buffer length is wrong is
  // refused with an error log, before any GL object is made. False when refused or
  // when the upload failed.
  virtual bool LoadFromBitmap(const ClientBitmap& bitmap, const TextureParams& params);
  // Makes `unit` (GL_TEXTURE0 + n) active and binds the texture on it.
  virtual void Bind(GLenum unit);

  // Deletes the GL texture; the texture is empty afterwards.
  void Reset();
  bool IsValid() const { return size_.x > 0 && size_.y > 0 && handle_ != kNoHandle; }
  // False when the description is not valid; otherwise copies it out.
  bool GetNinePatchInfo(NinePatchInfo* out) const;
  // False for an empty texture.
  bool ReadPixels(TexturePixels* out) const;

  GLuint handle() const { return handle_; }
  glm::ivec2 size() const { return size_; }
  const TextureParams& params() const { return params_; }

 private:
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
  glm::ivec2 size_{0, 0};
  NinePatchInfo nine_patch_info_;
  GLuint handle_ = kNoHandle;
  TextureParams params_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_TEXTURE_H_
