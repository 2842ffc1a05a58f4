#ifndef PLATFORM_GLES2_HOSTCONTEXT_H_
#define PLATFORM_GLES2_HOSTCONTEXT_H_

#include <memory>

#include "platform/kx/kx_types.h"

namespace kxgl {

// One context that the binding can make current. The binding owns every registered
// context; handles are never reused.
class HostContext {
 public:
  virtual ~HostContext() = default;
  // Binds the context to the calling thread; false when that fails.
  virtual bool MakeCurrent() = 0;
  // Unbinds whatever context the calling thread has in the underlying GL layer.
  virtual void ReleaseCurrent() = 0;
};

// Registers `context` and returns its new non-zero handle.
KX_Resource AddContext(std::unique_ptr<HostContext> context);

// Destroys the context of `handle`; when it is current on the calling thread, the
// thread is left without a current context first. False for an unknown handle.
bool DestroyContext(KX_Resource handle);

// The context of `handle`, or null. Valid until the context is destroyed.
HostContext* FindContext(KX_Resource handle);

}  // namespace kxgl

#endif  // PLATFORM_GLES2_HOSTCONTEXT_H_
