#ifndef CORVANE_ENGINE_RENDERING_SHADERS_MESH_SHADER_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_MESH_SHADER_H_

#include <memory>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/shaders/shader.h"

namespace corvane {

class GLResourceManager;

// The shaders of editable meshes (88-byte vertices). Each is used through its own Use
// with a camera; the argument-less Use is a broken invariant.

// Per-vertex colour.
class VertColoredShader : public Shader {
 public:
  explicit VertColoredShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// Paints the background colour (an eraser without a background image).
class SolidEraserShader : public Shader {
 public:
  explicit SolidEraserShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// Paints the background image through its world rectangle (an eraser over an image).
class TexturedEraserShader : public Shader {
 public:
  explicit TexturedEraserShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// The mesh's own texture at per-vertex texture coordinates.
class VertTexturedShader : public Shader {
 public:
  explicit VertTexturedShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera);
  void Draw(const Mesh& mesh);
};

// Position and colour animated between start and end values.
class AnimatedShader : public Shader {
 public:
  explicit AnimatedShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  // `time`: seconds since the mesh's start time.
  void Use(const Camera& camera, double time);
  void Draw(const Mesh& mesh);
};

// Particles in repeated flight under gravity.
class ParticleShader : public Shader {
 public:
  explicit ParticleShader(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
  void Use() override;
  void Use(const Camera& camera, double time);
  void Draw(const Mesh& mesh);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_MESH_SHADER_H_
