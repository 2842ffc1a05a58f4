/*
 * Turns GLSL source text into compiled shader objects and linked programs, and raises a fatal
 * error with the driver's info log when either step fails. The first BuildShader call asks the
 * driver which GLSL dialect it speaks; the answer is kept in a function-local static and reused by
 * later calls. On a desktop driver a prelude goes in front of the source, while an ES driver gets
 * the source unchanged. BuildProgram runs both of its stages through BuildShader before linking.
 */
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"

#include <cstring>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

// GLSL wants #version ahead of any other statement, so this must stay at the very front of the
// text. The empty macros make the ES precision words vanish: "varying highp vec2 p;" becomes
// "varying vec2 p;".
const char kDesktopGlslPrelude[] =
    "#version 120\n#define mediump\n#define lowp\n#define highp\n#define precision\n";

namespace {

enum class Dialect { kUndecided, kGlslEs, kDesktop };

// Decided once per process, on the GL thread only.
Dialect& ProcessDialect() {
  static Dialect dialect = Dialect::kUndecided;
  return dialect;
}

bool DriverSpeaksGlslEs(orel::gfx::GraphicsManager* gm) {
  Dialect& dialect = ProcessDialect();
  if (dialect == Dialect::kUndecided) {
    const char* version =
        reinterpret_cast<const char*>(gm->GetString(GL_SHADING_LANGUAGE_VERSION));
    if (version == nullptr) {
      SLOG(kLogError, "Could not read GL_SHADING_LANGUAGE_VERSION");
      // Storing a decision here too means the failed query is logged once, not again for later
      // shaders.
      dialect = Dialect::kGlslEs;
    } else {
      dialect = IsGlslEsVersionString(version) ? Dialect::kGlslEs : Dialect::kDesktop;
      SLOG(kLogShaderSetup, "Interpreting \"%s\" as a %s shader interpreter.", version,
           dialect == Dialect::kGlslEs ? "GLES" : "non-GLES");
    }
  }
  return dialect == Dialect::kGlslEs;
}

}  // namespace

bool IsGlslEsVersionString(const char* version) {
  if (version == nullptr) return true;
  // Both markers searched for below are seven characters long, so a shorter text such as "1.20"
  // cannot contain either.
  if (std::strlen(version) < 7) return false;
  return std::strstr(version, "GLSL ES") != nullptr || std::strstr(version, "ES GLSL") != nullptr;
}

GLuint BuildShader(orel::gfx::GraphicsManager* gm, const std::string& name,
                   const std::string& source, GLenum type) {
  const bool es = DriverSpeaksGlslEs(gm);
  GLuint shader = gm->CreateShader(type);
  const std::string text = es ? source : std::string(kDesktopGlslPrelude) + source;
  // Points into `text`, which must stay alive and unchanged until ShaderSource has copied it. The
  // null length array tells GL that the string ends at its NUL.
  const GLchar* pointer = text.c_str();
  gm->ShaderSource(shader, 1, &pointer, nullptr);
  gm->CompileShader(shader);
  // Starts as failure, so a query that writes nothing is not taken for success.
  GLint status = GL_FALSE;
  gm->GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return shader;
  char log[256] = {0};
  gm->GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
  log[sizeof(log) - 1] = '\0';
  CV_RUNTIME_ERROR("compilation of %s failed: %s", name.c_str(), log);
}

GLuint BuildProgram(orel::gfx::GraphicsManager* gm, const std::string& vertex_name,
                    const std::string& vertex_source, const std::string& fragment_name,
                    const std::string& fragment_source) {
  GLuint vertex_shader = BuildShader(gm, vertex_name, vertex_source, GL_VERTEX_SHADER);
  GLuint fragment_shader = BuildShader(gm, fragment_name, fragment_source, GL_FRAGMENT_SHADER);
  GLuint program = gm->CreateProgram();
  gm->AttachShader(program, vertex_shader);
  gm->AttachShader(program, fragment_shader);
  gm->LinkProgram(program);
  GLint status = GL_FALSE;
  gm->GetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return program;
  char log[256] = {0};
  gm->GetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
  log[sizeof(log) - 1] = '\0';
  const GLenum error = gm->GetError();
  CV_RUNTIME_ERROR("while linking %s/%s, error 0x%x: %s\n", vertex_name.c_str(),
                   fragment_name.c_str(), static_cast<unsigned>(error), log);
}

void ResetShaderDialectForTesting() { ProcessDialect() = Dialect::kUndecided; }

}  // namespace corvane
