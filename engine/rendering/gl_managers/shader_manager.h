#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_SHADER_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_SHADER_MANAGER_H_

#include <map>
#include <string>

#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// Turns a pair of embedded source names into a linked program, compiling each pair
// once and keeping the program until the manager goes. GL thread only.
class ShaderManager {
 public:
  explicit ShaderManager(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager);
  ~ShaderManager();
  ShaderManager(const ShaderManager&) = delete;
  ShaderManager& operator=(const ShaderManager&) = delete;

  // The program of the pair; a compile or link failure is fatal.
  GLuint GetProgram(const std::string& vertex_name, const std::string& fragment_name);

  // The embedded text named `name` (exact, case-sensitive), or "" with an error log.
  std::string LoadResource(const std::string& name);

 private:
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
  // Vertex name immediately followed by fragment name -> program.
  std::map<std::string, GLuint> programs_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_SHADER_MANAGER_H_
