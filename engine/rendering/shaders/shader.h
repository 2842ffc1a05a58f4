#ifndef CORVANE_ENGINE_RENDERING_SHADERS_SHADER_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_SHADER_H_

#include <map>
#include <memory>
#include <string>

#include "engine/rendering/shaders/interleaved_attribute_set.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

class GLResourceManager;

// The base of every GL program the engine draws with: two embedded source names, the
// vertex layout the program reads and the uniform locations its subclass registers.
// The program itself belongs to the shader manager's cache. GL thread only.
class Shader {
 public:
  Shader(std::shared_ptr<GLResourceManager> gl_resources, std::string vertex_shader_name,
         std::string fragment_shader_name, InterleavedAttributeSet attributes);
  virtual ~Shader() = default;

  // Fetches the program (compiling it on the first request of the pair) and looks the
  // attribute locations up. Subclasses then register their uniforms.
  virtual void Load();
  // Makes the program current and enables the attribute arrays.
  virtual void Use();
  // Disables the attribute arrays and makes program 0 current.
  virtual void Unuse();

  // Location of a registered uniform; fatal when unknown or absent from the program.
  GLint GetUniform(const std::string& name) const;
  // True when `name` was registered, whatever its location.
  bool HasUniform(const std::string& name) const;

  InterleavedAttributeSet& attributes() { return attributes_; }
  GLuint program() const { return program_; }

 protected:
  void RegisterUniform(const std::string& name);

  std::shared_ptr<GLResourceManager> gl_resources_;
  GLuint program_;

 private:
  InterleavedAttributeSet attributes_;
  std::string vertex_shader_name_;
  std::string fragment_shader_name_;
  std::map<std::string, GLint> uniforms_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_SHADER_H_
