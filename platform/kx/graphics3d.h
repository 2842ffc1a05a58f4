#ifndef PLATFORM_KX_GRAPHICS3D_H_
#define PLATFORM_KX_GRAPHICS3D_H_

#include <cstdint>

#include "platform/kx/graphics3d_interface.h"
#include "platform/kx/kx_types.h"

namespace kx {

// A 3D graphics context of the host, made through the module's "KXB_Graphics3D;1.0".
// The wrapper does not release the context.
class Graphics3D {
 public:
  Graphics3D() = default;
  // A new context for `instance`, sharing with `share` (a null Graphics3D for none).
  // is_null() when the host has no interface or refuses.
  Graphics3D(KX_Instance instance, const Graphics3D& share, const int32_t attrib_list[]);

  bool is_null() const { return kx_resource_ == 0; }
  KX_Resource kx_resource() const { return kx_resource_; }

  // KX_OK_COMPLETIONPENDING when `callback` has a function (it runs later), else the
  // result; KX_ERROR_FAILED without a context or interface.
  int32_t SwapBuffers(const KX_CompletionCallback& callback);

 private:
  static const KXB_Graphics3D_1_0* GetInterface();
  KX_Resource kx_resource_ = 0;
};

// The stand-in host's interface getter: "KXB_Graphics3D;1.0" over EGL, nothing else.
const void* GetStandInBrowserInterface(const char* interface_name);

}  // namespace kx

#endif  // PLATFORM_KX_GRAPHICS3D_H_
