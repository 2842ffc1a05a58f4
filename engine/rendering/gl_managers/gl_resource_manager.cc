#include "engine/rendering/gl_managers/gl_resource_manager.h"

#include "engine/public/host/iplatform.h"

namespace corvane {

// Only the vertex-buffer provider is in place so far.
class ShaderManager {};
class TextureManager {};
class BackgroundState {};

GLResourceManager::GLResourceManager(std::shared_ptr<IPlatform> platform,
                                     std::shared_ptr<FrameState> /*frame_state*/)
    : platform_id(platform ? platform->GetPlatformId() : std::string()),
      mesh_vbo_provider(new MeshVBOProvider()) {}

GLResourceManager::~GLResourceManager() = default;

}  // namespace corvane
