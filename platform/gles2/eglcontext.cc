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
  static EGLDisplay display = [] {
    EGLDisplay d = EGL_NO_DISPLAY;
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display) {
      d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0;
    EGLint minor = 0;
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

std::unique_ptr<EglContext> EglContext::Create(const EglContext* share,
                                               const int32_t* attrib_list) {
  EGLDisplay display = GetDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;

  EGLint alpha = 8, depth = 0, stencil = 0;
  int32_t width = kDefaultWidth, height = kDefaultHeight;
  for (const int32_t* a = attrib_list; a && a[0] != KX_GRAPHICS3DATTRIB_NONE; a += 2) {
    switch (a[0]) {
      case KX_GRAPHICS3DATTRIB_ALPHA_SIZE: alpha = a[1]; break;
      case KX_GRAPHICS3DATTRIB_DEPTH_SIZE: depth = a[1]; break;
      case KX_GRAPHICS3DATTRIB_STENCIL_SIZE: stencil = a[1]; break;
      case KX_GRAPHICS3DATTRIB_WIDTH: width = a[1]; break;
      case KX_GRAPHICS3DATTRIB_HEIGHT: height = a[1]; break;
      default: break;  // Sizes the software renderer chooses itself.
    }
  }
  if (width <= 0 || height <= 0) return nullptr;

  const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                   EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                   EGL_RED_SIZE, 8,
                                   EGL_GREEN_SIZE, 8,
                                   EGL_BLUE_SIZE, 8,
                                   EGL_ALPHA_SIZE, alpha,
                                   EGL_DEPTH_SIZE, depth,
                                   EGL_STENCIL_SIZE, stencil,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return nullptr;
  const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(
      display, config, share ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT,
      context_attribs);
  if (context == EGL_NO_CONTEXT) return nullptr;
  const EGLint surface_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attribs);
  if (surface == EGL_NO_SURFACE) {
    eglDestroyContext(display, context);
    return nullptr;
  }
  std::unique_ptr<EglContext> result(new EglContext);
  result->context_ = context;
  result->surface_ = surface;
  result->width_ = width;
  result->height_ = height;
  return result;
}

EglContext::~EglContext() {
  EGLDisplay display = GetDisplay();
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

void EglContext::ReleaseCurrent() {
  eglMakeCurrent(GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::SwapBuffers() {
  return eglSwapBuffers(GetDisplay(), static_cast<EGLSurface>(surface_)) == EGL_TRUE;
}

}  // namespace kxgl
