#ifndef CORVANE_ENGINE_RENDERING_BASEGL_MSAA_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_MSAA_H_

#include <memory>
#include <string>

#include "glm/glm.hpp"
#include "orel/gfx/graphicsmanager.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

class GLResourceManager;

// Whether off-screen targets may be multisampled. Decided at the first call with that
// manager's graphics manager and platform id; later calls return the same answer
// whatever manager they pass.
bool IsMsaaAvailable(const std::shared_ptr<GLResourceManager>& gl_resources);
// The device rules: both entry points present, platform and GPU not excluded, a
// multisampling extension listed, and RGBA8 renderbuffers available (a multisampled
// RGBA4 buffer cannot be resolved into the RGBA8 textures the engine draws from).
bool DecideMsaaSupport(orel::gfx::GraphicsManager* graphics_manager,
                       const std::string& platform_id);
// Makes and binds a framebuffer whose colour attachment is a multisampled renderbuffer
// of `size`. Writes both names in every case; the caller owns them. True when no GL
// error was raised by these calls and the framebuffer is complete. Call only after
// IsMsaaAvailable said yes.
bool GenerateMsaaBuffers(const std::shared_ptr<GLResourceManager>& gl_resources,
                         GLuint* framebuffer, GLuint* renderbuffer, glm::ivec2 size);
// Resolves the samples of `source` into `destination` over (0, 0)-size. Leaves the
// source bound for reading and the destination for drawing.
void ResolveMsaaFramebuffer(const std::shared_ptr<GLResourceManager>& gl_resources,
                            GLuint destination, GLuint source, glm::ivec2 size);
// True when the framebuffer bound to GL_FRAMEBUFFER is complete; logs why not.
bool IsFramebufferComplete(const std::shared_ptr<GLResourceManager>& gl_resources);
bool IsFramebufferComplete(orel::gfx::GraphicsManager* graphics_manager);
// GL_RGBA8 when the context offers rgb8_rgba8, else GL_RGBA4; decided once.
GLenum MsaaColorFormat();
// The message logged for a framebuffer status other than complete.
const char* FramebufferStatusMessage(GLenum status);

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_MSAA_H_
