#ifndef PLATFORM_KX_MESSAGE_LOOP_H_
#define PLATFORM_KX_MESSAGE_LOOP_H_

#include <cstdint>

#include "platform/kx/completion_callback.h"

namespace kx {

// The host's message loop of the plug-in's main thread.
class MessageLoop {
 public:
  static MessageLoop GetForMainThread() { return MessageLoop(); }

  // Queues `callback` to run on the main thread after `delay_ms` (the stand-in host
  // runs delayed work in posting order, like undelayed work); it never runs inside
  // this call. KX_OK_COMPLETIONPENDING when queued; KX_ERROR_BADARGUMENT for a
  // blocking callback; KX_ERROR_FAILED without a host.
  int32_t PostWork(const CompletionCallback& callback, int64_t delay_ms = 0) const;
};

}  // namespace kx

#endif  // PLATFORM_KX_MESSAGE_LOOP_H_
