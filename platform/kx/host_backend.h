#ifndef PLATFORM_KX_HOST_BACKEND_H_
#define PLATFORM_KX_HOST_BACKEND_H_

#include <cstdint>

#include "platform/kx/completion_callback.h"
#include "platform/kx/kx_types.h"

namespace kx {

class Var;

// What the kx:: wrappers need of the host beyond its interface tables. The host
// runtime installs its implementation while it runs; without one every call fails
// (messages are dropped, binding and posting fail).
class HostBackend {
 public:
  virtual ~HostBackend() = default;

  // KX_OK when the host will deliver events of those classes.
  virtual int32_t RequestInputEvents(KX_Instance instance, uint32_t event_classes,
                                     bool filtering) = 0;
  // May be called from any thread.
  virtual void PostMessage(KX_Instance instance, const Var& message) = 0;
  virtual bool BindGraphics(KX_Instance instance, KX_Resource context) = 0;
  // Queues `callback` on the main thread's loop; never runs it inside the call.
  virtual int32_t PostWork(const CompletionCallback& callback, int64_t delay_ms) = 0;
  virtual bool SetFullscreen(KX_Instance instance, bool fullscreen) = 0;
  virtual bool IsFullscreen(KX_Instance instance) = 0;
  virtual void SetTextInputType(KX_Instance instance, KX_TextInput_Type type) = 0;
};

// The installed backend, or null.
HostBackend* GetHostBackend();
// Installs `backend` (null for none); returns the one it replaces.
HostBackend* SetHostBackend(HostBackend* backend);

}  // namespace kx

#endif  // PLATFORM_KX_HOST_BACKEND_H_
