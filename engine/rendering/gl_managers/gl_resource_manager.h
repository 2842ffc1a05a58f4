#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_

#include <memory>
#include <string>

#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/rendering/gl_managers/shader_manager.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

class FrameState;
class IPlatform;

// The GL resources every drawing component shares. Built with a GL context current on
// the calling thread; members are built in declaration order and torn down in reverse,
// after the background image has been evicted. GL thread only.
class GLResourceManager {
 public:
  GLResourceManager(std::shared_ptr<IPlatform> platform, std::shared_ptr<FrameState> frame_state);
  ~GLResourceManager();
  GLResourceManager(const GLResourceManager&) = delete;
  GLResourceManager& operator=(const GLResourceManager&) = delete;

  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager;
  std::unique_ptr<ShaderManager> shader_manager;
  std::unique_ptr<TextureManager> texture_manager;
  std::string platform_id;
  std::unique_ptr<BackgroundState> background_state;
  std::unique_ptr<MeshVBOProvider> mesh_vbo_provider;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_
