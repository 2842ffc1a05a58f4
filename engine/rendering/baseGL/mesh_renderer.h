#ifndef CORVANE_ENGINE_RENDERING_BASEGL_MESH_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_MESH_RENDERER_H_

#include <memory>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/shaders/mesh_shader.h"
#include "engine/rendering/shaders/packed_mesh_shaders.h"

namespace corvane {

class GLResourceManager;
namespace service {
class Registry;
}

// Draws one mesh with the program its metadata, texture or packed format selects.
// Construction loads every program. GL thread only.
class MeshRenderer {
 public:
  explicit MeshRenderer(std::shared_ptr<GLResourceManager> gl_resources);
  explicit MeshRenderer(const service::Registry& registry);

  // `time`: the frame time in seconds on the engine clock.
  void Draw(const Camera& camera, const Mesh& mesh, double time);
  void DrawPacked(const Camera& camera, const OptimizedMesh& mesh);

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  VertColoredShader vert_colored_;
  AnimatedShader animated_;
  SolidEraserShader solid_eraser_;
  TexturedEraserShader textured_eraser_;
  VertTexturedShader vert_textured_;
  ParticleShader particle_;
  PackedMeshShaders packed_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_MESH_RENDERER_H_
