#ifndef CORVANE_ENGINE_RENDERING_SHADERS_PACKED_MESH_SHADERS_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_PACKED_MESH_SHADERS_H_

#include <memory>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/shaders/shader.h"

namespace corvane {

class GLResourceManager;

// One shader per packed vertex format; the vertex programs unpack on the GPU.
class PackedShaderX12Y12 : public Shader {
 public:
  explicit PackedShaderX12Y12(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
};

// x12y12 eraser strokes filled with the loaded background image.
class PackedShaderX12Y12Textured : public Shader {
 public:
  explicit PackedShaderX12Y12Textured(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
};

class PackedShaderX32Y32 : public Shader {
 public:
  explicit PackedShaderX32Y32(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
};

class PackedShaderX11A7R6Y11G7B6 : public Shader {
 public:
  explicit PackedShaderX11A7R6Y11G7B6(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
};

class PackedShaderUncompressed : public Shader {
 public:
  explicit PackedShaderUncompressed(std::shared_ptr<GLResourceManager> gl_resources);
  void Load() override;
};

// Picks the shader of a packed mesh, sets its uniforms and draws it.
class PackedMeshShaders {
 public:
  explicit PackedMeshShaders(std::shared_ptr<GLResourceManager> gl_resources);

  void Load();
  // Fatal for an unknown vertex format.
  Shader& GetShader(const OptimizedMesh& mesh);
  void Use(const Camera& camera, const OptimizedMesh& mesh);
  void Draw(const OptimizedMesh& mesh);
  void Unuse(const OptimizedMesh& mesh);

 private:
  // An eraser that shows the background image: one that is loaded and has a place.
  bool ErasesToImage(const OptimizedMesh& mesh) const;

  std::shared_ptr<GLResourceManager> gl_resources_;
  PackedShaderX12Y12 x12y12_;
  PackedShaderX12Y12Textured x12y12_textured_;
  PackedShaderX32Y32 x32y32_;
  PackedShaderX11A7R6Y11G7B6 x11a7r6y11g7b6_;
  PackedShaderUncompressed uncompressed_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_PACKED_MESH_SHADERS_H_
