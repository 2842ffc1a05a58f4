/*
 * Wraps a host 3D context handle in a shared Ref, so that copies of a Graphics3D use one context.
 * Construction finds the interface table through the current Module, asks it for a context and
 * keeps table and handle together; later calls go through that stored pair without another lookup.
 * A Module initialised with a working interface getter must therefore exist before a context is
 * made.
 */
#include "platform/kx/graphics3d.h"

#include <cstring>

#include "platform/gles2/graphics3d_egl.h"
#include "platform/kx/module.h"

namespace kx {

Graphics3D::Ref::~Ref() {
  if (interface && interface->Release && resource != 0) interface->Release(resource);
}

const KXB_Graphics3D_1_0* Graphics3D::GetInterface() {
  Module* module = Module::Get();
  if (!module) return nullptr;
  return static_cast<const KXB_Graphics3D_1_0*>(
      module->GetBrowserInterface(KXB_GRAPHICS3D_INTERFACE_1_0));
}

void Graphics3D::Create(KX_Instance instance, KX_Resource share,
                        const int32_t attrib_list[]) {
  const KXB_Graphics3D_1_0* interface = GetInterface();
  if (!interface) return;
  const KX_Resource resource = interface->Create(instance, share, attrib_list);
  // A refusal leaves ref_ empty, which is what is_null() reports to the caller.
  if (resource != 0) ref_ = std::make_shared<Ref>(interface, resource);
}

Graphics3D::Graphics3D(const Instance* instance, const int32_t attrib_list[]) {
  if (instance) Create(instance->kx_instance(), 0, attrib_list);
}

Graphics3D::Graphics3D(KX_Instance instance, const Graphics3D& share,
                       const int32_t attrib_list[]) {
  Create(instance, share.kx_resource(), attrib_list);
}

int32_t Graphics3D::ResizeBuffers(int32_t width, int32_t height) {
  // Must come first, since ref_ may be empty and is dereferenced below.
  if (is_null()) return KX_ERROR_BADRESOURCE;
  if (!ref_->interface->ResizeBuffers) return KX_ERROR_NOINTERFACE;
  return ref_->interface->ResizeBuffers(ref_->resource, width, height);
}

int32_t Graphics3D::SwapBuffers(const CompletionCallback& callback) {
  return SwapBuffers(callback.kx_completion_callback());
}

int32_t Graphics3D::SwapBuffers(const KX_CompletionCallback& callback) {
  if (is_null()) return KX_ERROR_FAILED;
  return ref_->interface->SwapBuffers(ref_->resource, callback);
}

const void* GetStandInBrowserInterface(const char* interface_name) {
  // Compares the text, not the pointer, and the version suffix has to match too.
  if (interface_name && strcmp(interface_name, KXB_GRAPHICS3D_INTERFACE_1_0) == 0) {
    return kxgl::GetGraphics3DInterface();
  }
  return nullptr;
}

}  // namespace kx
