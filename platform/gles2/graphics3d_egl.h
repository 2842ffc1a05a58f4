#ifndef PLATFORM_GLES2_GRAPHICS3D_EGL_H_
#define PLATFORM_GLES2_GRAPHICS3D_EGL_H_

#include "platform/kx/graphics3d_interface.h"

namespace kxgl {

// The stand-in host's "KXB_Graphics3D;1.0": contexts are EGL contexts with a pbuffer
// surface, registered with the GL binding.
const KXB_Graphics3D_1_0* GetGraphics3DInterface();

// Runs, in order, the completion callbacks of the swaps made so far on this thread's
// queue. The host's message loop calls it; swaps never run callbacks themselves.
void RunPendingCompletions();

}  // namespace kxgl

#endif  // PLATFORM_GLES2_GRAPHICS3D_EGL_H_
