#ifndef PLATFORM_KX_GRAPHICS3D_INTERFACE_H_
#define PLATFORM_KX_GRAPHICS3D_INTERFACE_H_

#include <cstdint>

#include "platform/kx/kx_types.h"

#define KXB_GRAPHICS3D_INTERFACE_1_0 "KXB_Graphics3D;1.0"

// Codes of a 3D graphics context's attribute list: pairs of a code and a value,
// closed by KX_GRAPHICS3DATTRIB_NONE.
enum KX_Graphics3DAttrib {
  KX_GRAPHICS3DATTRIB_ALPHA_SIZE = 0x3021,
  KX_GRAPHICS3DATTRIB_BLUE_SIZE = 0x3022,
  KX_GRAPHICS3DATTRIB_GREEN_SIZE = 0x3023,
  KX_GRAPHICS3DATTRIB_RED_SIZE = 0x3024,
  KX_GRAPHICS3DATTRIB_DEPTH_SIZE = 0x3025,
  KX_GRAPHICS3DATTRIB_STENCIL_SIZE = 0x3026,
  KX_GRAPHICS3DATTRIB_SAMPLES = 0x3031,
  KX_GRAPHICS3DATTRIB_SAMPLE_BUFFERS = 0x3032,
  KX_GRAPHICS3DATTRIB_NONE = 0x3038,
  KX_GRAPHICS3DATTRIB_HEIGHT = 0x3056,
  KX_GRAPHICS3DATTRIB_WIDTH = 0x3057,
};

// The host's 3D graphics interface, "KXB_Graphics3D;1.0".
struct KXB_Graphics3D_1_0 {
  // A new context for `instance` that shares GL objects with `share_context` (0 for
  // none); 0 when the host refuses.
  KX_Resource (*Create)(KX_Instance instance, KX_Resource share_context,
                        const int32_t attrib_list[]);
  // Presents the context's back buffer. With a callback function the call returns
  // KX_OK_COMPLETIONPENDING and the host runs the callback later, never inside the call.
  int32_t (*SwapBuffers)(KX_Resource context, KX_CompletionCallback callback);
};

#endif  // PLATFORM_KX_GRAPHICS3D_INTERFACE_H_
