// The graphics manager's table of GL entry points, in table order. Each row is
//   OREL_GL_FUNCTION(feature, return type, name, (parameters), (arguments))
// where the name is the GL name without its "gl" prefix. Include this file with
// OREL_GL_FUNCTION defined; it is undefined again at the end.
//
// No include guard: the list is expanded several times.

// The OpenGL ES 2.0 core.
OREL_GL_FUNCTION(kCore, void, ActiveTexture, (GLenum texture), (texture))
OREL_GL_FUNCTION(kCore, void, AttachShader, (GLuint program, GLuint shader), (program, shader))
OREL_GL_FUNCTION(kCore, void, BindAttribLocation,
                 (GLuint program, GLuint index, const GLchar* name), (program, index, name))
OREL_GL_FUNCTION(kCore, void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))
OREL_GL_FUNCTION(kCore, void, BindFramebuffer, (GLenum target, GLuint framebuffer),
                 (target, framebuffer))
OREL_GL_FUNCTION(kCore, void, BindRenderbuffer, (GLenum target, GLuint renderbuffer),
                 (target, renderbuffer))
OREL_GL_FUNCTION(kCore, void, BindTexture, (GLenum target, GLuint texture), (target, texture))
OREL_GL_FUNCTION(kCore, void, BlendColor,
                 (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),
                 (red, green, blue, alpha))
OREL_GL_FUNCTION(kCore, void, BlendEquation, (GLenum mode), (mode))
OREL_GL_FUNCTION(kCore, void, BlendEquationSeparate, (GLenum mode_rgb, GLenum mode_alpha),
                 (mode_rgb, mode_alpha))
OREL_GL_FUNCTION(kCore, void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
OREL_GL_FUNCTION(kCore, void, BlendFuncSeparate,
                 (GLenum sfactor_rgb, GLenum dfactor_rgb, GLenum sfactor_alpha,
                  GLenum dfactor_alpha),
                 (sfactor_rgb, dfactor_rgb, sfactor_alpha, dfactor_alpha))
OREL_GL_FUNCTION(kCore, void, BufferData,
                 (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                 (target, size, data, usage))
OREL_GL_FUNCTION(kCore, void, BufferSubData,
                 (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
                 (target, offset, size, data))
OREL_GL_FUNCTION(kCore, GLenum, CheckFramebufferStatus, (GLenum target), (target))
OREL_GL_FUNCTION(kCore, void, Clear, (GLbitfield mask), (mask))
OREL_GL_FUNCTION(kCore, void, ClearColor,
                 (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),
                 (red, green, blue, alpha))
OREL_GL_FUNCTION(kCore, void, ClearDepthf, (GLfloat depth), (depth))
OREL_GL_FUNCTION(kCore, void, ClearStencil, (GLint s), (s))
OREL_GL_FUNCTION(kCore, void, ColorMask,
                 (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),
                 (red, green, blue, alpha))
OREL_GL_FUNCTION(kCore, void, CompileShader, (GLuint shader), (shader))
OREL_GL_FUNCTION(kCore, void, CompressedTexImage2D,
                 (GLenum target, GLint level, GLenum internalformat, GLsizei width,
                  GLsizei height, GLint border, GLsizei image_size, const void* data),
                 (target, level, internalformat, width, height, border, image_size, data))
OREL_GL_FUNCTION(kCore, void, CompressedTexSubImage2D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                  GLsizei height, GLenum format, GLsizei image_size, const void* data),
                 (target, level, xoffset, yoffset, width, height, format, image_size, data))
OREL_GL_FUNCTION(kCore, void, CopyTexImage2D,
                 (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                  GLsizei width, GLsizei height, GLint border),
                 (target, level, internalformat, x, y, width, height, border))
OREL_GL_FUNCTION(kCore, void, CopyTexSubImage2D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                  GLsizei width, GLsizei height),
                 (target, level, xoffset, yoffset, x, y, width, height))
OREL_GL_FUNCTION(kCore, GLuint, CreateProgram, (), ())
OREL_GL_FUNCTION(kCore, GLuint, CreateShader, (GLenum type), (type))
OREL_GL_FUNCTION(kCore, void, CullFace, (GLenum mode), (mode))
OREL_GL_FUNCTION(kCore, void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
OREL_GL_FUNCTION(kCore, void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers),
                 (n, framebuffers))
OREL_GL_FUNCTION(kCore, void, DeleteProgram, (GLuint program), (program))
OREL_GL_FUNCTION(kCore, void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers),
                 (n, renderbuffers))
OREL_GL_FUNCTION(kCore, void, DeleteShader, (GLuint shader), (shader))
OREL_GL_FUNCTION(kCore, void, DeleteTextures, (GLsizei n, const GLuint* textures),
                 (n, textures))
OREL_GL_FUNCTION(kCore, void, DepthFunc, (GLenum func), (func))
OREL_GL_FUNCTION(kCore, void, DepthMask, (GLboolean flag), (flag))
OREL_GL_FUNCTION(kCore, void, DepthRangef, (GLfloat n, GLfloat f), (n, f))
OREL_GL_FUNCTION(kCore, void, DetachShader, (GLuint program, GLuint shader), (program, shader))
OREL_GL_FUNCTION(kCore, void, Disable, (GLenum cap), (cap))
OREL_GL_FUNCTION(kCore, void, DisableVertexAttribArray, (GLuint index), (index))
OREL_GL_FUNCTION(kCore, void, DrawArrays, (GLenum mode, GLint first, GLsizei count),
                 (mode, first, count))
OREL_GL_FUNCTION(kCore, void, DrawElements,
                 (GLenum mode, GLsizei count, GLenum type, const void* indices),
                 (mode, count, type, indices))
OREL_GL_FUNCTION(kCore, void, Enable, (GLenum cap), (cap))
OREL_GL_FUNCTION(kCore, void, EnableVertexAttribArray, (GLuint index), (index))
OREL_GL_FUNCTION(kCore, void, Finish, (), ())
OREL_GL_FUNCTION(kCore, void, Flush, (), ())
OREL_GL_FUNCTION(kCore, void, FramebufferRenderbuffer,
                 (GLenum target, GLenum attachment, GLenum renderbuffertarget,
                  GLuint renderbuffer),
                 (target, attachment, renderbuffertarget, renderbuffer))
OREL_GL_FUNCTION(kCore, void, FramebufferTexture2D,
                 (GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                  GLint level),
                 (target, attachment, textarget, texture, level))
OREL_GL_FUNCTION(kCore, void, FrontFace, (GLenum mode), (mode))
OREL_GL_FUNCTION(kCore, void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
OREL_GL_FUNCTION(kCore, void, GenerateMipmap, (GLenum target), (target))
OREL_GL_FUNCTION(kCore, void, GenFramebuffers, (GLsizei n, GLuint* framebuffers),
                 (n, framebuffers))
OREL_GL_FUNCTION(kCore, void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers),
                 (n, renderbuffers))
OREL_GL_FUNCTION(kCore, void, GenTextures, (GLsizei n, GLuint* textures), (n, textures))
OREL_GL_FUNCTION(kCore, void, GetActiveAttrib,
                 (GLuint program, GLuint index, GLsizei buf_size, GLsizei* length, GLint* size,
                  GLenum* type, GLchar* name),
                 (program, index, buf_size, length, size, type, name))
OREL_GL_FUNCTION(kCore, void, GetActiveUniform,
                 (GLuint program, GLuint index, GLsizei buf_size, GLsizei* length, GLint* size,
                  GLenum* type, GLchar* name),
                 (program, index, buf_size, length, size, type, name))
OREL_GL_FUNCTION(kCore, void, GetAttachedShaders,
                 (GLuint program, GLsizei max_count, GLsizei* count, GLuint* shaders),
                 (program, max_count, count, shaders))
OREL_GL_FUNCTION(kCore, GLint, GetAttribLocation, (GLuint program, const GLchar* name),
                 (program, name))
OREL_GL_FUNCTION(kCore, void, GetBooleanv, (GLenum pname, GLboolean* data), (pname, data))
OREL_GL_FUNCTION(kCore, void, GetBufferParameteriv, (GLenum target, GLenum pname, GLint* params),
                 (target, pname, params))
OREL_GL_FUNCTION(kCore, void, GetFloatv, (GLenum pname, GLfloat* data), (pname, data))
OREL_GL_FUNCTION(kCore, void, GetFramebufferAttachmentParameteriv,
                 (GLenum target, GLenum attachment, GLenum pname, GLint* params),
                 (target, attachment, pname, params))
OREL_GL_FUNCTION(kCore, void, GetIntegerv, (GLenum pname, GLint* data), (pname, data))
OREL_GL_FUNCTION(kCore, void, GetProgramInfoLog,
                 (GLuint program, GLsizei buf_size, GLsizei* length, GLchar* info_log),
                 (program, buf_size, length, info_log))
OREL_GL_FUNCTION(kCore, void, GetProgramiv, (GLuint program, GLenum pname, GLint* params),
                 (program, pname, params))
OREL_GL_FUNCTION(kCore, void, GetRenderbufferParameteriv,
                 (GLenum target, GLenum pname, GLint* params), (target, pname, params))
OREL_GL_FUNCTION(kCore, void, GetShaderInfoLog,
                 (GLuint shader, GLsizei buf_size, GLsizei* length, GLchar* info_log),
                 (shader, buf_size, length, info_log))
OREL_GL_FUNCTION(kCore, void, GetShaderPrecisionFormat,
                 (GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision),
                 (shadertype, precisiontype, range, precision))
OREL_GL_FUNCTION(kCore, void, GetShaderSource,
                 (GLuint shader, GLsizei buf_size, GLsizei* length, GLchar* source),
                 (shader, buf_size, length, source))
OREL_GL_FUNCTION(kCore, void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params),
                 (shader, pname, params))
OREL_GL_FUNCTION(kCore, const GLubyte*, GetString, (GLenum name), (name))
OREL_GL_FUNCTION(kCore, void, GetTexParameterfv, (GLenum target, GLenum pname, GLfloat* params),
                 (target, pname, params))
OREL_GL_FUNCTION(kCore, void, GetTexParameteriv, (GLenum target, GLenum pname, GLint* params),
                 (target, pname, params))
OREL_GL_FUNCTION(kCore, void, GetUniformfv, (GLuint program, GLint location, GLfloat* params),
                 (program, location, params))
OREL_GL_FUNCTION(kCore, void, GetUniformiv, (GLuint program, GLint location, GLint* params),
                 (program, location, params))
OREL_GL_FUNCTION(kCore, GLint, GetUniformLocation, (GLuint program, const GLchar* name),
                 (program, name))
OREL_GL_FUNCTION(kCore, void, GetVertexAttribfv, (GLuint index, GLenum pname, GLfloat* params),
                 (index, pname, params))
OREL_GL_FUNCTION(kCore, void, GetVertexAttribiv, (GLuint index, GLenum pname, GLint* params),
                 (index, pname, params))
OREL_GL_FUNCTION(kCore, void, GetVertexAttribPointerv,
                 (GLuint index, GLenum pname, void** pointer), (index, pname, pointer))
OREL_GL_FUNCTION(kCore, void, Hint, (GLenum target, GLenum mode), (target, mode))
OREL_GL_FUNCTION(kCore, GLboolean, IsBuffer, (GLuint buffer), (buffer))
OREL_GL_FUNCTION(kCore, GLboolean, IsEnabled, (GLenum cap), (cap))
OREL_GL_FUNCTION(kCore, GLboolean, IsFramebuffer, (GLuint framebuffer), (framebuffer))
OREL_GL_FUNCTION(kCore, GLboolean, IsProgram, (GLuint program), (program))
OREL_GL_FUNCTION(kCore, GLboolean, IsRenderbuffer, (GLuint renderbuffer), (renderbuffer))
OREL_GL_FUNCTION(kCore, GLboolean, IsShader, (GLuint shader), (shader))
OREL_GL_FUNCTION(kCore, GLboolean, IsTexture, (GLuint texture), (texture))
OREL_GL_FUNCTION(kCore, void, LineWidth, (GLfloat width), (width))
OREL_GL_FUNCTION(kCore, void, LinkProgram, (GLuint program), (program))
OREL_GL_FUNCTION(kCore, void, PixelStorei, (GLenum pname, GLint param), (pname, param))
OREL_GL_FUNCTION(kCore, void, PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
OREL_GL_FUNCTION(kCore, void, ReadPixels,
                 (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels),
                 (x, y, width, height, format, type, pixels))
OREL_GL_FUNCTION(kCore, void, ReleaseShaderCompiler, (), ())
OREL_GL_FUNCTION(kCore, void, RenderbufferStorage,
                 (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),
                 (target, internalformat, width, height))
OREL_GL_FUNCTION(kCore, void, SampleCoverage, (GLfloat value, GLboolean invert), (value, invert))
OREL_GL_FUNCTION(kCore, void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height),
                 (x, y, width, height))
OREL_GL_FUNCTION(kCore, void, ShaderBinary,
                 (GLsizei count, const GLuint* shaders, GLenum binary_format, const void* binary,
                  GLsizei length),
                 (count, shaders, binary_format, binary, length))
OREL_GL_FUNCTION(kCore, void, ShaderSource,
                 (GLuint shader, GLsizei count, const GLchar* const* string,
                  const GLint* length),
                 (shader, count, string, length))
OREL_GL_FUNCTION(kCore, void, StencilFunc, (GLenum func, GLint ref, GLuint mask),
                 (func, ref, mask))
OREL_GL_FUNCTION(kCore, void, StencilFuncSeparate,
                 (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask))
OREL_GL_FUNCTION(kCore, void, StencilMask, (GLuint mask), (mask))
OREL_GL_FUNCTION(kCore, void, StencilMaskSeparate, (GLenum face, GLuint mask), (face, mask))
OREL_GL_FUNCTION(kCore, void, StencilOp, (GLenum fail, GLenum zfail, GLenum zpass),
                 (fail, zfail, zpass))
OREL_GL_FUNCTION(kCore, void, StencilOpSeparate,
                 (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass),
                 (face, sfail, dpfail, dppass))
OREL_GL_FUNCTION(kCore, void, TexImage2D,
                 (GLenum target, GLint level, GLint internalformat, GLsizei width,
                  GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels),
                 (target, level, internalformat, width, height, border, format, type, pixels))
OREL_GL_FUNCTION(kCore, void, TexParameterf, (GLenum target, GLenum pname, GLfloat param),
                 (target, pname, param))
OREL_GL_FUNCTION(kCore, void, TexParameterfv,
                 (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params))
OREL_GL_FUNCTION(kCore, void, TexParameteri, (GLenum target, GLenum pname, GLint param),
                 (target, pname, param))
OREL_GL_FUNCTION(kCore, void, TexParameteriv, (GLenum target, GLenum pname, const GLint* params),
                 (target, pname, params))
OREL_GL_FUNCTION(kCore, void, TexSubImage2D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                  GLsizei height, GLenum format, GLenum type, const void* pixels),
                 (target, level, xoffset, yoffset, width, height, format, type, pixels))
OREL_GL_FUNCTION(kCore, void, Uniform1f, (GLint location, GLfloat v0), (location, v0))
OREL_GL_FUNCTION(kCore, void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform1i, (GLint location, GLint v0), (location, v0))
OREL_GL_FUNCTION(kCore, void, Uniform1iv, (GLint location, GLsizei count, const GLint* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1),
                 (location, v0, v1))
OREL_GL_FUNCTION(kCore, void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform2i, (GLint location, GLint v0, GLint v1),
                 (location, v0, v1))
OREL_GL_FUNCTION(kCore, void, Uniform2iv, (GLint location, GLsizei count, const GLint* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2),
                 (location, v0, v1, v2))
OREL_GL_FUNCTION(kCore, void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform3i, (GLint location, GLint v0, GLint v1, GLint v2),
                 (location, v0, v1, v2))
OREL_GL_FUNCTION(kCore, void, Uniform3iv, (GLint location, GLsizei count, const GLint* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform4f,
                 (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),
                 (location, v0, v1, v2, v3))
OREL_GL_FUNCTION(kCore, void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, Uniform4i, (GLint location, GLint v0, GLint v1, GLint v2, GLint v3),
                 (location, v0, v1, v2, v3))
OREL_GL_FUNCTION(kCore, void, Uniform4iv, (GLint location, GLsizei count, const GLint* value),
                 (location, count, value))
OREL_GL_FUNCTION(kCore, void, UniformMatrix2fv,
                 (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                 (location, count, transpose, value))
OREL_GL_FUNCTION(kCore, void, UniformMatrix3fv,
                 (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                 (location, count, transpose, value))
OREL_GL_FUNCTION(kCore, void, UniformMatrix4fv,
                 (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                 (location, count, transpose, value))
OREL_GL_FUNCTION(kCore, void, UseProgram, (GLuint program), (program))
OREL_GL_FUNCTION(kCore, void, ValidateProgram, (GLuint program), (program))
OREL_GL_FUNCTION(kCore, void, VertexAttrib1f, (GLuint index, GLfloat x), (index, x))
OREL_GL_FUNCTION(kCore, void, VertexAttrib1fv, (GLuint index, const GLfloat* v), (index, v))
OREL_GL_FUNCTION(kCore, void, VertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y))
OREL_GL_FUNCTION(kCore, void, VertexAttrib2fv, (GLuint index, const GLfloat* v), (index, v))
OREL_GL_FUNCTION(kCore, void, VertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z),
                 (index, x, y, z))
OREL_GL_FUNCTION(kCore, void, VertexAttrib3fv, (GLuint index, const GLfloat* v), (index, v))
OREL_GL_FUNCTION(kCore, void, VertexAttrib4f,
                 (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w))
OREL_GL_FUNCTION(kCore, void, VertexAttrib4fv, (GLuint index, const GLfloat* v), (index, v))
OREL_GL_FUNCTION(kCore, void, VertexAttribPointer,
                 (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                  const void* pointer),
                 (index, size, type, normalized, stride, pointer))
OREL_GL_FUNCTION(kCore, void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                 (x, y, width, height))

// Optional feature groups.
OREL_GL_FUNCTION(kComputeShader, void, DispatchCompute,
                 (GLuint num_groups_x, GLuint num_groups_y, GLuint num_groups_z),
                 (num_groups_x, num_groups_y, num_groups_z))
OREL_GL_FUNCTION(kComputeShader, void, DispatchComputeIndirect, (GLintptr indirect), (indirect))
OREL_GL_FUNCTION(kCopyBuffer, void, CopyBufferSubData,
                 (GLenum read_target, GLenum write_target, GLintptr read_offset,
                  GLintptr write_offset, GLsizeiptr size),
                 (read_target, write_target, read_offset, write_offset, size))
OREL_GL_FUNCTION(kDebugLabel, void, GetObjectLabel,
                 (GLenum type, GLuint object, GLsizei buf_size, GLsizei* length, GLchar* label),
                 (type, object, buf_size, length, label))
OREL_GL_FUNCTION(kDebugLabel, void, LabelObject,
                 (GLenum type, GLuint object, GLsizei length, const GLchar* label),
                 (type, object, length, label))
OREL_GL_FUNCTION(kDebugMarker, void, InsertEventMarker, (GLsizei length, const GLchar* marker),
                 (length, marker))
OREL_GL_FUNCTION(kDebugMarker, void, PopGroupMarker, (), ())
OREL_GL_FUNCTION(kDebugMarker, void, PushGroupMarker, (GLsizei length, const GLchar* marker),
                 (length, marker))
OREL_GL_FUNCTION(kDebugOutput, void, DebugMessageCallback,
                 (GLDEBUGPROC callback, const void* user_param), (callback, user_param))
OREL_GL_FUNCTION(kDebugOutput, void, DebugMessageControl,
                 (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids,
                  GLboolean enabled),
                 (source, type, severity, count, ids, enabled))
OREL_GL_FUNCTION(kDebugOutput, void, DebugMessageInsert,
                 (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                  const GLchar* buf),
                 (source, type, id, severity, length, buf))
OREL_GL_FUNCTION(kDebugOutput, GLuint, GetDebugMessageLog,
                 (GLuint count, GLsizei buf_size, GLenum* sources, GLenum* types, GLuint* ids,
                  GLenum* severities, GLsizei* lengths, GLchar* message_log),
                 (count, buf_size, sources, types, ids, severities, lengths, message_log))
OREL_GL_FUNCTION(kDebugOutput, void, GetPointerv, (GLenum pname, void** params), (pname, params))
OREL_GL_FUNCTION(kDiscardFramebuffer, void, DiscardFramebufferEXT,
                 (GLenum target, GLsizei num_attachments, const GLenum* attachments),
                 (target, num_attachments, attachments))
OREL_GL_FUNCTION(kDrawBuffer, void, DrawBuffer, (GLenum buf), (buf))
OREL_GL_FUNCTION(kDrawBuffers, void, DrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs))
OREL_GL_FUNCTION(kDrawInstanced, void, DrawArraysInstanced,
                 (GLenum mode, GLint first, GLsizei count, GLsizei instancecount),
                 (mode, first, count, instancecount))
OREL_GL_FUNCTION(kDrawInstanced, void, DrawElementsInstanced,
                 (GLenum mode, GLsizei count, GLenum type, const void* indices,
                  GLsizei instancecount),
                 (mode, count, type, indices, instancecount))
OREL_GL_FUNCTION(kEglImage, void, EGLImageTargetTexture2DOES,
                 (GLenum target, GLeglImageOES image), (target, image))
OREL_GL_FUNCTION(kEglImage, void, EGLImageTargetRenderbufferStorageOES,
                 (GLenum target, GLeglImageOES image), (target, image))
OREL_GL_FUNCTION(kFramebufferBlit, void, BlitFramebuffer,
                 (GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0,
                  GLint dst_y0, GLint dst_x1, GLint dst_y1, GLbitfield mask, GLenum filter),
                 (src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask, filter))
OREL_GL_FUNCTION(kFramebufferTextureLayer, void, FramebufferTextureLayer,
                 (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer),
                 (target, attachment, texture, level, layer))
OREL_GL_FUNCTION(kGetStringIndexed, const GLubyte*, GetStringi, (GLenum name, GLuint index),
                 (name, index))
OREL_GL_FUNCTION(kGpuShader4, void, GetUniformuiv,
                 (GLuint program, GLint location, GLuint* params), (program, location, params))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform1ui, (GLint location, GLuint v0), (location, v0))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform1uiv,
                 (GLint location, GLsizei count, const GLuint* value), (location, count, value))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform2ui, (GLint location, GLuint v0, GLuint v1),
                 (location, v0, v1))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform2uiv,
                 (GLint location, GLsizei count, const GLuint* value), (location, count, value))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform3ui,
                 (GLint location, GLuint v0, GLuint v1, GLuint v2), (location, v0, v1, v2))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform3uiv,
                 (GLint location, GLsizei count, const GLuint* value), (location, count, value))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform4ui,
                 (GLint location, GLuint v0, GLuint v1, GLuint v2, GLuint v3),
                 (location, v0, v1, v2, v3))
OREL_GL_FUNCTION(kGpuShader4, void, Uniform4uiv,
                 (GLint location, GLsizei count, const GLuint* value), (location, count, value))
OREL_GL_FUNCTION(kMultisampledRenderToTexture, void, FramebufferTexture2DMultisampleEXT,
                 (GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                  GLint level, GLsizei samples),
                 (target, attachment, textarget, texture, level, samples))
OREL_GL_FUNCTION(kMultisampledRenderToTexture, void, RenderbufferStorageMultisampleEXT,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height),
                 (target, samples, internalformat, width, height))
OREL_GL_FUNCTION(kBindBufferIndexed, void, BindBufferBase,
                 (GLenum target, GLuint index, GLuint buffer), (target, index, buffer))
OREL_GL_FUNCTION(kBindBufferIndexed, void, BindBufferRange,
                 (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size),
                 (target, index, buffer, offset, size))
OREL_GL_FUNCTION(kInstancedArrays, void, VertexAttribDivisor, (GLuint index, GLuint divisor),
                 (index, divisor))
OREL_GL_FUNCTION(kInvalidateFramebuffer, void, InvalidateFramebuffer,
                 (GLenum target, GLsizei num_attachments, const GLenum* attachments),
                 (target, num_attachments, attachments))
OREL_GL_FUNCTION(kInvalidateFramebuffer, void, InvalidateSubFramebuffer,
                 (GLenum target, GLsizei num_attachments, const GLenum* attachments, GLint x,
                  GLint y, GLsizei width, GLsizei height),
                 (target, num_attachments, attachments, x, y, width, height))
OREL_GL_FUNCTION(kMapBuffer, void*, MapBuffer, (GLenum target, GLenum access), (target, access))
OREL_GL_FUNCTION(kBufferMapping, void, GetBufferPointerv,
                 (GLenum target, GLenum pname, void** params), (target, pname, params))
OREL_GL_FUNCTION(kBufferMapping, GLboolean, UnmapBuffer, (GLenum target), (target))
OREL_GL_FUNCTION(kMapBufferRange, void, FlushMappedBufferRange,
                 (GLenum target, GLintptr offset, GLsizeiptr length), (target, offset, length))
OREL_GL_FUNCTION(kMapBufferRange, void*, MapBufferRange,
                 (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),
                 (target, offset, length, access))
OREL_GL_FUNCTION(kResolveMultisampleFramebuffer, void, ResolveMultisampleFramebuffer, (), ())
OREL_GL_FUNCTION(kMultiview, void, FramebufferTextureMultiviewOVR,
                 (GLenum target, GLenum attachment, GLuint texture, GLint level,
                  GLint base_view_index, GLsizei num_views),
                 (target, attachment, texture, level, base_view_index, num_views))
OREL_GL_FUNCTION(kMultiviewMultisampledRenderToTexture, void,
                 FramebufferTextureMultisampleMultiviewOVR,
                 (GLenum target, GLenum attachment, GLuint texture, GLint level, GLsizei samples,
                  GLint base_view_index, GLsizei num_views),
                 (target, attachment, texture, level, samples, base_view_index, num_views))
OREL_GL_FUNCTION(kPointSize, void, PointSize, (GLfloat size), (size))
OREL_GL_FUNCTION(kReadBuffer, void, ReadBuffer, (GLenum src), (src))
OREL_GL_FUNCTION(kFramebufferMultisample, void, RenderbufferStorageMultisample,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height),
                 (target, samples, internalformat, width, height))
OREL_GL_FUNCTION(kSamplerObjects, void, BindSampler, (GLuint unit, GLuint sampler),
                 (unit, sampler))
OREL_GL_FUNCTION(kSamplerObjects, void, DeleteSamplers, (GLsizei count, const GLuint* samplers),
                 (count, samplers))
OREL_GL_FUNCTION(kSamplerObjects, void, GenSamplers, (GLsizei count, GLuint* samplers),
                 (count, samplers))
OREL_GL_FUNCTION(kSamplerObjects, void, GetSamplerParameterfv,
                 (GLuint sampler, GLenum pname, GLfloat* params), (sampler, pname, params))
OREL_GL_FUNCTION(kSamplerObjects, void, GetSamplerParameteriv,
                 (GLuint sampler, GLenum pname, GLint* params), (sampler, pname, params))
OREL_GL_FUNCTION(kSamplerObjects, GLboolean, IsSampler, (GLuint sampler), (sampler))
OREL_GL_FUNCTION(kSamplerObjects, void, SamplerParameterf,
                 (GLuint sampler, GLenum pname, GLfloat param), (sampler, pname, param))
OREL_GL_FUNCTION(kSamplerObjects, void, SamplerParameterfv,
                 (GLuint sampler, GLenum pname, const GLfloat* param), (sampler, pname, param))
OREL_GL_FUNCTION(kSamplerObjects, void, SamplerParameteri,
                 (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param))
OREL_GL_FUNCTION(kSamplerObjects, void, SamplerParameteriv,
                 (GLuint sampler, GLenum pname, const GLint* param), (sampler, pname, param))
OREL_GL_FUNCTION(kSampleShading, void, MinSampleShading, (GLfloat value), (value))
OREL_GL_FUNCTION(kSync, GLenum, ClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout),
                 (sync, flags, timeout))
OREL_GL_FUNCTION(kSync, void, DeleteSync, (GLsync sync), (sync))
OREL_GL_FUNCTION(kSync, GLsync, FenceSync, (GLenum condition, GLbitfield flags),
                 (condition, flags))
OREL_GL_FUNCTION(kSync, void, GetSynciv,
                 (GLsync sync, GLenum pname, GLsizei count, GLsizei* length, GLint* values),
                 (sync, pname, count, length, values))
OREL_GL_FUNCTION(kSync, void, WaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout),
                 (sync, flags, timeout))
OREL_GL_FUNCTION(kTexture3d, void, CompressedTexImage3D,
                 (GLenum target, GLint level, GLenum internalformat, GLsizei width,
                  GLsizei height, GLsizei depth, GLint border, GLsizei image_size,
                  const void* data),
                 (target, level, internalformat, width, height, depth, border, image_size, data))
OREL_GL_FUNCTION(kTexture3d, void, CompressedTexSubImage3D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                  GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                  GLsizei image_size, const void* data),
                 (target, level, xoffset, yoffset, zoffset, width, height, depth, format,
                  image_size, data))
OREL_GL_FUNCTION(kTexture3d, void, CopyTexSubImage3D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                  GLint x, GLint y, GLsizei width, GLsizei height),
                 (target, level, xoffset, yoffset, zoffset, x, y, width, height))
OREL_GL_FUNCTION(kTexture3d, void, TexImage3D,
                 (GLenum target, GLint level, GLint internalformat, GLsizei width,
                  GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                  const void* pixels),
                 (target, level, internalformat, width, height, depth, border, format, type,
                  pixels))
OREL_GL_FUNCTION(kTexture3d, void, TexSubImage3D,
                 (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                  GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                  const void* pixels),
                 (target, level, xoffset, yoffset, zoffset, width, height, depth, format, type,
                  pixels))
OREL_GL_FUNCTION(kTextureBarrier, void, TextureBarrier, (), ())
OREL_GL_FUNCTION(kTextureMultisample, void, TexImage2DMultisample,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height, GLboolean fixedsamplelocations),
                 (target, samples, internalformat, width, height, fixedsamplelocations))
OREL_GL_FUNCTION(kTextureMultisample, void, TexImage3DMultisample,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height, GLsizei depth, GLboolean fixedsamplelocations),
                 (target, samples, internalformat, width, height, depth, fixedsamplelocations))
OREL_GL_FUNCTION(kTextureMultisample, void, GetMultisamplefv,
                 (GLenum pname, GLuint index, GLfloat* val), (pname, index, val))
OREL_GL_FUNCTION(kTextureMultisample, void, SampleMaski, (GLuint mask_number, GLbitfield mask),
                 (mask_number, mask))
OREL_GL_FUNCTION(kTextureStorage, void, TexStorage2D,
                 (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                  GLsizei height),
                 (target, levels, internalformat, width, height))
OREL_GL_FUNCTION(kTextureStorage, void, TexStorage3D,
                 (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                  GLsizei height, GLsizei depth),
                 (target, levels, internalformat, width, height, depth))
OREL_GL_FUNCTION(kTextureStorageMultisample, void, TexStorage2DMultisample,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height, GLboolean fixedsamplelocations),
                 (target, samples, internalformat, width, height, fixedsamplelocations))
OREL_GL_FUNCTION(kTextureStorageMultisample, void, TexStorage3DMultisample,
                 (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width,
                  GLsizei height, GLsizei depth, GLboolean fixedsamplelocations),
                 (target, samples, internalformat, width, height, depth, fixedsamplelocations))
OREL_GL_FUNCTION(kTiledRendering, void, StartTilingQCOM,
                 (GLuint x, GLuint y, GLuint width, GLuint height, GLbitfield preserve_mask),
                 (x, y, width, height, preserve_mask))
OREL_GL_FUNCTION(kTiledRendering, void, EndTilingQCOM, (GLbitfield preserve_mask),
                 (preserve_mask))
OREL_GL_FUNCTION(kFramebufferFoveated, void, FramebufferFoveationConfigQCOM,
                 (GLuint framebuffer, GLuint num_layers, GLuint focal_points_per_layer,
                  GLuint requested_features, GLuint* provided_features),
                 (framebuffer, num_layers, focal_points_per_layer, requested_features,
                  provided_features))
OREL_GL_FUNCTION(kFramebufferFoveated, void, FramebufferFoveationParametersQCOM,
                 (GLuint framebuffer, GLuint layer, GLuint focal_point, GLfloat focal_x,
                  GLfloat focal_y, GLfloat gain_x, GLfloat gain_y, GLfloat fovea_area),
                 (framebuffer, layer, focal_point, focal_x, focal_y, gain_x, gain_y,
                  fovea_area))
OREL_GL_FUNCTION(kTransformFeedback, void, BeginTransformFeedback, (GLenum primitive_mode),
                 (primitive_mode))
OREL_GL_FUNCTION(kTransformFeedback, void, BindTransformFeedback, (GLenum target, GLuint id),
                 (target, id))
OREL_GL_FUNCTION(kTransformFeedback, void, DeleteTransformFeedbacks,
                 (GLsizei n, const GLuint* ids), (n, ids))
OREL_GL_FUNCTION(kTransformFeedback, void, EndTransformFeedback, (), ())
OREL_GL_FUNCTION(kTransformFeedback, void, GenTransformFeedbacks, (GLsizei n, GLuint* ids),
                 (n, ids))
OREL_GL_FUNCTION(kTransformFeedback, void, GetTransformFeedbackVarying,
                 (GLuint program, GLuint index, GLsizei buf_size, GLsizei* length,
                  GLsizei* size, GLenum* type, GLchar* name),
                 (program, index, buf_size, length, size, type, name))
OREL_GL_FUNCTION(kTransformFeedback, GLboolean, IsTransformFeedback, (GLuint id), (id))
OREL_GL_FUNCTION(kTransformFeedback, void, PauseTransformFeedback, (), ())
OREL_GL_FUNCTION(kTransformFeedback, void, ResumeTransformFeedback, (), ())
OREL_GL_FUNCTION(kTransformFeedback, void, TransformFeedbackVaryings,
                 (GLuint program, GLsizei count, const GLchar* const* varyings,
                  GLenum buffer_mode),
                 (program, count, varyings, buffer_mode))
OREL_GL_FUNCTION(kVertexArrays, void, BindVertexArray, (GLuint array), (array))
OREL_GL_FUNCTION(kVertexArrays, void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays),
                 (n, arrays))
OREL_GL_FUNCTION(kVertexArrays, void, GenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays))
OREL_GL_FUNCTION(kVertexArrays, GLboolean, IsVertexArray, (GLuint array), (array))
OREL_GL_FUNCTION(kNeverDetected, void, BindImageTexture,
                 (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer,
                  GLenum access, GLenum format),
                 (unit, texture, level, layered, layer, access, format))
OREL_GL_FUNCTION(kNeverDetected, void, GetInteger64v, (GLenum pname, GLint64* data),
                 (pname, data))
OREL_GL_FUNCTION(kNeverDetected, void, GetInteger64i_v,
                 (GLenum target, GLuint index, GLint64* data), (target, index, data))
OREL_GL_FUNCTION(kNeverDetected, void, GetIntegeri_v, (GLenum target, GLuint index, GLint* data),
                 (target, index, data))
OREL_GL_FUNCTION(kNeverDetected, void, TexBuffer,
                 (GLenum target, GLenum internalformat, GLuint buffer),
                 (target, internalformat, buffer))
OREL_GL_FUNCTION(kNeverDetected, void, BeginQuery, (GLenum target, GLuint id), (target, id))
OREL_GL_FUNCTION(kNeverDetected, void, DeleteQueries, (GLsizei n, const GLuint* ids), (n, ids))
OREL_GL_FUNCTION(kNeverDetected, void, EndQuery, (GLenum target), (target))
OREL_GL_FUNCTION(kNeverDetected, void, GenQueries, (GLsizei n, GLuint* ids), (n, ids))
OREL_GL_FUNCTION(kNeverDetected, void, GetQueryiv, (GLenum target, GLenum pname, GLint* params),
                 (target, pname, params))
OREL_GL_FUNCTION(kNeverDetected, void, GetQueryObjecti64v,
                 (GLuint id, GLenum pname, GLint64* params), (id, pname, params))
OREL_GL_FUNCTION(kNeverDetected, void, GetQueryObjectiv, (GLuint id, GLenum pname, GLint* params),
                 (id, pname, params))
OREL_GL_FUNCTION(kNeverDetected, void, GetQueryObjectui64v,
                 (GLuint id, GLenum pname, GLuint64* params), (id, pname, params))
OREL_GL_FUNCTION(kNeverDetected, void, GetQueryObjectuiv,
                 (GLuint id, GLenum pname, GLuint* params), (id, pname, params))
OREL_GL_FUNCTION(kNeverDetected, GLboolean, IsQuery, (GLuint id), (id))
OREL_GL_FUNCTION(kNeverDetected, void, QueryCounter, (GLuint id, GLenum target), (id, target))
OREL_GL_FUNCTION(kTessellationShader, void, PatchParameteri, (GLenum pname, GLint value),
                 (pname, value))
OREL_GL_FUNCTION(kTessellationShader, void, PatchParameterfv,
                 (GLenum pname, const GLfloat* values), (pname, values))

#undef OREL_GL_FUNCTION
