#ifndef CORVANE_ENGINE_RENDERING_BASEGL_RENDER_TARGET_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_RENDER_TARGET_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/baseGL/texture.h"
#include "engine/rendering/baseGL/texture_params.h"
#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "glm/glm.hpp"
#include "orel/gfx/gltypes.h"

namespace corvane {

class GLResourceManager;

enum AntialiasingMode : int32_t {
  kAntialiasingNone = 0,        // An RGBA texture of the requested size.
  kAntialiasingMsaa = 1,        // A multisampled renderbuffer; no texture.
  kAntialiasingSupersample = 2  // An RGBA texture of twice the requested size.
};

// An off-screen framebuffer that remembers the camera its content was drawn with, so
// that the content can be put back at its world place under any other camera.
// GL thread only.
class RenderTarget {
 public:
  RenderTarget(std::shared_ptr<GLResourceManager> gl_resources, AntialiasingMode mode,
               TextureMapping mapping);
  explicit RenderTarget(std::shared_ptr<GLResourceManager> gl_resources);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Makes storage for `size` (pixels). The same storage size again costs nothing and
  // keeps the content; a new size throws the content away. A multisampled storage
  // that cannot be made turns the target texture-backed for good. A texture larger
  // than GL allows is limited to the largest size, with an error logged.
  void Resize(const glm::ivec2& size);
  // Makes the target the drawing destination: framebuffer, viewport, premultiplied
  // blending.
  void Bind();
  // Binds, clears to `color` and records `camera` as the content's view.
  void Clear(const Camera& camera, const glm::vec4& color);
  void Clear(const Camera& camera);
  // Draws the content into the bound framebuffer at its own world place.
  void Blit(const Camera& camera, const TexturedQuadEffect& effect);
  // Draws the content over world rect `source`, moved and scaled onto `destination`.
  void Blit(const Camera& camera, const TexturedQuadEffect& effect, const rect& source,
            const rect& destination);
  // Draws the content over world rect `r`, its corners moved by `transform`.
  void Blit(const Camera& camera, const TexturedQuadEffect& effect, const rect& r,
            const glm::mat4& transform);
  // Replaces the destination's content (and recorded camera) by this target's.
  void BlitTo(RenderTarget& destination);

  rect WorldBounds() const { return camera_.WorldWindow(); }
  glm::ivec2 GetSize() const { return size_; }
  bool msaa() const { return mode_ == kAntialiasingMsaa; }
  // RGBA bytes, bottom row first; `buffer` holds 4 * width * height bytes.
  void CaptureRawData(uint8_t* buffer);
  void GetPixels(std::vector<uint8_t>* pixels);
  // "rendertarget <fbo hex> size:(w, h), msaa:true|false".
  std::string ToString() const;

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  TexturedQuadRenderer renderer_;
  glm::ivec2 requested_size_{0, 0};
  glm::ivec2 size_{0, 0};
  Camera camera_;
  GLuint fbo_ = 0;
  GLuint rbo_ = 0;
  Texture tex_;
  AntialiasingMode mode_;
  TextureMapping mapping_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_RENDER_TARGET_H_
