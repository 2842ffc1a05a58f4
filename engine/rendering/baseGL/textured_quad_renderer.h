#ifndef CORVANE_ENGINE_RENDERING_BASEGL_TEXTURED_QUAD_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_TEXTURED_QUAD_RENDERER_H_

#include <memory>
#include <unordered_map>
#include <variant>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/baseGL/texture.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/shaders/textured_shader.h"
#include "glm/glm.hpp"

namespace corvane {

class GLResourceManager;

// One texture placed on the world: `texture_rect` is where the whole texture lies,
// `dest` the part of it to draw, and `transform` moves the drawn corners afterwards
// without changing which part of the picture shows.
struct TexturedQuad {
  rect dest;
  glm::mat4 transform{1.0f};
  rect texture_rect;
};

// Paints a solid colour wherever the texture is not transparent; the page background
// colour when `use_background_color` is set.
struct MaskToBgEffect {
  bool use_background_color = false;
  glm::vec4 color{0, 0, 0, 0};
};

// The texture multiplied by `color`.
struct ColorTintEffect {
  glm::vec4 color{1, 1, 1, 1};
};

// The texture blurred along the displacement `transform` describes.
struct MotionBlurEffect {
  glm::mat4 transform{1.0f};
};

using TexturedQuadEffect =
    std::variant<TextureFilter, MaskToBgEffect, ColorTintEffect, MotionBlurEffect>;

// Fills `mesh` with the quad: texture coordinates map `texture_rect` onto the unit
// square (v = 0 at its bottom, or at its top when flip_y), then positions are moved
// by the quad's transform.
void MakeQuadMesh(const TexturedQuad& quad, Mesh& mesh, const glm::vec4& color, bool flip_y);

// Draws a texture on a world rectangle with an effect into the bound framebuffer. The
// caller binds the framebuffer, sets the viewport and enables blending. GL thread only;
// built with the engine's context current.
class TexturedQuadRenderer {
 public:
  explicit TexturedQuadRenderer(std::shared_ptr<GLResourceManager> gl_resources);
  TexturedQuadRenderer(const TexturedQuadRenderer&) = delete;
  TexturedQuadRenderer& operator=(const TexturedQuadRenderer&) = delete;

  void Draw(const Camera& camera, Texture& texture, const TexturedQuadEffect& effect,
            const TexturedQuad& quad, bool flip_y);

 private:
  std::unordered_map<int, std::unique_ptr<TexturedShader>> filter_shaders_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  TexturedColorTintShader tint_shader_;
  TexturedMaskToBgShader mask_shader_;
  TexturedMotionBlurShader blur_shader_;
  Mesh quad_mesh_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_TEXTURED_QUAD_RENDERER_H_
