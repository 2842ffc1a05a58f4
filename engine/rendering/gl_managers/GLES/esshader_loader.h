#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_GLES_ESSHADER_LOADER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_GLES_ESSHADER_LOADER_H_

#include <string>

#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// Put before every source when the driver speaks desktop GLSL: the sources are GLSL ES
// 1.00 and carry precision qualifiers only inside declarations.
extern const char kDesktopGlslPrelude[];

// Whether a GL_SHADING_LANGUAGE_VERSION text names GLSL ES. Null counts as GLSL ES
// (the caller logs it).
bool IsGlslEsVersionString(const char* version);

// Compiles one shader object of `type` (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). The
// first call of the process decides the driver's dialect; a compile failure is fatal
// with "compilation of <name> failed: <info log>".
GLuint BuildShader(orel::gfx::GraphicsManager* gm, const std::string& name,
                   const std::string& source, GLenum type);

// Compiles both sources and links them; a link failure is fatal.
GLuint BuildProgram(orel::gfx::GraphicsManager* gm, const std::string& vertex_name,
                    const std::string& vertex_source, const std::string& fragment_name,
                    const std::string& fragment_source);

// Tests only: forget the process-wide dialect decision, so the next BuildShader
// decides again.
void ResetShaderDialectForTesting();

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_GLES_ESSHADER_LOADER_H_
