#ifndef CORVANE_ENGINE_RENDERING_BASEGL_MSAA_SHIM_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_MSAA_SHIM_H_

#include "orel/gfx/gltypes.h"

namespace corvane {

using RenderbufferStorageMultisampleFn = void(GL_APIENTRY*)(GLenum target, GLsizei samples,
                                                            GLenum internal_format,
                                                            GLsizei width, GLsizei height);
using BlitFramebufferFn = void(GL_APIENTRY*)(GLint src_x0, GLint src_y0, GLint src_x1,
                                             GLint src_y1, GLint dst_x0, GLint dst_y0,
                                             GLint dst_x1, GLint dst_y1, GLbitfield mask,
                                             GLenum filter);

// The two multisampling entry points, looked up once per process through the calling
// thread's current context (lookup flags 2, then 1); null when there is no current
// context or the context lacks them, and then null for good.
RenderbufferStorageMultisampleFn LoadRenderbufferStorageMultisample();
BlitFramebufferFn LoadBlitFramebuffer();

// Forgets the looked-up entry points, the multisampling decision and the colour
// format, so that a test can decide again over another context.
void ResetMsaaStateForTesting();

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_MSAA_SHIM_H_
