/*
 * Draws packed meshes by matching each mesh's vertex format to one of five shaders. Load prepares
 * them all; then Use, Draw and Unuse are called in that order for a mesh. Each of the three picks
 * the shader afresh from the mesh and the background state, so neither may change in between. Use
 * sets the view and any background image, while Draw sets the colour and object matrix and issues
 * the draw.
 */
#include "engine/rendering/shaders/packed_mesh_shaders.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shaders/shader_util.h"
#include "engine/util/dbg/errors.h"
#include "glm/gtc/type_ptr.hpp"

namespace corvane {

namespace {

// Starting from stride 0, the single attribute lands at offset 0 and its size becomes the stride,
// so packed vertices sit back to back. 4 bytes reach the vertex program as one float, 8 bytes as
// two.
InterleavedAttributeSet PackedAttribute(const std::shared_ptr<GLResourceManager>& gl,
                                        uint32_t bytes) {
  InterleavedAttributeSet set(gl->graphics_manager, 0);
  set.AppendAttribute("pkdata", bytes);
  return set;
}

InterleavedAttributeSet UncompressedAttributes(const std::shared_ptr<GLResourceManager>& gl) {
  InterleavedAttributeSet set(gl->graphics_manager, static_cast<int32_t>(sizeof(vertex)));
  set.AddAttribute("position", 8, 0);
  // Offset 20 is the last float of the 16-byte colour that starts at 8: 8 + 3 * 4 = 20.
  set.AddAttribute("opacity", 4, 20);
  set.AddAttribute("textureCoord", 8, 24);
  return set;
}

}  // namespace

PackedShaderX12Y12::PackedShaderX12Y12(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packed32X12.vert", "MeshShaders/Passthrough.frag",
             PackedAttribute(gl_resources, 4)) {}

void PackedShaderX12Y12::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("sourcecolor");
  RegisterUniform("object");
}

PackedShaderX12Y12Textured::PackedShaderX12Y12Textured(
    std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packed32X12Textured.vert", "MeshShaders/SolidTexture.frag",
             PackedAttribute(gl_resources, 4)) {}

void PackedShaderX12Y12Textured::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("objToUV");
}

PackedShaderX32Y32::PackedShaderX32Y32(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packed64X32.vert", "MeshShaders/Passthrough.frag",
             PackedAttribute(gl_resources, 8)) {}

// SolidEraserShader names the same pair of sources, so with one shader manager both get the same
// cached program and share its uniform values. Each must therefore set sourcecolor again before it
// draws.
void PackedShaderX32Y32::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("sourcecolor");
}

PackedShaderX11A7R6Y11G7B6::PackedShaderX11A7R6Y11G7B6(
    std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packed64X11.vert", "MeshShaders/Passthrough.frag",
             PackedAttribute(gl_resources, 8)) {}

void PackedShaderX11A7R6Y11G7B6::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
}

PackedShaderUncompressed::PackedShaderUncompressed(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packedxyrgbauv32.vert",
             "MeshShaders/Packedxyrgbauv32.frag", UncompressedAttributes(gl_resources)) {}

void PackedShaderUncompressed::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
}

// Each shader keeps its own shared reference, so the pointer is copied to all of them rather than
// moved.
PackedMeshShaders::PackedMeshShaders(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(gl_resources),
      x12y12_(gl_resources),
      x12y12_textured_(gl_resources),
      x32y32_(gl_resources),
      x11a7r6y11g7b6_(gl_resources),
      uncompressed_(gl_resources) {}

void PackedMeshShaders::Load() {
  x12y12_.Load();
  x12y12_textured_.Load();
  x32y32_.Load();
  x11a7r6y11g7b6_.Load();
  uncompressed_.Load();
}

bool PackedMeshShaders::ErasesToImage(const OptimizedMesh& mesh) const {
  if (mesh.type != Eraser) return false;
  if (!gl_resources_->background_state->IsImageLoaded(*gl_resources_->texture_manager)) {
    return false;
  }
  // An image without a place on the page would map every position through a division
  // by zero: the solid background colour is drawn instead.
  BackgroundImage* image = nullptr;
  // The IsImageLoaded check above is what lets the pointer be used here without a null test.
  gl_resources_->background_state->GetImage(&image);
  return image->HasArea();
}

Shader& PackedMeshShaders::GetShader(const OptimizedMesh& mesh) {
  switch (mesh.verts.GetFormat()) {
    case VertFormat::x32y32:
      return x32y32_;
    // For this format the choice also depends on the background: an eraser gets the textured
    // shader only while ErasesToImage holds, and the plain one otherwise.
    case VertFormat::x12y12:
      if (ErasesToImage(mesh)) return x12y12_textured_;
      return x12y12_;
    case VertFormat::x11a7r6y11g7b6:
      return x11a7r6y11g7b6_;
    case VertFormat::uncompressed:
      return uncompressed_;
  }
  CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(mesh.verts.GetFormat()));
}

void PackedMeshShaders::Use(const Camera& camera, const OptimizedMesh& mesh) {
  Shader& shader = GetShader(mesh);
  shader.Use();
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  gm->UniformMatrix4fv(shader.GetUniform("view"), 1, GL_FALSE,
                       glm::value_ptr(camera.WorldToNdc()));
  if (ErasesToImage(mesh)) {
    BackgroundImage* image_background = nullptr;
    Expect(gl_resources_->background_state->GetImage(&image_background),
           "gl_resources_->background_state->GetImage(&image_background)", "Use", __FILE__,
           __LINE__);
    // Applied right to left, so an object position becomes a world position and then a texture
    // coordinate.
    const glm::mat4 obj_to_uv = image_background->WorldToTexture() * mesh.object_matrix;
    gm->UniformMatrix4fv(shader.GetUniform("objToUV"), 1, GL_FALSE, glm::value_ptr(obj_to_uv));
    Expect(gl_resources_->texture_manager->Bind(image_background->TextureHandle(), GL_TEXTURE0),
           "gl_resources_->texture_manager->Bind( image_background->TextureHandle())", "Use",
           __FILE__, __LINE__);
  }
}

void PackedMeshShaders::Draw(const OptimizedMesh& mesh) {
  Shader& shader = GetShader(mesh);
  orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
  // Shaders that registered no sourcecolor, such as the uncompressed one, skip this block, so the
  // mesh colour and its modifiers don't reach them.
  if (shader.HasUniform("sourcecolor")) {
    // The clamp works per channel: 0.8 with multiplier 1.5 and addend 0.1 comes to 1.3 and is sent
    // as 1. The background colour that replaces it for an eraser isn't clamped here.
    glm::vec4 color = glm::clamp(mesh.color * mesh.mul_color_modifier + mesh.add_color_modifier,
                                 glm::vec4(0.0f), glm::vec4(1.0f));
    if (mesh.type == Eraser) color = gl_resources_->background_state->Color();
    gm->Uniform4fv(shader.GetUniform("sourcecolor"), 1, glm::value_ptr(color));
  }
  if (shader.HasUniform("object")) {
    gm->UniformMatrix4fv(shader.GetUniform("object"), 1, GL_FALSE,
                         glm::value_ptr(mesh.object_matrix));
  }
  if (mesh.texture != nullptr) {
    Expect(VertFormat::uncompressed == mesh.verts.GetFormat(),
           "VertFormat::uncompressed == mesh.verts.GetFormat()", "Draw", __FILE__, __LINE__);
    // A failed bind leaves without drawing but with the program current and its arrays enabled, so
    // Unuse is needed either way.
    if (!gl_resources_->texture_manager->Bind(*mesh.texture, GL_TEXTURE0)) return;
  }
  DrawMesh(*gl_resources_, mesh, shader.attributes());
}

void PackedMeshShaders::Unuse(const OptimizedMesh& mesh) { GetShader(mesh).Unuse(); }

}  // namespace corvane
