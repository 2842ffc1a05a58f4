#ifndef PLATFORM_KX_GRAPHICS3D_H_
#define PLATFORM_KX_GRAPHICS3D_H_

#include <cstdint>
#include <memory>

#include "platform/kx/completion_callback.h"
#include "platform/kx/graphics3d_interface.h"
#include "platform/kx/kx_types.h"

namespace kx {

class Instance;

// A 3D graphics context of the host, made through the module's "KXB_Graphics3D;1.0".
// Copies share the context; the last copy to go releases it.
class Graphics3D {
 public:
  Graphics3D() = default;
  // A new context for `instance` with the attribute list (pairs closed by
  // KX_GRAPHICS3DATTRIB_NONE). is_null() when the host has no interface or refuses.
  Graphics3D(const Instance* instance, const int32_t attrib_list[]);
  // The same, for an instance handle, sharing GL objects with `share` (a null
  // Graphics3D for none).
  Graphics3D(KX_Instance instance, const Graphics3D& share, const int32_t attrib_list[]);

  bool is_null() const { return kx_resource() == 0; }
  KX_Resource kx_resource() const { return ref_ ? ref_->resource : 0; }

  // Gives the default framebuffer a new size. KX_OK, or an error code (also
  // KX_ERROR_BADRESOURCE without a context).
  int32_t ResizeBuffers(int32_t width, int32_t height);

  // Presents the back buffer. KX_OK_COMPLETIONPENDING when `callback` has a function
  // (it runs later on the main loop with the swap's result), else the result;
  // KX_ERROR_FAILED without a context or interface.
  int32_t SwapBuffers(const CompletionCallback& callback);
  int32_t SwapBuffers(const KX_CompletionCallback& callback);

 private:
  struct Ref {
    Ref(const KXB_Graphics3D_1_0* i, KX_Resource r) : interface(i), resource(r) {}
    ~Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    const KXB_Graphics3D_1_0* interface;
    KX_Resource resource;
  };

  void Create(KX_Instance instance, KX_Resource share, const int32_t attrib_list[]);
  static const KXB_Graphics3D_1_0* GetInterface();

  std::shared_ptr<Ref> ref_;
};

// The stand-in host's interface getter: "KXB_Graphics3D;1.0" over EGL, nothing else.
const void* GetStandInBrowserInterface(const char* interface_name);

}  // namespace kx

#endif  // PLATFORM_KX_GRAPHICS3D_H_
