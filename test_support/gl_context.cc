/*
 * Creates a context through the host's graphics interface, makes it current and undoes both on
 * destruction. A non-zero handle_ is the one sign of success, and the destructor does nothing
 * without it.
 */
#include "test_support/gl_context.h"

#include "orel/portgfx/visual.h"
#include "platform/gles2/graphics3d_egl.h"
#include "platform/gles2/hostcontext.h"
#include "platform/gles2/kxapi.h"

namespace corvane {
namespace testing {

ScopedGlContext::ScopedGlContext(int32_t width, int32_t height) : width_(width), height_(height) {
  const int32_t attributes[] = {KX_GRAPHICS3DATTRIB_ALPHA_SIZE,   8,
                                KX_GRAPHICS3DATTRIB_DEPTH_SIZE,   24,
                                KX_GRAPHICS3DATTRIB_STENCIL_SIZE, 8,
                                KX_GRAPHICS3DATTRIB_WIDTH,        width,
                                KX_GRAPHICS3DATTRIB_HEIGHT,       height,
                                KX_GRAPHICS3DATTRIB_NONE};
  // The stand-in host accepts any non-zero instance.
  const KX_Instance kInstance = 1;
  handle_ = kxgl::GetGraphics3DInterface()->Create(kInstance, 0, attributes);
  if (handle_ == 0) return;
  glSetCurrentContextKXAPI(handle_);
  // Reading the current context back reveals a failed bind. The context must be destroyed here,
  // because the destructor skips a zero handle.
  if (glGetCurrentContextKXAPI() != handle_) {
    kxgl::DestroyContext(handle_);
    handle_ = 0;
  }
}

ScopedGlContext::~ScopedGlContext() {
  if (handle_ == 0) return;
  // Unbinds only its own context, so another one made current in the meantime stays bound.
  if (glGetCurrentContextKXAPI() == handle_) glSetCurrentContextKXAPI(0);
  kxgl::DestroyContext(handle_);
  // Empties this thread's cache of the current Visual, which may hold this context's.
  orel::portgfx::Visual::GetCurrent(false);
}

void GlContextTest::SetUp() {
  gl_context_ = std::make_unique<ScopedGlContext>();
  // A fatal failure in SetUp makes GoogleTest skip the test body.
  ASSERT_TRUE(gl_context_->IsValid()) << "no GL context from EGL";
}

void GlContextTest::TearDown() { gl_context_.reset(); }

}  // namespace testing
}  // namespace corvane
