/*
 * Ties a GL program to its vertex attributes and to a map of uniform locations. Load fetches the
 * program and the attribute locations, subclasses then add their uniforms, and Use and Unuse
 * bracket the drawing. Locations belong to one program, so RegisterUniform is only meaningful once
 * Load has set program_.
 */
#include "engine/rendering/shaders/shader.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/shader_manager.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

Shader::Shader(std::shared_ptr<GLResourceManager> gl_resources, std::string vertex_shader_name,
               std::string fragment_shader_name, InterleavedAttributeSet attributes)
    : gl_resources_(std::move(gl_resources)),
      program_(kBadGLHandle),
      attributes_(std::move(attributes)),
      vertex_shader_name_(std::move(vertex_shader_name)),
      fragment_shader_name_(std::move(fragment_shader_name)) {}

void Shader::Load() {
  program_ = gl_resources_->shader_manager->GetProgram(vertex_shader_name_, fragment_shader_name_);
  attributes_.LoadLocations(program_);
}

void Shader::Use() {
  CV_EXPECT(program_ != kBadGLHandle);
  gl_resources_->graphics_manager->UseProgram(program_);
  attributes_.EnableAll();
}

void Shader::Unuse() {
  // Enabled arrays are GL state outside the program, so switching to program 0 alone would leave
  // them on for later draws.
  attributes_.DisableAll();
  gl_resources_->graphics_manager->UseProgram(0);
}

void Shader::RegisterUniform(const std::string& name) {
  // GL returns -1 for a name that isn't an active uniform. It is stored all the same, so
  // HasUniform then says true while GetUniform fails.
  uniforms_[name] = gl_resources_->graphics_manager->GetUniformLocation(program_, name.c_str());
}

GLint Shader::GetUniform(const std::string& name) const {
  auto res = uniforms_.find(name);
  Expect(res != uniforms_.end(), "res != uniforms_.end()", "GetUniform", __FILE__, __LINE__);
  Expect(res->second != static_cast<GLint>(kBadGLHandle), "res->second != kBadGLHandle",
         "GetUniform", __FILE__, __LINE__);
  return res->second;
}

bool Shader::HasUniform(const std::string& name) const { return uniforms_.count(name) != 0; }

}  // namespace corvane
