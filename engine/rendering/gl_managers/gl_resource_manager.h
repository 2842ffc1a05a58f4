#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_

#include <memory>
#include <string>

#include "engine/public/host/iplatform.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

class BackgroundState;
class FrameState;
class MeshVBOProvider;
class ShaderManager;

// The engine's GL resources, made on the GL thread.
class GLResourceManager {
 public:
  GLResourceManager(std::shared_ptr<IPlatform> platform, std::shared_ptr<FrameState> frame_state);

  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager;
  std::unique_ptr<ShaderManager> shader_manager;
  std::unique_ptr<TextureManager> texture_manager;
  std::string platform_id;
  std::unique_ptr<BackgroundState> background_state;
  std::unique_ptr<MeshVBOProvider> mesh_vbo_provider;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_
