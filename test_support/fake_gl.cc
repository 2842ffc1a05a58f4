/*
 * Stands in for a GL driver: stubs record their calls and answer from a script. They are plain
 * functions without an object, so they reach the script and the log through `g_active`; with no
 * FakeGl alive they record nothing and return zero or null. The stub table is built once from the
 * GL function list, with hand-written stubs put over the entries that need answers. FakeVisual
 * hands the stubs out by name, and FakeGlContext registers one under a current host context so
 * that a graphics manager can be built over it.
 */
#include "test_support/fake_gl.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/gles2/hostcontext.h"
#include "platform/gles2/kxapi.h"

namespace corvane {
namespace testing {
namespace {

// Not owned. It is one pointer for all threads, used without a lock, so GL calls and FakeGl
// lifetimes must not overlap across threads.
FakeGl* g_active = nullptr;

// Puts the value into `args` and into one list by kind, so positions differ between them: in
// BufferData(target, size, data, usage) the usage is args[3] but ints[2], as the pointer is kept
// apart.
template <typename T>
void AddArg(GlCall* call, T value) {
  char text[64];
  if constexpr (std::is_pointer_v<T>) {
    const void* p = reinterpret_cast<const void*>(value);
    call->pointers.push_back(p);
    // The address is left out of the text so that expected strings do not change from run to run.
    call->args.push_back(p ? "ptr" : "null");
  } else if constexpr (std::is_floating_point_v<T>) {
    call->floats.push_back(static_cast<double>(value));
    snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    call->args.push_back(text);
  } else {
    // Widening keeps 32-bit unsigned values positive: 0xFFFFFFFF reads 4294967295. An unsigned
    // 64-bit value above the signed range reads as negative.
    call->ints.push_back(static_cast<int64_t>(value));
    call->args.push_back(std::to_string(static_cast<int64_t>(value)));
  }
}

template <typename... A>
GlCall MakeCall(const char* name, A... args) {
  // The comma fold below runs left to right, which keeps the arguments in call order.
  GlCall call;
  call.name = name;
  (AddArg(&call, args), ...);
  return call;
}

template <typename... A>
void Record(const char* name, A... args) {
  if (g_active) g_active->Record(MakeCall(name, args...));
}

// The generic stub of entry `I`: records the call and returns zero.
template <int I, typename Fn>
struct Stub;

// Takes the function pointer type apart so that the stub has the exact signature of its GL entry.
// The index gives entries of equal signature separate functions; without it a stub could not tell
// which name to record.
template <int I, typename R, typename... A>
struct Stub<I, R(GL_APIENTRY*)(A...)> {
  static R GL_APIENTRY Call(A... args) {
    Record(orel::gfx::GraphicsManager::GetEntryName(I), args...);
    // Also valid when R is void; otherwise it gives zero or null.
    return R();
  }
};

// Stubs that answer from the script.
GLenum GL_APIENTRY FakeGetError() {
  // The query itself is recorded, so error checks made by the code under test show up among the
  // calls.
  Record("GetError");
  return g_active ? g_active->TakeError() : GL_NO_ERROR;
}

const GLubyte* GL_APIENTRY FakeGetString(GLenum name) {
  Record("GetString", name);
  return g_active ? g_active->AnswerString(name) : nullptr;
}

const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index) {
  Record("GetStringi", name, index);
  return g_active ? g_active->AnswerStringi(name, index) : nullptr;
}

void GL_APIENTRY FakeGetIntegerv(GLenum pname, GLint* data) {
  Record("GetIntegerv", pname, data);
  if (g_active) g_active->AnswerIntegers(pname, data);
}

void GL_APIENTRY FakeGetFloatv(GLenum pname, GLfloat* data) {
  Record("GetFloatv", pname, data);
  if (g_active) g_active->AnswerFloats(pname, data);
}

void GL_APIENTRY FakeGetInteger64v(GLenum pname, GLint64* data) {
  Record("GetInteger64v", pname, data);
  if (g_active) g_active->AnswerInteger64(pname, data);
}

void GL_APIENTRY FakeGetIntegeri_v(GLenum pname, GLuint index, GLint* data) {
  Record("GetIntegeri_v", pname, index, data);
  if (g_active) g_active->AnswerIndexedInteger(pname, index, data);
}

// Names come from one counter shared by all object kinds: after two buffers (1, 2) the first
// texture gets 3. A zero or negative count, or a null array, writes nothing and uses up no name.
void GenNames(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; g_active && names && i < n; ++i) names[i] = g_active->TakeName();
}

void GL_APIENTRY FakeGenBuffers(GLsizei n, GLuint* names) {
  Record("GenBuffers", n, names);
  GenNames(n, names);
}

void GL_APIENTRY FakeGenTextures(GLsizei n, GLuint* names) {
  Record("GenTextures", n, names);
  GenNames(n, names);
}

void GL_APIENTRY FakeGenFramebuffers(GLsizei n, GLuint* names) {
  Record("GenFramebuffers", n, names);
  GenNames(n, names);
}

void GL_APIENTRY FakeGenRenderbuffers(GLsizei n, GLuint* names) {
  Record("GenRenderbuffers", n, names);
  GenNames(n, names);
}

void GL_APIENTRY FakeGenVertexArrays(GLsizei n, GLuint* names) {
  Record("GenVertexArrays", n, names);
  // A scripted name goes to the first array only. With 0 scripted and n = 2, the second array gets
  // the next name of the counter.
  for (GLsizei i = 0; g_active && names && i < n; ++i) names[i] = g_active->TakeVertexArrayName();
}

GLuint GL_APIENTRY FakeCreateShader(GLenum type) {
  Record("CreateShader", type);
  return g_active ? g_active->TakeName() : 0;
}

GLuint GL_APIENTRY FakeCreateProgram() {
  Record("CreateProgram");
  return g_active ? g_active->TakeName() : 0;
}

void GL_APIENTRY FakeBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  GlCall call = MakeCall("BufferData", target, size, data, usage);
  // The bytes are copied because the caller may reuse or free its memory once the call returns.
  // Null data leaves `data` empty, while the size still shows in the arguments.
  if (data && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    call.data.assign(bytes, bytes + size);
  }
  if (g_active) g_active->Record(std::move(call));
}

void GL_APIENTRY FakeBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                   const void* data) {
  GlCall call = MakeCall("BufferSubData", target, offset, size, data);
  if (data && size > 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    call.data.assign(bytes, bytes + size);
  }
  if (g_active) g_active->Record(std::move(call));
}

// The function list is included inside the initializer with OREL_GL_FUNCTION defined to expand to
// one name and stub pair, so the table follows the list without being kept by hand.
std::map<std::string, void*>* MakeStubs() {
  auto* stubs = new std::map<std::string, void*>{
#define OREL_GL_FUNCTION(feature, ret, name, params, args)                                   \
  {"gl" #name,                                                                               \
   reinterpret_cast<void*>(                                                                  \
       &Stub<orel::gfx::GraphicsManager::kEntry##name, ret(GL_APIENTRY*) params>::Call)},
#include "orel/gfx/glfunctionlist.h"
  };
  // Must come after the generic entries, which these assignments replace. A key that is not in the
  // list is added instead, so a misspelled name would leave the generic stub in place. Each
  // function must match the real GL signature, since the cast to void* hides a mismatch from the
  // compiler.
  auto& s = *stubs;
  s["glGetError"] = reinterpret_cast<void*>(&FakeGetError);
  s["glGetString"] = reinterpret_cast<void*>(&FakeGetString);
  s["glGetStringi"] = reinterpret_cast<void*>(&FakeGetStringi);
  s["glGetIntegerv"] = reinterpret_cast<void*>(&FakeGetIntegerv);
  s["glGetFloatv"] = reinterpret_cast<void*>(&FakeGetFloatv);
  s["glGetInteger64v"] = reinterpret_cast<void*>(&FakeGetInteger64v);
  s["glGetIntegeri_v"] = reinterpret_cast<void*>(&FakeGetIntegeri_v);
  s["glGenBuffers"] = reinterpret_cast<void*>(&FakeGenBuffers);
  s["glGenTextures"] = reinterpret_cast<void*>(&FakeGenTextures);
  s["glGenFramebuffers"] = reinterpret_cast<void*>(&FakeGenFramebuffers);
  s["glGenRenderbuffers"] = reinterpret_cast<void*>(&FakeGenRenderbuffers);
  s["glGenVertexArrays"] = reinterpret_cast<void*>(&FakeGenVertexArrays);
  s["glCreateShader"] = reinterpret_cast<void*>(&FakeCreateShader);
  s["glCreateProgram"] = reinterpret_cast<void*>(&FakeCreateProgram);
  s["glBufferData"] = reinterpret_cast<void*>(&FakeBufferData);
  s["glBufferSubData"] = reinterpret_cast<void*>(&FakeBufferSubData);
  return stubs;
}

// A host context with nothing behind it.
class NullHostContext : public kxgl::HostContext {
 public:
  bool MakeCurrent() override { return true; }
  void ReleaseCurrent() override {}
};

}  // namespace

// Binding name 1 to GL_ARRAY_BUFFER, for example, gives "BindBuffer(34962, 1)".
std::string GlCall::ToString() const {
  std::string text = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += args[i];
  }
  return text + ")";
}

// Remembers the FakeGl it displaces, and the destructor puts that one back. Nested objects
// therefore have to be destroyed in reverse order of creation, or `g_active` ends up pointing at a
// dead one.
FakeGl::FakeGl() : previous_(g_active) {
  g_active = this;
  SetString(GL_VERSION, "OpenGL ES 2.0 FakeGL");
  SetString(GL_RENDERER, "FakeGL renderer");
  SetString(GL_EXTENSIONS, "");
}

FakeGl::~FakeGl() { g_active = previous_; }

FakeGl* FakeGl::Active() { return g_active; }

const std::map<std::string, void*>& FakeGl::Stubs() {
  // Built on first use and never freed, so references to the table stay valid until the process
  // ends.
  static const std::map<std::string, void*>* stubs = MakeStubs();
  return *stubs;
}

void* FakeGl::GetStub(const std::string& gl_name) {
  auto it = Stubs().find(gl_name);
  return it == Stubs().end() ? nullptr : it->second;
}

void FakeGl::SetString(GLenum name, const char* text) {
  // A null text is stored as a null entry, which AnswerString treats like a name that was never
  // set.
  strings_[name] = text ? std::make_unique<std::string>(text) : nullptr;
}

void FakeGl::SetStringi(const std::vector<std::string>& extensions) {
  indexed_strings_ = extensions;
}

void FakeGl::SetIntegers(GLenum pname, const std::vector<GLint>& values) {
  integers_[pname] = values;
}

void FakeGl::SetFloats(GLenum pname, const std::vector<GLfloat>& values) {
  floats_[pname] = values;
}

void FakeGl::SetInteger64(GLenum pname, GLint64 value) { integers64_[pname] = value; }

void FakeGl::SetIndexedInteger(GLenum pname, GLuint index, GLint value) {
  indexed_integers_[{pname, index}] = value;
}

void FakeGl::PushError(GLenum error) { errors_.push_back(error); }

void FakeGl::SetNextVertexArrayName(GLuint name) {
  vertex_array_name_set_ = true;
  next_vertex_array_name_ = name;
}

std::vector<std::string> FakeGl::CallNames() const {
  std::vector<std::string> names;
  for (const GlCall& call : calls_) names.push_back(call.name);
  return names;
}

// The pointer stays valid until the same name is set again or this FakeGl is destroyed.
const GLubyte* FakeGl::AnswerString(GLenum name) const {
  auto it = strings_.find(name);
  if (it == strings_.end() || !it->second) return nullptr;
  return reinterpret_cast<const GLubyte*>(it->second->c_str());
}

const GLubyte* FakeGl::AnswerStringi(GLenum name, GLuint index) const {
  // Indices count from 0: with two extensions set, index 2 gives null.
  if (name != GL_EXTENSIONS || index >= indexed_strings_.size()) return nullptr;
  return reinterpret_cast<const GLubyte*>(indexed_strings_[index].c_str());
}

bool FakeGl::AnswerIntegers(GLenum pname, GLint* data) const {
  auto it = integers_.find(pname);
  if (it == integers_.end() || !data) return false;
  // Writes as many values as were scripted, whatever the query normally returns, so the script
  // must not hold more than the caller's buffer has room for.
  for (size_t i = 0; i < it->second.size(); ++i) data[i] = it->second[i];
  return true;
}

bool FakeGl::AnswerFloats(GLenum pname, GLfloat* data) const {
  auto it = floats_.find(pname);
  if (it == floats_.end() || !data) return false;
  for (size_t i = 0; i < it->second.size(); ++i) data[i] = it->second[i];
  return true;
}

bool FakeGl::AnswerInteger64(GLenum pname, GLint64* data) const {
  auto it = integers64_.find(pname);
  if (it == integers64_.end() || !data) return false;
  *data = it->second;
  return true;
}

bool FakeGl::AnswerIndexedInteger(GLenum pname, GLuint index, GLint* data) const {
  // Each index is scripted by itself; setting index 0 gives no answer for index 1.
  auto it = indexed_integers_.find({pname, index});
  if (it == indexed_integers_.end() || !data) return false;
  *data = it->second;
  return true;
}

GLenum FakeGl::TakeError() {
  if (errors_.empty()) return GL_NO_ERROR;
  const GLenum error = errors_.front();
  // Each error is given out once, so a loop that reads until GL_NO_ERROR comes to an end.
  errors_.erase(errors_.begin());
  return error;
}

// The scripted name is used once and does not advance the shared counter. A separate flag marks it
// as set because 0 is itself a name worth scripting.
GLuint FakeGl::TakeVertexArrayName() {
  if (!vertex_array_name_set_) return TakeName();
  vertex_array_name_set_ = false;
  return next_vertex_array_name_;
}

// Takes a copy of the table, so removing or replacing a function affects this Visual alone.
FakeVisual::FakeVisual() : functions_(FakeGl::Stubs()) {}

void* FakeVisual::GetProcAddress(const char* name, uint32_t flags) const {
  // Recorded before the search, so lookups that find nothing are listed too.
  lookups_.emplace_back(name, flags);
  auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : it->second;
}

void FakeVisual::Register(uint32_t gl_context_id) {
  SetIds(TakeNextId(), TakeNextShareGroupId(), gl_context_id);
}

// The handle doubles as the GL context id of the Visual, so the host context has to exist before
// Register. `gl_` is the first member, which makes the stubs active before any of this runs.
FakeGlContext::FakeGlContext()
    : handle_(kxgl::AddContext(std::make_unique<NullHostContext>())),
      visual_(new FakeVisual) {
  glSetCurrentContextKXAPI(handle_);
  visual_->Register(static_cast<uint32_t>(handle_));
}

// Members go after this body in reverse order of declaration, so `gl_` still serves the stubs
// while the reference to the Visual is released.
FakeGlContext::~FakeGlContext() {
  // Unbinds before the destruction below, so that the destroyed handle does not stay current; a
  // different context made current meanwhile is left alone.
  if (glGetCurrentContextKXAPI() == handle_) glSetCurrentContextKXAPI(0);
  kxgl::DestroyContext(handle_);
  // Empties this thread's cache of the current Visual, which may hold the fake.
  orel::portgfx::Visual::GetCurrent(false);
}

orel::gfx::GraphicsManagerPtr FakeGlContext::CreateManager() {
  return orel::gfx::GraphicsManagerPtr(new orel::gfx::GraphicsManager(true));
}

}  // namespace testing
}  // namespace corvane
