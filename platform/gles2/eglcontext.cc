/*
 * Makes OpenGL ES 2 contexts that draw into off-screen pbuffers, so no window is needed. All calls
 * share one process-wide display, opened on first use. Create turns a host attribute list into a
 * ContextAttributes, picks a matching configuration, then makes the context and its surface. The
 * configuration is kept because Resize needs it to build a compatible replacement surface.
 */
#include "platform/gles2/eglcontext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <vector>

#include "platform/kx/graphics3d_interface.h"

namespace kxgl {
namespace {

// The headless display: the surfaceless platform when the implementation offers it,
// else the default display. Opened once, kept until the process ends.
EGLDisplay GetDisplay() {
  // The static initializer runs once, even with several threads calling. A failure is kept as
  // well: later calls return EGL_NO_DISPLAY without trying again or printing a second message.
  static EGLDisplay display = [] {
    EGLDisplay d = EGL_NO_DISPLAY;
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Null when the EGL library does not know the extension function; the default display is then
    // tried.
    if (get_platform_display) {
      d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0;
    EGLint minor = 0;
    // A display that cannot be initialized counts as none, which leads to the fallback below.
    if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor)) d = EGL_NO_DISPLAY;
    if (d == EGL_NO_DISPLAY) {
      d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (d != EGL_NO_DISPLAY && !eglInitialize(d, &major, &minor)) d = EGL_NO_DISPLAY;
    }
    if (d == EGL_NO_DISPLAY) {
      fprintf(stderr, "EGL: no headless display (error 0x%x)\n", eglGetError());
    }
    return d;
  }();
  return display;
}

}  // namespace

bool IsEglAvailable() { return GetDisplay() != EGL_NO_DISPLAY; }

ContextAttributes ParseContextAttributes(const int32_t* attrib_list) {
  ContextAttributes c;
  c.width = EglContext::kDefaultWidth;
  c.height = EglContext::kDefaultHeight;
  // Steps by pairs and tests only the key position, so a value equal to the end code does not stop
  // the loop. A key given twice keeps its last value. For {ALPHA_SIZE, 8, DEPTH_SIZE, 24,
  // STENCIL_SIZE, 8, NONE} the three sizes are set and the surface stays 800 by 800.
  for (const int32_t* a = attrib_list; a && a[0] != KX_GRAPHICS3DATTRIB_NONE; a += 2) {
    switch (a[0]) {
      case KX_GRAPHICS3DATTRIB_RED_SIZE: c.red_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_GREEN_SIZE: c.green_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_BLUE_SIZE: c.blue_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_ALPHA_SIZE: c.alpha_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_DEPTH_SIZE: c.depth_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_STENCIL_SIZE: c.stencil_size = a[1]; break;
      case KX_GRAPHICS3DATTRIB_SAMPLES: c.samples = a[1]; break;
      case KX_GRAPHICS3DATTRIB_SAMPLE_BUFFERS: c.sample_buffers = a[1]; break;
      case KX_GRAPHICS3DATTRIB_WIDTH: c.width = a[1]; break;
      case KX_GRAPHICS3DATTRIB_HEIGHT: c.height = a[1]; break;
      case KX_GRAPHICS3DATTRIB_SWAP_BEHAVIOR:
        // Any value but "preserved" turns it off, so a later pair can undo an earlier one.
        c.preserve_on_swap = a[1] == KX_GRAPHICS3DATTRIB_BUFFER_PRESERVED;
        break;
      case KX_GRAPHICS3DATTRIB_SINGLE_BUFFER: c.single_buffer = a[1] == 1; break;
      default: break;
    }
  }
  return c;
}

std::unique_ptr<EglContext> EglContext::Create(const EglContext* share,
                                               const int32_t* attrib_list) {
  return Create(share, ParseContextAttributes(attrib_list));
}

std::unique_ptr<EglContext> EglContext::Create(const EglContext* share,
                                               const ContextAttributes& attributes) {
  EGLDisplay display = GetDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  const ContextAttributes& c = attributes;
  if (c.width <= 0 || c.height <= 0) return nullptr;
  // Besides being meaningless as sizes, negatives would include EGL_DONT_CARE, which is -1 and
  // would make EGL ignore the requirement.
  if (c.red_size < 0 || c.green_size < 0 || c.blue_size < 0 || c.alpha_size < 0 ||
      c.depth_size < 0 || c.stencil_size < 0 || c.samples < 0 || c.sample_buffers < 0) {
    return nullptr;
  }

  // A pbuffer surface always has one colour buffer: a single-buffered context shows
  // what was drawn without a swap, which a pbuffer gives as it is.
  const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                   EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                   EGL_RED_SIZE, c.red_size,
                                   EGL_GREEN_SIZE, c.green_size,
                                   EGL_BLUE_SIZE, c.blue_size,
                                   EGL_ALPHA_SIZE, c.alpha_size,
                                   EGL_DEPTH_SIZE, c.depth_size,
                                   EGL_STENCIL_SIZE, c.stencil_size,
                                   EGL_SAMPLES, c.samples,
                                   EGL_SAMPLE_BUFFERS, c.sample_buffers,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // The call can succeed with no match, so the count is tested too. Sizes are minimums, so the
  // configuration may have more bits than asked for; only the first in EGL's sort order is taken.
  if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
    return nullptr;
  }
  // The bound API is per-thread state that decides what kind of context eglCreateContext makes.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
  const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(
      display, config, share ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT,
      context_attribs);
  if (context == EGL_NO_CONTEXT) return nullptr;
  const EGLint surface_attribs[] = {EGL_WIDTH, c.width, EGL_HEIGHT, c.height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attribs);
  if (surface == EGL_NO_SURFACE) {
    // No EglContext owns the handle yet, so it must be destroyed by hand here.
    eglDestroyContext(display, context);
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it. From here on the destructor
  // releases both handles.
  std::unique_ptr<EglContext> result(new EglContext);
  result->context_ = context;
  result->surface_ = surface;
  result->config_ = config;
  result->attributes_ = c;
  result->width_ = c.width;
  result->height_ = c.height;
  return result;
}

// The new surface is made before the old one is touched, so a refusal leaves the context usable at
// its old size.
bool EglContext::Resize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  EGLDisplay display = GetDisplay();
  const EGLint surface_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface =
      eglCreatePbufferSurface(display, static_cast<EGLConfig>(config_), surface_attribs);
  if (surface == EGL_NO_SURFACE) return false;
  // If the context is current on this thread, it moves to the new surface before the old one is
  // destroyed; otherwise the next MakeCurrent picks up the new one.
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
    eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(context_));
  }
  eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  surface_ = surface;
  width_ = width;
  height_ = height;
  // Keeps attributes() in step with width() and height().
  attributes_.width = width;
  attributes_.height = height;
  return true;
}

EglContext::~EglContext() {
  EGLDisplay display = GetDisplay();
  // EGL puts off destroying a current context, so it is released first. Only the calling thread's
  // current context is checked.
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  eglDestroyContext(display, static_cast<EGLContext>(context_));
}

bool EglContext::MakeCurrent() {
  EGLSurface surface = static_cast<EGLSurface>(surface_);
  return eglMakeCurrent(GetDisplay(), surface, surface, static_cast<EGLContext>(context_)) ==
         EGL_TRUE;
}

// Releases whatever is current on this thread, whether or not it is this context.
void EglContext::ReleaseCurrent() {
  eglMakeCurrent(GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// For a pbuffer eglSwapBuffers leaves the contents as they are; the result only tells whether EGL
// accepted the call.
bool EglContext::SwapBuffers() {
  return eglSwapBuffers(GetDisplay(), static_cast<EGLSurface>(surface_)) == EGL_TRUE;
}

}  // namespace kxgl
