/*
 * Implements the 3D graphics interface table on top of EGL contexts. Create hands a new context to
 * the binding's registry and returns its handle; the other calls look the context up again by that
 * handle. A swap with a callback only queues the completion, and RunPendingCompletions delivers it
 * later. The queue is one per process, guarded by a mutex.
 */
#include "platform/gles2/graphics3d_egl.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/gles2/eglcontext.h"
#include "platform/gles2/hostcontext.h"

namespace kxgl {
namespace {

struct PendingCompletion {
  KX_CompletionCallback callback;
  int32_t result;
};

// Allocated once and never freed, like the queue below, so both stay usable during static
// destruction at exit.
std::mutex& CompletionMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::deque<PendingCompletion>& Completions() {
  static auto* queue = new std::deque<PendingCompletion>;
  return *queue;
}

KX_Resource Create(KX_Instance instance, KX_Resource share_context,
                   const int32_t attrib_list[]) {
  if (instance == 0) return 0;
  const EglContext* share = nullptr;
  if (share_context != 0) {
    // The cast gives null both for an unknown handle and for a context of another HostContext
    // type, so either one fails the creation.
    share = dynamic_cast<const EglContext*>(FindContext(share_context));
    if (!share) return 0;
  }
  std::unique_ptr<EglContext> context = EglContext::Create(share, attrib_list);
  if (!context) return 0;
  return AddContext(std::move(context));
}

int32_t SwapBuffers(KX_Resource context, KX_CompletionCallback callback) {
  auto* egl_context = dynamic_cast<EglContext*>(FindContext(context));
  if (!egl_context) return KX_ERROR_BADRESOURCE;
  // On a pbuffer surface the swap presents nothing; its result is of no interest.
  egl_context->SwapBuffers();
  // Without a callback function there is nothing to deliver later, so the swap is reported as
  // finished.
  if (!callback.func) return KX_OK;
  std::lock_guard<std::mutex> lock(CompletionMutex());
  Completions().push_back({callback, KX_OK});
  return KX_OK_COMPLETIONPENDING;
}

int32_t ResizeBuffers(KX_Resource context, int32_t width, int32_t height) {
  auto* egl_context = dynamic_cast<EglContext*>(FindContext(context));
  if (!egl_context) return KX_ERROR_BADRESOURCE;
  if (width < 1 || height < 1) return KX_ERROR_BADARGUMENT;
  return egl_context->Resize(width, height) ? KX_OK : KX_ERROR_NOMEMORY;
}

void Release(KX_Resource context) { DestroyContext(context); }

const KXB_Graphics3D_1_0 kInterface = {&Create, &SwapBuffers, &ResizeBuffers, &Release};

}  // namespace

const KXB_Graphics3D_1_0* GetGraphics3DInterface() { return &kInterface; }

void RunPendingCompletions() {
  std::deque<PendingCompletion> ready;
  {
    std::lock_guard<std::mutex> lock(CompletionMutex());
    // Taking the whole queue lets the callbacks run without the lock. A callback may then swap
    // again, which locks the same non-recursive mutex; its completion waits for the next run.
    ready.swap(Completions());
  }
  for (const PendingCompletion& p : ready) p.callback.func(p.callback.user_data, p.result);
}

}  // namespace kxgl
