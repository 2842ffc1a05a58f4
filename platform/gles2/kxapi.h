#ifndef PLATFORM_GLES2_KXAPI_H_
#define PLATFORM_GLES2_KXAPI_H_

// The host's GL binding: the OpenGL ES 2.0 functions as plain functions acting on
// the calling thread's current host context, six extension functions, and the calls
// that initialise the binding and choose the current context.

#include <GLES2/gl2.h>

#include <cstdint>

#include "platform/kx/kx_types.h"

// Prepares the binding with the host's interface getter; false when the host lacks
// what the binding needs.
bool glInitializeKXAPI(KXB_GetInterface get_browser_interface);

namespace kxgl {
// While set, glInitializeKXAPI fails: the stand-in host's switch for a host whose
// GL binding cannot be prepared.
void SetInitializeRefused(bool refused);
}  // namespace kxgl

// Makes `context` (a 3D graphics context resource) current on the calling thread; 0
// makes no context current.
void glSetCurrentContextKXAPI(KX_Resource context);

// The calling thread's current context resource; 0 when there is none.
KX_Resource glGetCurrentContextKXAPI();

// The extension functions of the binding.
void GL_APIENTRY glBindVertexArrayOES(GLuint array);
void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays);
void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays);
GLboolean GL_APIENTRY glIsVertexArrayOES(GLuint array);
void GL_APIENTRY glRenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples,
                                                     GLenum internalformat, GLsizei width,
                                                     GLsizei height);
void GL_APIENTRY glBlitFramebufferEXT(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1,
                                      GLint dst_x0, GLint dst_y0, GLint dst_x1, GLint dst_y1,
                                      GLbitfield mask, GLenum filter);

#endif  // PLATFORM_GLES2_KXAPI_H_
