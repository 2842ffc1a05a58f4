#ifndef CORVANE_ENGINE_RENDERING_SHADERS_TEXTURED_SHADER_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_TEXTURED_SHADER_H_

#include <memory>
#include <string>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/shaders/shader.h"

namespace corvane {

class GLResourceManager;

// Shaders that draw a texture (bound on unit 0 by the caller) over a mesh whose
// positions are world coordinates. Each is used through Use(camera); the
// argument-less Use is a broken invariant.

// The texture through one image filter, given by its fragment source name.
class TexturedShader : public Shader {
 public:
  TexturedShader(std::shared_ptr<GLResourceManager> gl_resources,
                 const std::string& fragment_shader_name);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// The texel times the vertex colour.
class TexturedColorTintShader : public Shader {
 public:
  explicit TexturedColorTintShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// The vertex colour wherever the texel's alpha is above 0.
class TexturedMaskToBgShader : public Shader {
 public:
  explicit TexturedMaskToBgShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// Six weighted samples from the second texture coordinate (the blur's start) to the
// first (its end).
class TexturedMotionBlurShader : public Shader {
 public:
  explicit TexturedMotionBlurShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// Stepping through the seven filters, wrapping around.
TextureFilter NextTextureFilter(TextureFilter filter);
TextureFilter PreviousTextureFilter(TextureFilter filter);
// The fragment source of a filter; values outside the enumeration give the plain one.
std::string TextureFilterFragmentShader(TextureFilter filter);

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_TEXTURED_SHADER_H_
