#ifndef CORVANE_TEST_SUPPORT_GL_CONTEXT_H_
#define CORVANE_TEST_SUPPORT_GL_CONTEXT_H_

#include <cstdint>
#include <memory>

#include "gtest/gtest.h"
#include "platform/kx/kx_types.h"

namespace corvane {
namespace testing {

// A real GL context of the stand-in host (EGL on the software renderer, a pbuffer
// surface of the given size, RGBA8 with depth 24 and stencil 8), current on the
// calling thread while the object lives. Framebuffer 0 is the pbuffer.
class ScopedGlContext {
 public:
  explicit ScopedGlContext(int32_t width = 64, int32_t height = 64);
  ~ScopedGlContext();
  ScopedGlContext(const ScopedGlContext&) = delete;
  ScopedGlContext& operator=(const ScopedGlContext&) = delete;

  // False when the host could not make or bind the context.
  bool IsValid() const { return handle_ != 0; }
  KX_Resource handle() const { return handle_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  KX_Resource handle_ = 0;
  int32_t width_;
  int32_t height_;
};

// A test whose body runs with a fresh ScopedGlContext current (64 x 64 pixels).
class GlContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<ScopedGlContext> gl_context_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_GL_CONTEXT_H_
