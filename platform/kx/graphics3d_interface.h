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
  // Asks for a single-buffered context (value 1): drawing shows without a swap.
  KX_GRAPHICS3DATTRIB_SINGLE_BUFFER = 0x3085,
  KX_GRAPHICS3DATTRIB_SWAP_BEHAVIOR = 0x3093,
  KX_GRAPHICS3DATTRIB_BUFFER_PRESERVED = 0x3094,
  KX_GRAPHICS3DATTRIB_BUFFER_DESTROYED = 0x3095,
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
  // Gives the context's default framebuffer a new size in pixels; its contents are
  // undefined afterwards. KX_ERROR_BADARGUMENT for a size below 1.
  int32_t (*ResizeBuffers)(KX_Resource context, int32_t width, int32_t height);
  // Drops the caller's reference: the context is destroyed (and is no longer current
  // on the calling thread).
  void (*Release)(KX_Resource context);
};

#endif  // PLATFORM_KX_GRAPHICS3D_INTERFACE_H_
