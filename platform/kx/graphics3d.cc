#include "platform/kx/graphics3d.h"

#include <cstring>

#include "platform/gles2/graphics3d_egl.h"
#include "platform/kx/module.h"

namespace kx {

const KXB_Graphics3D_1_0* Graphics3D::GetInterface() {
  Module* module = Module::Get();
  if (!module) return nullptr;
  return static_cast<const KXB_Graphics3D_1_0*>(
      module->GetBrowserInterface(KXB_GRAPHICS3D_INTERFACE_1_0));
}

Graphics3D::Graphics3D(KX_Instance instance, const Graphics3D& share,
                       const int32_t attrib_list[]) {
  const KXB_Graphics3D_1_0* interface = GetInterface();
  if (interface) kx_resource_ = interface->Create(instance, share.kx_resource_, attrib_list);
}

int32_t Graphics3D::SwapBuffers(const KX_CompletionCallback& callback) {
  const KXB_Graphics3D_1_0* interface = GetInterface();
  if (!interface || is_null()) return KX_ERROR_FAILED;
  return interface->SwapBuffers(kx_resource_, callback);
}

const void* GetStandInBrowserInterface(const char* interface_name) {
  if (interface_name && strcmp(interface_name, KXB_GRAPHICS3D_INTERFACE_1_0) == 0) {
    return kxgl::GetGraphics3DInterface();
  }
  return nullptr;
}

}  // namespace kx
