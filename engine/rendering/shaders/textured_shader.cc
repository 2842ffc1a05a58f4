/*
 * Implements four shaders that draw a textured mesh through a camera, and the stepping between
 * image filters. Each shader follows the same path: the constructor describes which bytes of a
 * vertex feed which attribute, Load builds the program and registers its uniforms, Use(camera)
 * binds the program and sets them, and Draw issues the mesh. The calls must come in that order,
 * with the texture already bound on unit 0 when drawing. The filter functions are independent of
 * the shaders and map a filter value to its neighbour or to a fragment source name.
 */
#include "engine/rendering/shaders/textured_shader.h"

#include <initializer_list>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shaders/shader_util.h"
#include "engine/util/dbg/errors.h"
#include "glm/gtc/type_ptr.hpp"

namespace corvane {

namespace {

// The stride follows the vertex struct, but the offsets in the constructors below are literal byte
// counts, so a change to the layout of vertex has to be carried into them by hand.
constexpr int32_t kVertexStride = static_cast<int32_t>(sizeof(vertex));

// Runs while the base class arguments are evaluated, so gl must be non-null. The constructors pass
// gl_resources by copy to both uses, because argument order is unspecified and a move could empty
// it before it is read here.
InterleavedAttributeSet VertexAttributes(const std::shared_ptr<GLResourceManager>& gl,
                                         std::initializer_list<ShaderAttribute> list) {
  InterleavedAttributeSet set(gl->graphics_manager, kVertexStride);
  for (const ShaderAttribute& a : list) set.AddAttribute(a.name, a.size_in_bytes, a.offset_in_bytes);
  return set;
}

// Reports the broken invariant under the name "Use". The second call guarantees that control never
// leaves, since returning from a [[noreturn]] function is undefined behaviour.
[[noreturn]] void ArgumentlessUse() {
  Expect(false, "false", "Use", __FILE__, __LINE__);
  RunFatalHookAndExit();
}

// Sets `view` to the camera's world-to-NDC matrix and `sampler` to unit 0.
void SetViewAndSampler(GLResourceManager& gl, const Shader& shader, const Camera& camera) {
  // Uniform calls write to the program currently in use, so Shader::Use must have run first. No
  // transpose is needed, as glm stores matrices in the column order GL expects.
  gl.graphics_manager->UniformMatrix4fv(shader.GetUniform("view"), 1, GL_FALSE,
                                        glm::value_ptr(camera.WorldToNdc()));
  gl.graphics_manager->Uniform1i(shader.GetUniform("sampler"), 0);
}

// Stricter than the check in DrawMesh, which lets a mesh without vertices pass: here even an empty
// mesh must have its buffers.
void ExpectBuffers(GLResourceManager& gl, const Mesh& mesh) {
  Expect(gl.mesh_vbo_provider->HasVBO(mesh), "gl_resources_->mesh_vbo_provider->HasVBO(mesh)",
         "Draw", __FILE__, __LINE__);
}

// Indexed by the numeric value of TextureFilter, so the order here must match the enumeration.
// Entry 0 is also the fallback for unknown values.
const char* const kFilterFragmentShaders[] = {
    "TextureShaders/Textured.frag",         "TextureShaders/TexturedBlackWhite.frag",
    "TextureShaders/TexturedSepia.frag",    "TextureShaders/TexturedNightvision.frag",
    "TextureShaders/TexturedBurn.frag",     "TextureShaders/TexturedMimas.frag",
    "TextureShaders/TexturedSaturate.frag",
};

// Must equal the number of names above, since it bounds the array index and is the modulus for
// stepping.
constexpr int kFilterCount = 7;

}  // namespace

// TexturedShader

TexturedShader::TexturedShader(std::shared_ptr<GLResourceManager> gl_resources,
                               const std::string& fragment_shader_name)
    : Shader(gl_resources, "TextureShaders/Textured.vert", fragment_shader_name,
             VertexAttributes(gl_resources, {{"position", 8, 0}, {"textureCoord", 8, 24}})) {}

// The base class goes first because uniform locations can be looked up only in a linked program.
// The two names are those SetViewAndSampler reads.
void TexturedShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("sampler");
}

// Overrides the inherited Use so that the program cannot be bound through it with a stale or unset
// view matrix.
void TexturedShader::Use() { ArgumentlessUse(); }

// Binds first, then sets the uniforms on the bound program. It has to be called again whenever the
// camera changes.
void TexturedShader::Use(const Camera& camera) {
  Shader::Use();
  SetViewAndSampler(*gl_resources_, *this, camera);
}

void TexturedShader::Draw(const Mesh& mesh) {
  ExpectBuffers(*gl_resources_, mesh);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// TexturedColorTintShader

TexturedColorTintShader::TexturedColorTintShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "TextureShaders/TexturedColorTint.vert",
             "TextureShaders/TexturedColorTint.frag",
             VertexAttributes(gl_resources,
                              {{"position", 8, 0}, {"textureCoord", 8, 24}, {"colorFilter", 16, 8}})) {}

// Registers the same two uniforms; the tint itself arrives per vertex through colorFilter, not as
// a uniform.
void TexturedColorTintShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("sampler");
}

void TexturedColorTintShader::Use() { ArgumentlessUse(); }

void TexturedColorTintShader::Use(const Camera& camera) {
  Shader::Use();
  SetViewAndSampler(*gl_resources_, *this, camera);
}

void TexturedColorTintShader::Draw(const Mesh& mesh) {
  ExpectBuffers(*gl_resources_, mesh);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// TexturedMaskToBgShader

TexturedMaskToBgShader::TexturedMaskToBgShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "TextureShaders/TexturedMask.vert", "TextureShaders/TexturedMask.frag",
             VertexAttributes(gl_resources,
                              {{"position", 8, 0}, {"textureCoord", 8, 24}, {"colorFilter", 16, 8}})) {}

void TexturedMaskToBgShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("sampler");
}

void TexturedMaskToBgShader::Use() { ArgumentlessUse(); }

// The mask colour comes from the vertices, so the camera is all that has to be supplied per use.
void TexturedMaskToBgShader::Use(const Camera& camera) {
  Shader::Use();
  SetViewAndSampler(*gl_resources_, *this, camera);
}

void TexturedMaskToBgShader::Draw(const Mesh& mesh) {
  ExpectBuffers(*gl_resources_, mesh);
  DrawMesh(*gl_resources_, mesh, attributes());
}

// TexturedMotionBlurShader

TexturedMotionBlurShader::TexturedMotionBlurShader(std::shared_ptr<GLResourceManager> gl_resources)
    : Shader(gl_resources, "TextureShaders/TexturedBlur.vert", "TextureShaders/TexturedBlur.frag",
             VertexAttributes(gl_resources, {{"position", 8, 0},
                                             {"texCoordFrom", 8, 56},
                                             {"texCoordTo", 8, 24}})) {}

void TexturedMotionBlurShader::Load() {
  Shader::Load();
  RegisterUniform("view");
  RegisterUniform("sampler");
}

void TexturedMotionBlurShader::Use() { ArgumentlessUse(); }

void TexturedMotionBlurShader::Use(const Camera& camera) {
  Shader::Use();
  SetViewAndSampler(*gl_resources_, *this, camera);
}

// Has no ExpectBuffers call, unlike the other three: a mesh with neither vertices nor buffers
// draws nothing here instead of being fatal.
void TexturedMotionBlurShader::Draw(const Mesh& mesh) {
  DrawMesh(*gl_resources_, mesh, attributes());
}

// Filters

TextureFilter NextTextureFilter(TextureFilter filter) {
  // C++ keeps the sign of the dividend in a remainder, so adding the count and reducing again
  // brings any value into 0 to 6. For example -1 becomes 6, and the step then wraps to 0.
  const int value = (static_cast<int>(filter) % kFilterCount + kFilterCount) % kFilterCount;
  return static_cast<TextureFilter>((value + 1) % kFilterCount);
}

TextureFilter PreviousTextureFilter(TextureFilter filter) {
  const int value = (static_cast<int>(filter) % kFilterCount + kFilterCount) % kFilterCount;
  // Adds the count before subtracting one, so that 0 goes to 6 rather than to -1.
  return static_cast<TextureFilter>((value + kFilterCount - 1) % kFilterCount);
}

std::string TextureFilterFragmentShader(TextureFilter filter) {
  const int value = static_cast<int>(filter);
  // Out-of-range values are not wrapped as in the stepping functions: 8 gives the plain shader
  // here, while stepping treats it as 1.
  if (value < 0 || value >= kFilterCount) return kFilterFragmentShaders[0];
  return kFilterFragmentShaders[value];
}

}  // namespace corvane
