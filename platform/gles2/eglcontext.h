#ifndef PLATFORM_GLES2_EGLCONTEXT_H_
#define PLATFORM_GLES2_EGLCONTEXT_H_

#include <cstdint>
#include <memory>

#include "platform/gles2/hostcontext.h"

namespace kxgl {

// What a host attribute list asks of a context. Keys that the list does not name
// keep these defaults; unknown keys are skipped.
struct ContextAttributes {
  int32_t red_size = 8;
  int32_t green_size = 8;
  int32_t blue_size = 8;
  int32_t alpha_size = 8;
  int32_t depth_size = 0;
  int32_t stencil_size = 0;
  int32_t samples = 0;
  int32_t sample_buffers = 0;
  int32_t width = 800;
  int32_t height = 800;
  bool preserve_on_swap = false;  // swap behaviour "buffer preserved"
  bool single_buffer = false;
};

// Reads a host attribute list (pairs closed by the end code; null for none).
ContextAttributes ParseContextAttributes(const int32_t* attrib_list);

// An OpenGL ES context of the EGL implementation with a pbuffer surface, so that
// framebuffer 0 is complete without a window. The display is the headless one,
// opened once per process.
class EglContext : public HostContext {
 public:
  static constexpr int32_t kDefaultWidth = 800;
  static constexpr int32_t kDefaultHeight = 800;

  // A context that shares GL objects with `share` (may be null). `attrib_list` is a
  // host attribute list (pairs closed by the end code, may be null): alpha, depth and
  // stencil sizes choose the configuration; width and height size the surface. Null
  // when EGL refuses.
  static std::unique_ptr<EglContext> Create(const EglContext* share,
                                            const int32_t* attrib_list);
  static std::unique_ptr<EglContext> Create(const EglContext* share,
                                            const ContextAttributes& attributes);
  ~EglContext() override;

  bool MakeCurrent() override;
  void ReleaseCurrent() override;
  bool SwapBuffers();
  // Replaces the pbuffer surface by one of the new size (contents undefined); the
  // context stays current when it was. False (nothing changed) when EGL refuses.
  bool Resize(int32_t width, int32_t height);
  const ContextAttributes& attributes() const { return attributes_; }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  EglContext() = default;

  void* context_ = nullptr;  // EGLContext
  void* surface_ = nullptr;  // EGLSurface
  void* config_ = nullptr;   // EGLConfig
  ContextAttributes attributes_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// True when the headless EGL display could be opened; the reason of a failure goes
// to standard error once.
bool IsEglAvailable();

}  // namespace kxgl

#endif  // PLATFORM_GLES2_EGLCONTEXT_H_
