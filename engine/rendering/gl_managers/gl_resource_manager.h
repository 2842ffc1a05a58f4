#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_GL_RESOURCE_MANAGER_H_

#include <memory>
#include <string>

#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "orel/base/referentptr.h"

namespace orel {
namespace gfx {
class GraphicsManager;
}  // namespace gfx
}  // namespace orel

namespace corvane {

class IPlatform;
class FrameState;
class ShaderManager;
class TextureManager;
class BackgroundState;

// The engine's GL objects: the graphics manager, shaders, textures, background and
// mesh buffers.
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
