/*
 * Provides GL test helpers: scripted shader entry points for a FakeVisual, a pixel-aligned camera,
 * a one-pixel read and a resource manager.
 */
#include "test_support/gl_resources_testing.h"

#include "engine/rendering/gl_managers/GLES/esshader_loader.h"

namespace corvane {
namespace testing {

namespace {

// Plain GL function pointers carry no state of their own, so the scripted answer and the recorded
// texts are globals, shared by all visuals.
bool g_status_success = true;

std::vector<std::string>& Texts() {
  static std::vector<std::string> texts;
  return texts;
}

// Ignores which parameter is queried, so a query other than compile or link status also gets 1 or
// 0.
void GL_APIENTRY StatusAnswer(GLuint, GLenum, GLint* params) {
  *params = g_status_success ? GL_TRUE : GL_FALSE;
}

// Joins the pieces of one call into a single entry. The lengths argument is ignored, so each piece
// must be null-terminated.
void GL_APIENTRY RecordShaderSource(GLuint, GLsizei count, const GLchar* const* strings,
                                    const GLint*) {
  std::string text;
  for (GLsizei i = 0; i < count; ++i) text += strings[i];
  Texts().push_back(text);
}

}  // namespace

void ScriptShaderStatus(FakeVisual* visual, bool success) {
  g_status_success = success;
  Texts().clear();
  visual->SetFunction("glGetShaderiv", reinterpret_cast<void*>(&StatusAnswer));
  visual->SetFunction("glGetProgramiv", reinterpret_cast<void*>(&StatusAnswer));
  visual->SetFunction("glShaderSource", reinterpret_cast<void*>(&RecordShaderSource));
}

const std::vector<std::string>& ShaderSourceTexts() { return Texts(); }

Camera PixelCamera(int32_t width, int32_t height) {
  Camera camera;
  camera.SetScreenDim(glm::vec2(width, height));
  camera.SetWorldWindow(rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
  return camera;
}

std::vector<uint8_t> ReadPixel(orel::gfx::GraphicsManager* gm, int32_t x, int32_t y) {
  std::vector<uint8_t> rgba(4, 0);
  // One RGBA pixel of unsigned bytes fills exactly the four elements, which stay zero if the read
  // writes nothing.
  gm->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

std::shared_ptr<GLResourceManager> MakeGlResources(std::shared_ptr<FakePlatform> platform) {
  ResetShaderDialectForTesting();
  return std::make_shared<GLResourceManager>(platform, nullptr);
}

}  // namespace testing
}  // namespace corvane
