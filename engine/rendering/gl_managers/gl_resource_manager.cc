/*
 * Builds the shared GL managers around one reference-counted graphics manager and takes them down
 * in a fixed order. The constructor hands that graphics manager to the shader, texture and buffer
 * managers, and the destructor first lets the background release its image through the texture
 * manager.
 */
#include "engine/rendering/gl_managers/gl_resource_manager.h"

#include <utility>

#include "engine/public/host/iplatform.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

namespace {
orel::base::ReferentPtr<orel::gfx::GraphicsManager> CreateGraphicsManager() {
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> gm = orel::gfx::GraphicsManager::Create();
  // Stops here so that the managers built next never receive a null graphics manager.
  if (gm.Get() == nullptr) CV_RUNTIME_ERROR("No usable GL context for the graphics manager");
  return gm;
}
}  // namespace

GLResourceManager::GLResourceManager(std::shared_ptr<IPlatform> platform,
                                     std::shared_ptr<FrameState> frame_state)
    : graphics_manager(CreateGraphicsManager()),
      shader_manager(std::make_unique<ShaderManager>(graphics_manager)),
      texture_manager(
          std::make_unique<TextureManager>(graphics_manager, platform, std::move(frame_state))),
      platform_id(platform != nullptr ? platform->GetPlatformId() : std::string()),
      background_state(std::make_unique<BackgroundState>()),
      mesh_vbo_provider(std::make_unique<MeshVBOProvider>(graphics_manager)) {}

GLResourceManager::~GLResourceManager() {
  // Needs both background_state and texture_manager alive, so it precedes the resets. Listeners
  // still registered hear the eviction.
  background_state->ClearImage(*texture_manager);
  mesh_vbo_provider.reset();
  background_state.reset();
  platform_id.clear();
  texture_manager.reset();
  shader_manager.reset();
  // Drops only this object's reference; GL objects holding their own can still delete themselves
  // later.
  graphics_manager.Reset();
}

}  // namespace corvane
