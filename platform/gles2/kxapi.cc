/*
 * Keeps the registry of host contexts, tracks which one each thread has current, and forwards six
 * extension functions to the GL implementation. The registry is shared by all threads under a
 * mutex, while the current context is thread-local. A context is added first, then made current by
 * its handle, and destroying it on that thread unbinds it before the object goes away. The
 * extension wrappers use a function table filled on first use.
 */
#include "platform/gles2/kxapi.h"

#include <EGL/egl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gles2/hostcontext.h"

namespace kxgl {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<KX_Resource, std::unique_ptr<HostContext>> contexts;
  // Starts at 1 because 0 means no context, and only counts up, so a destroyed context's handle is
  // not handed out again.
  KX_Resource next_handle = 1;
};

Registry& GetRegistry() {
  // Never destroyed: contexts may still be released while the process exits.
  static Registry* registry = new Registry;
  return *registry;
}

// The calling thread's current context handle and the context object behind it.
thread_local KX_Resource t_current = 0;
// Set and cleared together with t_current. Keeping the pointer lets ClearCurrent reach the context
// without taking the registry lock.
thread_local HostContext* t_current_context = nullptr;

// Does not lock the registry, and does no GL work when the thread has nothing current.
void ClearCurrent() {
  if (t_current_context) t_current_context->ReleaseCurrent();
  t_current = 0;
  t_current_context = nullptr;
}

}  // namespace

KX_Resource AddContext(std::unique_ptr<HostContext> context) {
  if (!context) return 0;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const KX_Resource handle = registry.next_handle++;
  registry.contexts[handle] = std::move(context);
  return handle;
}

bool DestroyContext(KX_Resource handle) {
  // Must come before the erase, while the object behind t_current_context still exists. The zero
  // test keeps handle 0 from matching a thread that has no current context.
  if (handle != 0 && handle == t_current) ClearCurrent();
  // Declared outside the locked block so that the context's destructor runs on return, after the
  // mutex is released. A destructor that came back to the registry would otherwise deadlock.
  std::unique_ptr<HostContext> doomed;
  Registry& registry = GetRegistry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.contexts.find(handle);
    if (it == registry.contexts.end()) return false;
    doomed = std::move(it->second);
    registry.contexts.erase(it);
  }
  return true;
}

HostContext* FindContext(KX_Resource handle) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.contexts.find(handle);
  // The lock covers the lookup only; the returned pointer is used after it is released, and the
  // registry keeps ownership.
  return it == registry.contexts.end() ? nullptr : it->second.get();
}

}  // namespace kxgl

namespace kxgl {
namespace {
// Atomic, so the switch can be set on one thread while another initialises the binding.
std::atomic<bool> g_initialize_refused{false};
}  // namespace

void SetInitializeRefused(bool refused) { g_initialize_refused = refused; }
}  // namespace kxgl

bool glInitializeKXAPI(KXB_GetInterface get_browser_interface) {
  // The GL functions of the stand-in reach the implementation directly; the binding
  // needs nothing from the host but a getter.
  if (kxgl::g_initialize_refused) return false;
  return get_browser_interface != nullptr;
}

void glSetCurrentContextKXAPI(KX_Resource context) {
  // An unknown handle gives null and so acts like 0: the thread ends up with no current context.
  kxgl::HostContext* next = context ? kxgl::FindContext(context) : nullptr;
  // The old context is released before the new one is bound. If MakeCurrent then fails, both
  // thread-local values stay cleared, and glGetCurrentContextKXAPI returns 0, which is how a
  // caller can notice, since this function returns nothing.
  kxgl::ClearCurrent();
  if (next && next->MakeCurrent()) {
    kxgl::t_current = context;
    kxgl::t_current_context = next;
  }
}

KX_Resource glGetCurrentContextKXAPI() { return kxgl::t_current; }

// The extension functions map onto the OpenGL ES 3 core functions of the underlying
// implementation, resolved once.
namespace {

template <typename Fn>
Fn Resolve(const char* name) {
  // eglGetProcAddress returns null when it has no such function, so each wrapper below tests its
  // pointer before calling.
  return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

struct ExtensionFunctions {
  void(GL_APIENTRY* bind_vertex_array)(GLuint);
  void(GL_APIENTRY* delete_vertex_arrays)(GLsizei, const GLuint*);
  void(GL_APIENTRY* gen_vertex_arrays)(GLsizei, GLuint*);
  GLboolean(GL_APIENTRY* is_vertex_array)(GLuint);
  void(GL_APIENTRY* renderbuffer_storage_multisample)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
  void(GL_APIENTRY* blit_framebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                      GLbitfield, GLenum);
};

const ExtensionFunctions& Extensions() {
  static const ExtensionFunctions functions = [] {
    // The members have no initialisers, so a function added to the struct must also be assigned
    // here; otherwise its pointer is indeterminate and the null tests mean nothing.
    ExtensionFunctions f;
    f.bind_vertex_array = Resolve<decltype(f.bind_vertex_array)>("glBindVertexArray");
    f.delete_vertex_arrays = Resolve<decltype(f.delete_vertex_arrays)>("glDeleteVertexArrays");
    f.gen_vertex_arrays = Resolve<decltype(f.gen_vertex_arrays)>("glGenVertexArrays");
    f.is_vertex_array = Resolve<decltype(f.is_vertex_array)>("glIsVertexArray");
    f.renderbuffer_storage_multisample =
        Resolve<decltype(f.renderbuffer_storage_multisample)>("glRenderbufferStorageMultisample");
    f.blit_framebuffer = Resolve<decltype(f.blit_framebuffer)>("glBlitFramebuffer");
    return f;
  }();
  return functions;
}

}  // namespace

void GL_APIENTRY glBindVertexArrayOES(GLuint array) {
  if (Extensions().bind_vertex_array) Extensions().bind_vertex_array(array);
}

void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
  if (Extensions().delete_vertex_arrays) Extensions().delete_vertex_arrays(n, arrays);
}

void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays) {
  // When the function is missing, the call does nothing and `arrays` keeps its earlier contents.
  if (Extensions().gen_vertex_arrays) Extensions().gen_vertex_arrays(n, arrays);
}

GLboolean GL_APIENTRY glIsVertexArrayOES(GLuint array) {
  return Extensions().is_vertex_array ? Extensions().is_vertex_array(array) : GL_FALSE;
}

void GL_APIENTRY glRenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples,
                                                     GLenum internalformat, GLsizei width,
                                                     GLsizei height) {
  if (Extensions().renderbuffer_storage_multisample) {
    Extensions().renderbuffer_storage_multisample(target, samples, internalformat, width,
                                                  height);
  }
}

void GL_APIENTRY glBlitFramebufferEXT(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1,
                                      GLint dst_x0, GLint dst_y0, GLint dst_x1, GLint dst_y1,
                                      GLbitfield mask, GLenum filter) {
  if (Extensions().blit_framebuffer) {
    Extensions().blit_framebuffer(src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1,
                                  mask, filter);
  }
}
