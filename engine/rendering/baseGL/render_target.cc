/*
 * Manages an offscreen framebuffer whose colour storage is either a multisampled renderbuffer or a
 * texture. Resize makes the storage and has to succeed before Bind, Clear or a read. Clear binds
 * the target and remembers the camera, which BlitTo later uses to copy the content into another
 * target. Blit draws the texture into whatever framebuffer is bound, so it needs the texture
 * storage; multisampled content goes through the resolve in BlitTo.
 */
#include "engine/rendering/baseGL/render_target.h"

#include <algorithm>
#include <utility>

#include "engine/rendering/baseGL/msaa.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

namespace {

std::string SizeText(glm::ivec2 size) { return StringPrintf("(%d, %d)", size.x, size.y); }

}  // namespace

// Makes no storage; that waits for Resize. The pointer is copied, not moved, because other
// initialisers still read the parameter.
RenderTarget::RenderTarget(std::shared_ptr<GLResourceManager> gl_resources,
                           AntialiasingMode mode, TextureMapping mapping)
    : gl_resources_(gl_resources),
      renderer_(gl_resources),
      tex_(gl_resources->graphics_manager),
      mode_(mode),
      mapping_(mapping) {}

RenderTarget::RenderTarget(std::shared_ptr<GLResourceManager> gl_resources)
    : RenderTarget(std::move(gl_resources), kAntialiasingNone, NEAREST) {}

// GL ignores the name 0 when deleting, so a target without storage needs no special case. The
// colour texture is held by tex_ and is not deleted here.
RenderTarget::~RenderTarget() {
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  gm->DeleteRenderbuffers(1, &rbo_);
  gm->DeleteFramebuffers(1, &fbo_);
}

void RenderTarget::Resize(const glm::ivec2& size) {
  // Supersampling doubles both sides: a 100 x 50 request gets 200 x 100 texels.
  glm::ivec2 n = mode_ == kAntialiasingSupersample ? size * 2 : size;
  // The storage made for this request already exists (a limited size included).
  if (n == size_ || (size == requested_size_ && size_.x > 0 && size_.y > 0)) return;
  SLOG(kLogShaderSetup, "%s regenerating fbo (new size %s)", ToString().c_str(),
       SizeText(n).c_str());
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  gm->DeleteRenderbuffers(1, &rbo_);
  gm->DeleteFramebuffers(1, &fbo_);
  rbo_ = 0;
  fbo_ = 0;
  // Both sizes are cleared before anything new is made, so an early return leaves an empty target
  // and a repeat of the old request builds again.
  requested_size_ = glm::ivec2(0, 0);
  size_ = glm::ivec2(0, 0);
  tex_.Reset();
  if (n.x <= 0 || n.y <= 0) {
    SLOG(kLogError, "Render target size %s has no area; no storage made", SizeText(n).c_str());
    return;
  }

  if (mode_ == kAntialiasingMsaa) {
    SLOG(kLogGLResources, "Generating MSAA buffers.");
    // Local names keep the members at zero until the buffers are complete; on failure whatever was
    // generated is deleted below.
    GLuint fb = 0, rb = 0;
    if (GenerateMsaaBuffers(gl_resources_, &fb, &rb, n)) {
      fbo_ = fb;
      rbo_ = rb;
      size_ = n;
      requested_size_ = size;
      return;
    }
    SLOG(kLogError, "Failed to generate MSAA buffers");
    gm->DeleteFramebuffers(1, &fb);
    gm->DeleteRenderbuffers(1, &rb);
    // Changing the mode lets this call go on to the texture path, and later calls skip the
    // multisample attempt.
    mode_ = kAntialiasingNone;
  }

  // A texture above the GL limit would be incomplete and every draw into it lost.
  GLint max_size = 0;
  gm->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (max_size > 0 && (n.x > max_size || n.y > max_size)) {
    // Each side is limited on its own, so the aspect ratio can change: 5000 x 3000 becomes 4096 x
    // 3000.
    const glm::ivec2 limited(std::min(n.x, max_size), std::min(n.y, max_size));
    SLOG(kLogError, "Render target size %s exceeds GL_MAX_TEXTURE_SIZE %d; using %s",
         SizeText(n).c_str(), max_size, SizeText(limited).c_str());
    n = limited;
  }
  SLOG(kLogGLResources, "Generating non-msaa buffers.");
  GLuint fb = 0, t = 0;
  gm->GenFramebuffers(1, &fb);
  gm->BindFramebuffer(GL_FRAMEBUFFER, fb);
  gm->GenTextures(1, &t);
  gm->BindTexture(GL_TEXTURE_2D, t);
  const GLint filter = GlTextureMapping(mapping_, false);
  // GL's default minifying filter needs mipmaps, and only level 0 is allocated here, so the filter
  // has to be set for the texture to be complete.
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gm->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A null pointer allocates without filling, so the contents are undefined until Clear or a full
  // draw.
  gm->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, n.x, n.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gm->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
  TextureParams params(kPlainImage);
  params.minify = mapping_;
  params.magnify = mapping_;
  tex_ = Texture(gl_resources_->graphics_manager, n, t, params);
  fbo_ = fb;
  size_ = n;
  requested_size_ = size;
  // An incomplete framebuffer is logged but kept, so Bind still accepts it.
  if (!IsFramebufferComplete(gm)) {
    SLOG(kLogError, "%s is incomplete; drawing into it is lost", ToString().c_str());
  }
}

void RenderTarget::Bind() {
  SLOG(kLogGLResources, "binding %s", ToString().c_str());
  if (msaa()) {
    Expect(fbo_ != 0 && rbo_ != 0, "fbo_ != 0 && rbo_ != 0", "Bind", __FILE__, __LINE__);
  } else {
    Expect(fbo_ != 0 && tex_.IsValid(), "fbo_ != 0 && tex_.IsValid()", "Bind", __FILE__,
           __LINE__);
  }
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  gm->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  SLOG(kLogGLResources, "%s setting glViewport to %s", ToString().c_str(),
       SizeText(size_).c_str());
  gm->Viewport(0, 0, size_.x, size_.y);
  gm->Enable(GL_BLEND);
  // These factors expect premultiplied colour: half-transparent red is (0.5, 0, 0, 0.5) and over
  // white gives (1, 0.5, 0.5).
  gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void RenderTarget::Clear(const Camera& camera, const glm::vec4& color) {
  SLOG(kLogGLResources, "Clearing to %s.",
       StringPrintf("(%.2f, %.2f, %.2f, %.2f)", color.r, color.g, color.b, color.a).c_str());
  // Binding first makes the clear hit this target, and leaves it bound for the draws that follow.
  Bind();
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  gm->ClearColor(color.r, color.g, color.b, color.a);
  gm->Clear(GL_COLOR_BUFFER_BIT);
  camera_ = camera;
}

void RenderTarget::Clear(const Camera& camera) { Clear(camera, glm::vec4(0, 0, 0, 0)); }

void RenderTarget::Blit(const Camera& camera, const TexturedQuadEffect& effect) {
  const rect bounds = WorldBounds();
  Blit(camera, effect, bounds, bounds);
}

void RenderTarget::Blit(const Camera& camera, const TexturedQuadEffect& effect,
                        const rect& source, const rect& destination) {
  Blit(camera, effect, source, RectToRectTransform(source, destination));
}

void RenderTarget::Blit(const Camera& camera, const TexturedQuadEffect& effect, const rect& r,
                        const glm::mat4& transform) {
  const rect bounds = WorldBounds();
  if (bounds.Area() > 0 && fbo_ != 0 && tex_.IsValid()) {
    SLOG(kLogRendering, "%s blitting", ToString().c_str());
    TexturedQuad quad;
    quad.dest = r;
    quad.transform = transform;
    // The texture spans the full bounds whatever r is, so a smaller r shows just that part of the
    // target.
    quad.texture_rect = bounds;
    renderer_.Draw(camera, tex_, effect, quad, false);
    return;
  }
  SLOG(kLogError, "Tried to Blit invalid rendertarget");
}

void RenderTarget::BlitTo(RenderTarget& destination) {
  // Clearing drops the destination's old content, binds it and hands it this target's camera.
  destination.Clear(camera_, glm::vec4(0, 0, 0, 0));
  if (msaa()) {
    ResolveMsaaFramebuffer(gl_resources_, destination.fbo_, fbo_, size_);
    return;
  }
  destination.Bind();
  Blit(camera_, TexturedQuadEffect());
}

void RenderTarget::CaptureRawData(uint8_t* buffer) {
  // ReadPixels cannot read a multisampled framebuffer; resolve it with BlitTo first. The buffer
  // must hold size_.x * size_.y * 4 bytes, and rows arrive bottom first.
  Expect(!msaa(), "!msaa()", "CaptureRawData", __FILE__, __LINE__);
  Bind();
  gl_resources_->graphics_manager->ReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE,
                                              buffer);
}

void RenderTarget::GetPixels(std::vector<uint8_t>* pixels) {
  const int64_t num_pixels = static_cast<int64_t>(size_.x) * size_.y;
  Expect(num_pixels > 0, "num_pixels > 0", "GetPixels", __FILE__, __LINE__);
  // Uses the stored size, not the requested one: a supersampled 100 x 50 target yields 200 * 100 *
  // 4 = 80000 bytes.
  pixels->resize(static_cast<size_t>(num_pixels) * 4);
  CaptureRawData(pixels->data());
}

std::string RenderTarget::ToString() const {
  // Prints the requested size, which differs from the storage when supersampling or limited by GL.
  return StringPrintf("rendertarget %x size:%s, msaa:%s", fbo_, SizeText(requested_size_).c_str(),
                      msaa() ? "true" : "false");
}

}  // namespace corvane
