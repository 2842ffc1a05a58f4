/*
 * Owns one GL texture name together with its size and sampling parameters. Bitmaps are checked and
 * then go through the general upload, which makes the name, fills it, sets the sampling and undoes
 * everything if GL reports an error. A reserved handle value marks the empty state, which the
 * destructor, Reset and ReadPixels test before touching GL. GL calls go through the graphics
 * manager held here.
 */
#include "engine/rendering/baseGL/texture.h"

#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/funcs/power_of_two.h"

namespace corvane {

namespace {

// Errors left by earlier GL work must not be taken for this upload's.
void DrainGlErrors(orel::gfx::GraphicsManager* gm) {
  // GetError returns and clears one error at a time, hence the loop. The limit of 16 ends it even
  // when a context keeps reporting errors.
  for (int i = 0; i < 16 && gm->GetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace

Texture::Texture(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager)
    : graphics_manager_(std::move(graphics_manager)), params_(kPlainImage) {}

// Makes no GL call, but from here on the destructor deletes `handle`, so the caller must not
// delete it as well.
Texture::Texture(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager,
                 glm::ivec2 size, GLuint handle, const TextureParams& params)
    : graphics_manager_(std::move(graphics_manager)),
      size_(size),
      handle_(handle),
      params_(params) {}

Texture::~Texture() {
  size_ = glm::ivec2(0, 0);
  if (handle_ != kNoHandle && graphics_manager_.Get() != nullptr) {
    graphics_manager_->DeleteTextures(1, &handle_);
  }
}

// Nothing is deleted here: the former texture moves into `other` and goes when that is reset or
// destroyed. The managers are swapped along with the names, so each name is deleted through the
// manager it came with.
Texture& Texture::operator=(Texture&& other) noexcept {
  std::swap(size_, other.size_);
  std::swap(handle_, other.handle_);
  std::swap(params_, other.params_);
  std::swap(graphics_manager_, other.graphics_manager_);
  return *this;
}

bool Texture::Load(const void* pixels, GLenum internal_format, glm::ivec2 size,
                   ImageFormat format, const TextureParams& params) {
  orel::gfx::GraphicsManager* gm = graphics_manager_.Get();
  GLenum gl_format = 0, gl_type = 0;
  GlTextureFormat(format, &gl_format, &gl_type);
  params_ = params;
  size_ = size;
  DrainGlErrors(gm);
  gm->GenTextures(1, &handle_);
  gm->BindTexture(GL_TEXTURE_2D, handle_);
  gm->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format), size.x, size.y, 0,
                 gl_format, gl_type, pixels);
  if (params.use_mipmaps) {
    // Mipmaps are limited to square power-of-two sizes: 64x64 passes, 64x32 and 48x48 do not.
    Expect(size_.x == size_.y && util::IsPowerOf2(size_.x),
           "size_.x == size_.y && util::IsPowerOf2(size_.x)", "Load", __FILE__, __LINE__);
    gm->GenerateMipmap(GL_TEXTURE_2D);
  }
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    GlTextureMapping(params.minify, params.use_mipmaps));
  // GL accepts mipmap filters for minifying only, so the magnifying filter is chosen as if there
  // were none.
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlTextureMapping(params.magnify, false));
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlTextureWrap(params.wrap_s));
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlTextureWrap(params.wrap_t));
  // GL keeps an error until it is read, so one query covers every call since the drain.
  const GLenum error = gm->GetError();
  if (error != GL_NO_ERROR) {
    SLOG(kLogError, "Texture upload of %dx%d failed (%s)", size.x, size.y,
         orel::gfx::GraphicsManager::ErrorString(error));
    // Deletes the new name and zeroes the size, so IsValid is false after a failed upload.
    Reset();
    return false;
  }
  return true;
}

bool Texture::LoadFromBitmap(const ClientBitmap& bitmap, const TextureParams& params) {
  GLint max_size = 0;
  graphics_manager_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const std::string problem = CheckClientBitmap(bitmap, max_size);
  if (!problem.empty()) {
    SLOG(kLogError, "Refusing bitmap: %s", problem.c_str());
    return false;
  }
  if (params.read_nine_patch) nine_patch_info_ = NinePatchInfo::FromBitmap(bitmap);
  GLenum gl_format = 0, gl_type = 0;
  GlTextureFormat(bitmap.format(), &gl_format, &gl_type);
  // ES wants the internal format equal to the pixel format.
  const ImageSize size = bitmap.sizeInPx();
  return Load(bitmap.pixelData(), gl_format, glm::ivec2(size.width, size.height),
              bitmap.format(), params);
}

bool Texture::GetNinePatchInfo(NinePatchInfo* out) const {
  if (!nine_patch_info_.valid) return false;
  *out = nine_patch_info_;
  return true;
}

void Texture::Bind(GLenum unit) {
  // The unit comes first because glBindTexture acts on the active one.
  graphics_manager_->ActiveTexture(unit);
  graphics_manager_->BindTexture(GL_TEXTURE_2D, handle_);
}

void Texture::Reset() {
  // On an already empty texture this makes no GL call, so repeated resets do nothing.
  if (handle_ != kNoHandle) graphics_manager_->DeleteTextures(1, &handle_);
  size_ = glm::ivec2(0, 0);
  handle_ = kNoHandle;
}

bool Texture::ReadPixels(TexturePixels* out) const {
  if (!IsValid()) return false;
  orel::gfx::GraphicsManager* gm = graphics_manager_.Get();
  out->width = size_.x;
  out->height = size_.y;
  // One 32-bit word takes the four bytes of an RGBA pixel: 2x2 needs 4 words. The factors are
  // widened before multiplying so that the product cannot overflow an int.
  out->pixels.assign(static_cast<size_t>(size_.x) * static_cast<size_t>(size_.y), 0);
  GLuint fbo = 0;
  gm->GenFramebuffers(1, &fbo);
  gm->BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // OpenGL ES has no call to read a texture directly, so it is attached to a temporary framebuffer
  // and read from there.
  gm->FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, handle_, 0);
  gm->ReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, out->pixels.data());
  // Deleting the bound framebuffer returns the read binding to 0; a caller reading from another
  // one has to bind it again.
  gm->DeleteFramebuffers(1, &fbo);
  return true;
}

}  // namespace corvane
