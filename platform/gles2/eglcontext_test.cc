/*
 * Checks context creation in two steps: turning a key and value list into ContextAttributes, then
 * building a live EGL context from the same list. The first test makes no GL calls itself. The
 * second makes its context current before it queries, draws or reads back, because GL calls act on
 * the calling thread's current context.
 */
#include "platform/gles2/eglcontext.h"

#include <GLES2/gl2.h>

#include "gtest/gtest.h"
#include "platform/kx/graphics3d_interface.h"

namespace kxgl {
namespace {

// The list a module asks with: RGB 8 bits, no alpha, depth 16, no stencil, the size,
// no multisampling, buffer destroyed on swap, single buffer.
const int32_t kModuleList[] = {0x3024, 8,  0x3023, 8,      0x3022, 8, 0x3021, 0,
                               0x3025, 16, 0x3026, 0,      0x3057, 40, 0x3056, 30,
                               0x3031, 0,  0x3032, 0,      0x3093, 0x3095, 0x3085, 1,
                               0x3038};

TEST(ContextAttributesTest, MapsEveryKeyOfTheList) {
  const ContextAttributes c = ParseContextAttributes(kModuleList);
  EXPECT_EQ(c.red_size, 8);
  EXPECT_EQ(c.green_size, 8);
  EXPECT_EQ(c.blue_size, 8);
  EXPECT_EQ(c.alpha_size, 0);
  EXPECT_EQ(c.depth_size, 16);
  EXPECT_EQ(c.stencil_size, 0);
  EXPECT_EQ(c.width, 40);
  EXPECT_EQ(c.height, 30);
  EXPECT_EQ(c.samples, 0);
  EXPECT_EQ(c.sample_buffers, 0);
  EXPECT_FALSE(c.preserve_on_swap);
  EXPECT_TRUE(c.single_buffer);

  // Without a list: the defaults; unknown keys are skipped; the end code ends it.
  const ContextAttributes defaults = ParseContextAttributes(nullptr);
  EXPECT_EQ(defaults.width, EglContext::kDefaultWidth);
  EXPECT_EQ(defaults.height, EglContext::kDefaultHeight);
  EXPECT_FALSE(defaults.single_buffer);
  // 0x3094 - 1 is the key 0x3093 with a valid value, placed after the unknown pair 0x1234, 5. The
  // pair 0x3057, 9 stands behind the end code 0x3038, so a parser that read on would report width
  // 9 instead of the default.
  const int32_t odd[] = {0x1234, 5, 0x3094 - 1, 0x3094, 0x3038, 0x3057, 9};
  const ContextAttributes skipped = ParseContextAttributes(odd);
  EXPECT_EQ(skipped.width, EglContext::kDefaultWidth);
  const int32_t preserved[] = {0x3093, 0x3094, 0x3085, 0, 0x3038};
  EXPECT_TRUE(ParseContextAttributes(preserved).preserve_on_swap);
  EXPECT_FALSE(ParseContextAttributes(preserved).single_buffer);
}

TEST(EglContextTest, MakesTheModuleContextAndResizesItsSurface) {
  ASSERT_TRUE(IsEglAvailable());
  std::unique_ptr<EglContext> context = EglContext::Create(nullptr, kModuleList);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->MakeCurrent());
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  // EGL config selection treats a depth size as a minimum, so more than 16 bits is accepted.
  EXPECT_GE(depth, 16);
  GLint viewport[4] = {};
  // GL sets the viewport to the surface size when a context is first made current, so 40 and 30
  // here show that the listed size reached the surface.
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);

  EXPECT_TRUE(context->Resize(64, 48));
  EXPECT_EQ(context->width(), 64);
  EXPECT_EQ(context->height(), 48);
  // Still current, on the new surface.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4] = {};
  // (63, 47) is the last pixel of a 64 x 48 surface and lies outside the old 40 x 30 one. glClear
  // ignores the viewport, so no glViewport call is needed first.
  glReadPixels(63, 47, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A refused size must leave the previous surface size in place.
  EXPECT_FALSE(context->Resize(0, 10));
  EXPECT_EQ(context->width(), 64);
  context->ReleaseCurrent();

  const int32_t no_size[] = {0x3057, 0, 0x3038};
  EXPECT_FALSE(EglContext::Create(nullptr, no_size));
  const int32_t negative_depth[] = {0x3025, -1, 0x3038};
  EXPECT_FALSE(EglContext::Create(nullptr, negative_depth));
}

}  // namespace
}  // namespace kxgl
