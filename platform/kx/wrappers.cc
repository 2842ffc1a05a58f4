// The kx:: wrappers that forward to the installed host backend.

#include <atomic>

#include "platform/kx/fullscreen.h"
#include "platform/kx/graphics3d.h"
#include "platform/kx/host_backend.h"
#include "platform/kx/input_event.h"
#include "platform/kx/message_loop.h"
#include "platform/kx/module.h"
#include "platform/kx/text_input_controller.h"
#include "platform/kx/var.h"
#include "platform/kx/view.h"

namespace kx {
namespace {
// Null until a host is installed, and the wrappers below must work in that state. The pointer is
// not owned: nothing here deletes the backend.
std::atomic<HostBackend*> g_backend{nullptr};
}  // namespace

HostBackend* GetHostBackend() { return g_backend.load(); }

// Swaps in one atomic step and returns the backend that was installed before, so a caller can put
// it back later. Passing null uninstalls the host.
HostBackend* SetHostBackend(HostBackend* backend) { return g_backend.exchange(backend); }

// Instance

bool Instance::Init(uint32_t, const char*[], const char*[]) { return true; }
void Instance::DidChangeView(const View&) {}
void Instance::DidChangeViewRects(const Rect&, const Rect&) {}
void Instance::DidChangeFocus(bool) {}
bool Instance::HandleInputEvent(const InputEvent&) { return false; }
bool Instance::HandleDocumentLoad(KX_Resource) { return false; }
void Instance::HandleMessage(const Var&) {}

int32_t Instance::RequestInputEvents(uint32_t event_classes) {
  // The pointer is loaded once into a local, so the null check and the call use the same backend
  // even if SetHostBackend runs in between.
  HostBackend* backend = GetHostBackend();
  return backend ? backend->RequestInputEvents(kx_instance_, event_classes, false)
                 : KX_ERROR_NOINTERFACE;
}

int32_t Instance::RequestFilteringInputEvents(uint32_t event_classes) {
  HostBackend* backend = GetHostBackend();
  // Differs from RequestInputEvents only in the last argument, which asks for filtering.
  return backend ? backend->RequestInputEvents(kx_instance_, event_classes, true)
                 : KX_ERROR_NOINTERFACE;
}

void Instance::PostMessage(const Var& message) {
  HostBackend* backend = GetHostBackend();
  // Without a backend the message is dropped, and the void return gives the caller no sign of it.
  if (backend) backend->PostMessage(kx_instance_, message);
}

bool Instance::BindGraphics(const Graphics3D& graphics) {
  HostBackend* backend = GetHostBackend();
  return backend && backend->BindGraphics(kx_instance_, graphics.kx_resource());
}

// MessageLoop

int32_t MessageLoop::PostWork(const CompletionCallback& callback, int64_t delay_ms) const {
  // Checked before the backend is looked up, so a blocking callback gets KX_ERROR_BADARGUMENT
  // whether or not a host is installed.
  if (callback.is_blocking()) return KX_ERROR_BADARGUMENT;
  HostBackend* backend = GetHostBackend();
  return backend ? backend->PostWork(callback, delay_ms) : KX_ERROR_FAILED;
}

// Fullscreen

bool Fullscreen::IsFullscreen() const {
  HostBackend* backend = GetHostBackend();
  // The instance is tested before it is dereferenced. False can therefore also mean that there is
  // no host or no instance.
  return backend && instance_ && backend->IsFullscreen(instance_->kx_instance());
}

bool Fullscreen::SetFullscreen(bool fullscreen) {
  HostBackend* backend = GetHostBackend();
  return backend && instance_ && backend->SetFullscreen(instance_->kx_instance(), fullscreen);
}

// TextInputController

void TextInputController::SetTextInputType(KX_TextInput_Type type) {
  HostBackend* backend = GetHostBackend();
  if (backend && instance_) backend->SetTextInputType(instance_->kx_instance(), type);
}

}  // namespace kx
