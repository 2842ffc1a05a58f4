#ifndef CORVANE_TEST_SUPPORT_FAKE_GL_H_
#define CORVANE_TEST_SUPPORT_FAKE_GL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orel/gfx/graphicsmanager.h"
#include "orel/gfx/gltypes.h"
#include "orel/portgfx/visual.h"
#include "platform/kx/kx_types.h"

namespace corvane {
namespace testing {

// One recorded GL call.
struct GlCall {
  std::string name;                   // The GL name without "gl", e.g. "BufferData".
  std::vector<int64_t> ints;          // Integer, enum and boolean arguments, in order.
  std::vector<double> floats;         // Float arguments, in order.
  std::vector<const void*> pointers;  // Pointer arguments, in order.
  std::vector<std::string> args;      // Every argument as text, in order.
  // BufferData and BufferSubData: a copy of the bytes passed (empty for null data).
  std::vector<uint8_t> data;

  // "Name(arg, arg, ...)": integers in decimal, floats with %g, pointers as null or ptr.
  std::string ToString() const;
};

// Scripted GL: stubs for every entry of the graphics manager's table and for
// glGetError, which record each call with its arguments and answer from a script.
// The stubs are plain functions; they serve the FakeGl made last (one at a time).
//
// Default answers: GL_VERSION "OpenGL ES 2.0 FakeGL", GL_RENDERER "FakeGL renderer",
// GL_EXTENSIONS "" (so the core is available and nothing optional is); glGetError
// GL_NO_ERROR; Gen* and Create* hand out names 1, 2, 3, ...; other queries leave
// their outputs untouched and other calls return 0.
class FakeGl {
 public:
  FakeGl();
  ~FakeGl();
  FakeGl(const FakeGl&) = delete;
  FakeGl& operator=(const FakeGl&) = delete;

  // The FakeGl the stubs serve, or null.
  static FakeGl* Active();

  // The stub of `gl_name` ("glBindBuffer", "glGetError"), or null for other names.
  static void* GetStub(const std::string& gl_name);
  // Every stub by name: the table's 257 entries and glGetError.
  static const std::map<std::string, void*>& Stubs();

  // Script. A null text makes glGetString return null for `name`.
  void SetString(GLenum name, const char* text);
  void SetStringi(const std::vector<std::string>& extensions);
  void SetIntegers(GLenum pname, const std::vector<GLint>& values);
  void SetFloats(GLenum pname, const std::vector<GLfloat>& values);
  void SetInteger64(GLenum pname, GLint64 value);
  void SetIndexedInteger(GLenum pname, GLuint index, GLint value);
  // Errors glGetError returns, oldest first; then GL_NO_ERROR.
  void PushError(GLenum error);
  // The name glGenVertexArrays hands out next (0 makes it fail).
  void SetNextVertexArrayName(GLuint name);

  const std::vector<GlCall>& calls() const { return calls_; }
  // The names of the recorded calls, in order.
  std::vector<std::string> CallNames() const;
  void ClearCalls() { calls_.clear(); }

  // Used by the stubs.
  void Record(GlCall call) { calls_.push_back(std::move(call)); }
  const GLubyte* AnswerString(GLenum name) const;
  const GLubyte* AnswerStringi(GLenum name, GLuint index) const;
  bool AnswerIntegers(GLenum pname, GLint* data) const;
  bool AnswerFloats(GLenum pname, GLfloat* data) const;
  bool AnswerInteger64(GLenum pname, GLint64* data) const;
  bool AnswerIndexedInteger(GLenum pname, GLuint index, GLint* data) const;
  GLenum TakeError();
  GLuint TakeName() { return next_name_++; }
  GLuint TakeVertexArrayName();

 private:
  FakeGl* previous_;
  std::vector<GlCall> calls_;
  std::map<GLenum, std::unique_ptr<std::string>> strings_;
  std::vector<std::string> indexed_strings_;
  std::map<GLenum, std::vector<GLint>> integers_;
  std::map<GLenum, std::vector<GLfloat>> floats_;
  std::map<GLenum, GLint64> integers64_;
  std::map<std::pair<GLenum, GLuint>, GLint> indexed_integers_;
  std::vector<GLenum> errors_;
  GLuint next_name_ = 1;
  bool vertex_array_name_set_ = false;
  GLuint next_vertex_array_name_ = 0;
};

// A Visual whose GetProcAddress answers from a name table (by default every stub of
// FakeGl) and records each lookup. It keeps no dummy-shader marker.
class FakeVisual : public orel::portgfx::Visual {
 public:
  FakeVisual();

  // Name table edits.
  void RemoveFunction(const std::string& gl_name) { functions_.erase(gl_name); }
  void SetFunction(const std::string& gl_name, void* function) { functions_[gl_name] = function; }
  void ClearFunctions() { functions_.clear(); }

  // The lookups so far: name and flags word.
  const std::vector<std::pair<std::string, uint32_t>>& lookups() const { return lookups_; }

  bool IsValid() const override { return true; }
  void* GetProcAddress(const char* name, uint32_t flags) const override;
  void SwapBuffers() override {}
  bool MakeContextCurrent() override { return true; }
  void ClearCurrent() override {}
  orel::base::ReferentPtr<Visual> CreateShared() const override { return nullptr; }
  bool IsOwned() const override { return false; }
  void CreateDummyShader() override {}
  bool IsDummyShaderValid() override { return true; }

  // Registers this Visual under `gl_context_id` with fresh ids.
  void Register(uint32_t gl_context_id);

 private:
  std::map<std::string, void*> functions_;
  mutable std::vector<std::pair<std::string, uint32_t>> lookups_;
};

// A host context without GL behind it, made current on the calling thread while the
// object lives, with a FakeVisual registered under it and a FakeGl serving the stubs.
// Build a graphics manager over it with CreateManager (or construct one directly).
class FakeGlContext {
 public:
  FakeGlContext();
  ~FakeGlContext();
  FakeGlContext(const FakeGlContext&) = delete;
  FakeGlContext& operator=(const FakeGlContext&) = delete;

  FakeGl& gl() { return gl_; }
  FakeVisual& visual() { return *visual_; }
  KX_Resource handle() const { return handle_; }

  // A manager over the fake. The calls of its detection stay recorded; ClearCalls
  // drops them.
  orel::gfx::GraphicsManagerPtr CreateManager();

 private:
  FakeGl gl_;
  KX_Resource handle_ = 0;
  orel::base::ReferentPtr<FakeVisual> visual_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_GL_H_
