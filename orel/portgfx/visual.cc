/*
 * Finds the Visual for the calling thread's current GL context and has one made when the context
 * has none. GetCurrent looks at the thread's cached Visual, but while a context is current the
 * process-wide map from context id to weak pointer decides, and the result goes back into the
 * cache. SetIds adds to that map and the destructor removes from it under one mutex, so a Visual
 * must not be registered or destroyed while that mutex is held. A marker shader with the Visual's
 * address as its source lets a validating call notice that the context no longer holds it. The
 * extension queries go through the current Visual.
 */
#include "orel/portgfx/visual.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "orel/base/allocationmanager.h"
#include "orel/base/logobserver.h"
#include "orel/base/staticdeleter.h"
#include "orel/gfx/gltypes.h"
#include "orel/portgfx/visualtolm.h"
#include "platform/gles2/kxapi.h"

namespace orel {
namespace portgfx {
namespace {

// Both counters hand out the value before the addition, so 0 is left to mean none.
std::atomic<uint32_t> g_next_id{1};
std::atomic<uint32_t> g_next_share_group_id{1};
// Published by the thread that wins the exchange in GetInstance, and reset to null at the end of
// the registry's destructor.
std::atomic<StaticVisualData*> g_static_visual_data{nullptr};

constexpr uint32_t kLookupBoth = Visual::kLookupCore | Visual::kLookupHint;

// The identity text of a Visual, "%p\n" of its address, in a zeroed buffer large
// enough for any pointer.
constexpr size_t kIdentitySize = 32;
void FormatIdentity(const Visual* visual, char (&buffer)[kIdentitySize]) {
  memset(buffer, 0, kIdentitySize);
  snprintf(buffer, kIdentitySize, "%p\n", static_cast<const void*>(visual));
}

using CreateShaderFn = GLuint(GL_APIENTRY*)(GLenum);
using ShaderSourceFn = void(GL_APIENTRY*)(GLuint, GLsizei, const GLchar* const*, const GLint*);
using IsShaderFn = GLboolean(GL_APIENTRY*)(GLuint);
using GetShaderSourceFn = void(GL_APIENTRY*)(GLuint, GLsizei, GLsizei*, GLchar*);
using GetStringFn = const GLubyte*(GL_APIENTRY*)(GLenum);

}  // namespace

Visual::~Visual() {
  if (gl_context_id_ == 0) return;
  // Reads the pointer instead of calling GetInstance, so that a Visual dying after the registry
  // does not build a new one.
  StaticVisualData* data = g_static_visual_data.load();
  if (!data) return;
  std::lock_guard<std::mutex> lock(data->mutex_);
  data->visuals_.erase(gl_context_id_);
}

uint32_t Visual::TakeNextId() { return g_next_id.fetch_add(1); }

uint32_t Visual::TakeNextShareGroupId() { return g_next_share_group_id.fetch_add(1); }

bool Visual::IsCurrent() const {
  return gl_context_id_ == static_cast<uint32_t>(glGetCurrentContextKXAPI());
}

void Visual::SetIds(uint32_t id, uint32_t share_group_id, uint32_t gl_context_id) {
  id_ = id;
  share_group_id_ = share_group_id;
  gl_context_id_ = gl_context_id;
  if (gl_context_id == 0) return;
  // Making a weak pointer to a Visual that no strong pointer holds yet would destroy
  // it; the temporary reference prevents that.
  VisualPtr hold(this);
  StaticVisualData* data = StaticVisualData::GetInstance();
  std::lock_guard<std::mutex> lock(data->mutex_);
  // Erasing comes first because emplace would leave an existing entry untouched; a count of 1
  // means that there was one to report.
  if (data->visuals_.erase(gl_context_id) > 0) {
    base::WriteLibraryLog(base::kInfo, "Overwriting Visual for GL context ID " +
                                           std::to_string(gl_context_id));
  }
  data->visuals_.emplace(gl_context_id, base::WeakReferentPtr<Visual>(this));
}

VisualPtr Visual::GetCurrent(bool validate) {
  StaticVisualData* data = StaticVisualData::GetInstance();
  VisualPtr* slot = data->current_visual_->Get();

  VisualPtr candidate;
  if (slot && *slot && (*slot)->IsCurrent()) {
    // A Visual that fails the marker check gets context id 0, so its destructor will not touch the
    // map entry, which may belong to a successor by then.
    if (validate && !(*slot)->IsDummyShaderValid()) {
      (*slot)->gl_context_id_ = 0;
    } else {
      candidate = *slot;
    }
  }

  const uint32_t context = static_cast<uint32_t>(glGetCurrentContextKXAPI());
  if (context != 0) {
    {
      // The lock covers the lookup alone. Dropping a Visual or registering a new one further down
      // can take the same non-recursive mutex.
      std::lock_guard<std::mutex> lock(data->mutex_);
      auto it = data->visuals_.find(context);
      candidate = it == data->visuals_.end() ? VisualPtr() : it->second.Acquire();
    }
    // A Visual rejected from the cache above still has its map entry and is still held by the
    // slot, so the lookup can return it again; this second check keeps it out.
    if (candidate && validate && !candidate->IsDummyShaderValid()) {
      candidate->gl_context_id_ = 0;
      candidate.Reset();
    }
    if (!candidate) candidate = VisualTolm::WrapCurrent();
  }

  // Without a slot the Visual is returned without a marker being made here.
  if (!slot) return candidate;  // No cache on this thread.
  *slot = candidate;
  // Gives a newly wrapped Visual its marker while its context is current, as the GL calls require.
  // One that has a marker returns early.
  if (*slot) (*slot)->CreateDummyShader();
  return *slot;
}

// Returns the Visual's own number, which differs from the GL context id that GetGlContextId gives.
uint32_t Visual::GetCurrentGlContextId() {
  VisualPtr visual = GetCurrent(false);
  return visual ? visual->GetId() : 0;
}

void Visual::CreateDummyShader() {
  struct Functions {
    CreateShaderFn create_shader;
    ShaderSourceFn shader_source;
  };
  // Looked up once per process, through the first Visual to get here. Null results are kept too,
  // so later Visuals do not try again.
  static const Functions functions = {
      reinterpret_cast<CreateShaderFn>(GetProcAddress("glCreateShader", kLookupBoth)),
      reinterpret_cast<ShaderSourceFn>(GetProcAddress("glShaderSource", kLookupBoth))};
  if (dummy_shader_id_ != 0) return;
  if (!functions.create_shader || !functions.shader_source) {
    base::WriteLibraryLog(base::kWarning, "GL functions not found, dummy shaders disabled");
    return;
  }
  char identity[kIdentitySize];
  FormatIdentity(this, identity);
  dummy_shader_id_ = functions.create_shader(GL_FRAGMENT_SHADER);
  const GLchar* source = identity;
  const GLint length = static_cast<GLint>(strlen(identity));
  functions.shader_source(dummy_shader_id_, 1, &source, &length);
}

bool Visual::IsDummyShaderValid() {
  struct Functions {
    IsShaderFn is_shader;
    GetShaderSourceFn get_shader_source;
  };
  static const Functions functions = {
      reinterpret_cast<IsShaderFn>(GetProcAddress("glIsShader", kLookupBoth)),
      reinterpret_cast<GetShaderSourceFn>(GetProcAddress("glGetShaderSource", kLookupBoth))};
  // Without a marker, or without the functions to read it, there is no evidence against the
  // Visual, so it counts as valid.
  if (dummy_shader_id_ == 0) return true;
  if (!functions.is_shader || !functions.get_shader_source) return true;
  // The shader number is looked up in whichever context is current, which need not be the one the
  // marker was made in.
  if (!functions.is_shader(dummy_shader_id_)) return false;
  char identity[kIdentitySize];
  FormatIdentity(this, identity);
  char source[kIdentitySize];
  memset(source, 0, sizeof(source));
  GLsizei length = 0;
  functions.get_shader_source(dummy_shader_id_, static_cast<GLsizei>(sizeof(source)), &length,
                              source);
  source[kIdentitySize - 1] = '\0';
  return strcmp(identity, source) == 0;
}

StaticVisualData::StaticVisualData()
    : current_visual_(new base::ThreadLocalObject<VisualPtr>) {
  visuals_.max_load_factor(1.0f);
}

StaticVisualData::~StaticVisualData() {
  // The cached Visuals go first, while the map and the mutex still work: a Visual
  // that dies here removes its own entry.
  current_visual_.reset();
  {
    // Taken only after the cache is gone: a Visual dying in the reset above locks this mutex
    // itself.
    std::lock_guard<std::mutex> lock(mutex_);
    visuals_.clear();
  }
  // Clears the pointer only if it names this instance. One that lost the race in GetInstance is
  // destroyed too and must leave the winner's pointer alone.
  StaticVisualData* expected = this;
  g_static_visual_data.compare_exchange_strong(expected, nullptr);
}

StaticVisualData* StaticVisualData::GetInstance() {
  StaticVisualData* existing = g_static_visual_data.load();
  if (existing) return existing;
  base::StaticDeleterDeleter* deleters = base::StaticDeleterDeleter::GetInstance();
  base::AllocationManager* manager = base::AllocationManager::GetInstance();
  auto* created = new (manager->GetDefaultAllocator()) StaticVisualData;
  StaticVisualData* expected = nullptr;
  // Two threads may each build a registry, but one is published. On failure the exchange stores
  // the winner in `expected`, which is returned once the spare is deleted.
  if (!g_static_visual_data.compare_exchange_strong(expected, created)) {
    delete created;
    return expected;
  }
  // The registry clears the pointer itself, at the end of its own teardown.
  if (deleters) deleters->AddStaticDeleter<StaticVisualData>("StaticVisualData*", created);
  return created;
}

bool IsExtensionSupported(const std::string& name) {
  VisualPtr visual = Visual::GetCurrent(false);
  if (!visual) {
    base::WriteLibraryLog(base::kWarning, "IsExtensionSupported(" + name +
                                              ") returning false because there is no "
                                              "OpenGL context.");
    return false;
  }
  auto get_string =
      reinterpret_cast<GetStringFn>(visual->GetProcAddress("glGetString", kLookupBoth));
  if (!get_string) {
    base::WriteLibraryLog(base::kError, "IsExtensionSupported(" + name +
                                            ") failed to retrieve extensions string.");
    return false;
  }
  const GLubyte* extensions = get_string(GL_EXTENSIONS);
  // A null list counts as unsupported and is not logged.
  if (!extensions) return false;
  return IsExtensionInString(name, reinterpret_cast<const char*>(extensions));
}

// Tries each occurrence of `name` until one ends its token and has a valid prefix. For
// "texture_float" in "GL_EXT_color_texture_float GL_OES_texture_float", the hit at 13 fails on the
// 'c' at 7; the hit at 34 has the prefix "GL_OES_" from 27 and ends at 47, the list's size, so the
// result is true.
bool IsExtensionInString(const std::string& name, const std::string& list) {
  // An empty name is found at every offset and would otherwise match at the end of an all-capitals
  // token.
  if (name.empty()) return false;
  // Starting at 1 keeps `hit - 1` from wrapping around. It also means that a name at the very
  // start of the list, with no prefix, is not found.
  size_t start = 1;
  while (true) {
    const size_t hit = list.find(name, start);
    if (hit == std::string::npos) return false;
    const size_t space = list.rfind(' ', hit - 1);
    const size_t token = space == std::string::npos ? 0 : space + 1;
    bool prefix_ok = true;
    for (size_t i = token; i < hit; ++i) {
      const char c = list[i];
      if (!((c >= 'A' && c <= 'Z') || c == '_')) {
        prefix_ok = false;
        break;
      }
    }
    const size_t end = hit + name.size();
    if (prefix_ok && (end == list.size() || list[end] == ' ')) return true;
    start = hit + 1;
  }
}

}  // namespace portgfx
}  // namespace orel
