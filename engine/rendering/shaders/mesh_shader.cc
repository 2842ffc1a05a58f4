/*
 * Draws meshes made of full vertex structs, with one Shader subclass per look. Each constructor
 * picks slices of the same struct by byte offset, so these numbers must stay in step with vertex.
 * After Load, Use with a camera sets the values shared by a batch of meshes, and Draw sets the
 * object matrix and draws one mesh. Draw writes uniforms into whichever program is current, so no
 * other program may be made current between Use and Draw.
 */
#include "engine/rendering/shaders/mesh_shader.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shaders/shader_util.h"
#include "engine/util/dbg/errors.h"
#include "glm/gtc/type_ptr.hpp"

namespace corvane {

namespace {

constexpr int32_t kVertexStride = static_cast<int32_t>(sizeof(vertex));

InterleavedAttributeSet VertexAttributes(const std::shared_ptr<GLResourceManager>& gl,
                                         std::initializer_list<ShaderAttribute> list) {
  InterleavedAttributeSet set(gl->graphics_manager, kVertexStride);
  // Only the name, size and offset are passed on, so every entry ends up as an un-normalized float
  // attribute.
  for (const ShaderAttribute& a : list) set.AddAttribute(a.name, a.size_in_bytes, a.offset_in_bytes);
  return set;
}

void SetMatrix(GLResourceManager& gl, GLint location, const glm::mat4& m) {
  gl.graphics_manager->UniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
}

// These shaders need at least a camera for their view uniform, so reaching the inherited Use means
// a caller picked the wrong overload. The exit call keeps the noreturn promise even if Expect were
// to return.
[[noreturn]] void ArgumentlessUse() {
  Expect(false, "false", "Use", __FILE__, __LINE__);
  RunFatalHookAndExit();
}

}  // namespace

// VertColoredShader

VertColoredShader::VertColoredShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag",
             VertexAttributes(gl_resources, {{"position", 8, 0}, {"sourcecolor", 16, 8}})) {}

// The base Load has to run first, because RegisterUniform looks names up in the program it
// fetches. A name that Use or Draw sets must be registered here, or GetUniform fails fatally.
void VertColoredShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
}

void VertColoredShader::Use() { ArgumentlessUse(); }

void VertColoredShader::Use(const Camera& camera) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
}

void VertColoredShader::Draw(const Mesh& mesh) {
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// SolidEraserShader

SolidEraserShader::SolidEraserShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Packed64X32.vert", "MeshShaders/Passthrough.frag",
             VertexAttributes(gl_resources, {{"pkdata", 8, 0}})) {}

// The pkdata attribute covers the same first 8 bytes of a vertex that VertColoredShader reads as
// position, so ordinary vertices feed this vertex program as two floats.
void SolidEraserShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("sourcecolor");
}

void SolidEraserShader::Use() { ArgumentlessUse(); }

void SolidEraserShader::Use(const Camera& camera) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
  // The colour is set once per Use, so a changed background colour shows only after the next Use,
  // not at the next Draw.
  gl_resources_->graphics_manager->Uniform4fv(
      GetUniform("sourcecolor"), 1, glm::value_ptr(gl_resources_->background_state->Color()));
}

void SolidEraserShader::Draw(const Mesh& mesh) {
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// TexturedEraserShader

TexturedEraserShader::TexturedEraserShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/VertTextureFromPosition.vert",
             "MeshShaders/SolidTexture.frag", VertexAttributes(gl_resources, {{"position", 8, 0}})) {}

void TexturedEraserShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("objToUV");
}

void TexturedEraserShader::Use() { ArgumentlessUse(); }

void TexturedEraserShader::Use(const Camera& camera) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
}

void TexturedEraserShader::Draw(const Mesh& mesh) {
  BackgroundImage* background_state = nullptr;
  Expect(gl_resources_->background_state->GetImage(&background_state),
         "gl_resources_->background_state->GetImage(&background_state)", "Draw", __FILE__,
         __LINE__);
  // Skipping the mesh here avoids painting it with whatever texture was bound to unit 0 before.
  if (!gl_resources_->texture_manager->Bind(background_state->TextureHandle(), GL_TEXTURE0)) {
    return;
  }
  // Read right to left: object_matrix takes a position from object to world space, then
  // WorldToTexture takes it to texture space. Texture coordinates thus follow the mesh's place in
  // the world, which keeps the image lined up across separate eraser meshes.
  SetMatrix(*gl_resources_, GetUniform("objToUV"),
            background_state->WorldToTexture() * mesh.object_matrix);
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// VertTexturedShader

VertTexturedShader::VertTexturedShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/VertTextured.vert", "MeshShaders/SolidTexture.frag",
             VertexAttributes(gl_resources, {{"position", 8, 0}, {"textureCoords", 8, 24}})) {}

void VertTexturedShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
}

void VertTexturedShader::Use() { ArgumentlessUse(); }

void VertTexturedShader::Use(const Camera& camera) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
}

void VertTexturedShader::Draw(const Mesh& mesh) {
  if (mesh.texture == nullptr) return;
  if (!gl_resources_->texture_manager->Bind(*mesh.texture, GL_TEXTURE0)) return;
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// AnimatedShader

AnimatedShader::AnimatedShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/Animated.vert", "MeshShaders/Passthrough.frag",
             VertexAttributes(gl_resources, {{"positionFrom", 8, 32},
                                             {"positionTo", 8, 0},
                                             {"positionTimings", 8, 64},
                                             {"sourceColorFrom", 16, 40},
                                             {"sourceColorTo", 16, 8},
                                             {"sourceColorTimings", 8, 72}})) {}

// In the layout above, offsets 0 and 8 hold the end position and colour, while 32 and 40 hold the
// start ones. Position and colour have separate timings, two floats each, at 64 and 72.
void AnimatedShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("time");
}

void AnimatedShader::Use() { ArgumentlessUse(); }

void AnimatedShader::Use(const Camera& camera, double time) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
  // One time value serves every Draw until the next Use, so meshes with different start times each
  // need their own Use.
  gl_resources_->graphics_manager->Uniform1f(GetUniform("time"), static_cast<float>(time));
}

void AnimatedShader::Draw(const Mesh& mesh) {
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// ParticleShader

ParticleShader::ParticleShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "MeshShaders/ParticleShader.vert", "MeshShaders/Passthrough.frag",
             VertexAttributes(gl_resources, {{"position", 8, 0},
                                             {"velocity", 8, 32},
                                             {"positionTimings", 8, 64},
                                             {"sourceColorFrom", 16, 40},
                                             {"sourceColorTo", 16, 8},
                                             {"sourceColorTimings", 8, 72}})) {}

// Bytes 32 to 39 are read as velocity here but as positionFrom by AnimatedShader, so a mesh built
// for one can't be handed to the other, even though the stride is the same.
void ParticleShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("object");
  RegisterUniform("time");
}

void ParticleShader::Use() { ArgumentlessUse(); }

void ParticleShader::Use(const Camera& camera, double time) {
  Shader::Use();
  SetMatrix(*gl_resources_, GetUniform("view"), camera.WorldToNdc());
  gl_resources_->graphics_manager->Uniform1f(GetUniform("time"), static_cast<float>(time));
}

void ParticleShader::Draw(const Mesh& mesh) {
  SetMatrix(*gl_resources_, GetUniform("object"), mesh.object_matrix);
  DrawMesh(*gl_resources_, mesh, attributes());
}

}  // namespace corvane
