/*
 * Resolves two names to source text through the embedded table, hands both texts to BuildProgram
 * and stores the resulting program under the joined names. A later call whose joined names match
 * returns the stored program without reading the table or building again. The destructor deletes
 * the stored programs through the graphics manager, which the object keeps referenced until its
 * own members are destroyed.
 */
#include "engine/rendering/gl_managers/shader_manager.h"

#include <cstring>
#include <utility>

#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/embedded_shader_source.h"
#include "engine/util/dbg/log.h"

namespace corvane {

ShaderManager::ShaderManager(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager)
    : graphics_manager_(std::move(graphics_manager)) {}

ShaderManager::~ShaderManager() {
  for (const auto& entry : programs_) graphics_manager_->DeleteProgram(entry.second);
  programs_.clear();
}

GLuint ShaderManager::GetProgram(const std::string& vertex_name,
                                 const std::string& fragment_name) {
  const std::string key = vertex_name + fragment_name;
  auto it = programs_.find(key);
  if (it != programs_.end()) {
    SLOG(kLogShaderSetup, "Cache hit for %s/%s.", vertex_name.c_str(), fragment_name.c_str());
    return it->second;
  }
  const std::string vertex_source = LoadResource(vertex_name);
  const std::string fragment_source = LoadResource(fragment_name);
  GLuint program = BuildProgram(graphics_manager_.Get(), vertex_name, vertex_source,
                                fragment_name, fragment_source);
  programs_[key] = program;
  return program;
}

std::string ShaderManager::LoadResource(const std::string& name) {
  SLOG(kLogGLResources, "Loading resource %s", name.c_str());
  // The table carries no count: a record with a null name ends it, so the name is tested before it
  // is compared.
  for (const EmbeddedShaderSource* record = GetEmbeddedShaderTable(); record->name != nullptr;
       ++record) {
    if (name == record->name) return std::string(record->data);
  }
  SLOG(kLogError, "Lookup of %s failed.", name.c_str());
  return std::string();
}

}  // namespace corvane
