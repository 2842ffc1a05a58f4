#ifndef CORVANE_ENGINE_RENDERING_BASEGL_MSAA_STATE_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_MSAA_STATE_H_

#include "engine/rendering/baseGL/msaa_shim.h"

namespace corvane {

// The process-wide multisampling values, each worked out at its first use. GL thread
// only.
struct MsaaState {
  bool storage_loaded = false;
  RenderbufferStorageMultisampleFn storage = nullptr;
  bool blit_loaded = false;
  BlitFramebufferFn blit = nullptr;
  bool decided = false;
  bool available = false;
  bool format_known = false;
  GLenum color_format = 0;
};

MsaaState& GetMsaaState();

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_MSAA_STATE_H_
