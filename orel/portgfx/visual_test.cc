/*
 * Exercises the extension list matcher, the registry of Visuals with its per-thread cache, and the
 * marker shaders. Tests that use FakeGlContext choose which GL functions and strings exist, while
 * the VisualOnHostTest cases work on the fixture's context and call GL directly. The registry, the
 * cache and the resolved marker functions outlive a single test, so tests that need a thread
 * without a context first set the current context to 0, and the marker death test has to run
 * before other tests make markers. Log messages are compared word for word through OrelLogCapture.
 */
#include "orel/portgfx/visual.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/staticdeleter.h"
#include "orel/gfx/gltypes.h"
#include "orel/portgfx/visualtolm.h"
#include "platform/gles2/kxapi.h"
#include "test_support/fake_gl.h"
#include "test_support/gl_context.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace portgfx {
namespace {

using base::kError;
using base::kInfo;
using base::kWarning;
using corvane::testing::FakeGlContext;
using corvane::testing::FakeVisual;
using corvane::testing::GlContextTest;
using corvane::testing::OrelLogCapture;
using corvane::testing::ScopedGlContext;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A Visual that resolves nothing and keeps the marker logic of the base class.
class EmptyVisual : public FakeVisual {
 public:
  // With no functions to find, the marker code takes its disabled path.
  EmptyVisual() { ClearFunctions(); }
  void CreateDummyShader() override { Visual::CreateDummyShader(); }
  bool IsDummyShaderValid() override { return Visual::IsDummyShaderValid(); }
};

// The marker functions are resolved once per process, by the first Visual that makes
// a marker; this test must be the first to do so (a child process in the default
// death test style).
TEST(VisualMarkerDeathTest, WithoutShaderFunctionsMarkersAreDisabled) {
  // The null function pointers stay behind in the child process, so later tests can still resolve
  // working ones. Expectations failing in the child would not reach the parent, so the checks are
  // folded into one exit code, 0 for success and 3 for failure.
  EXPECT_EXIT(
      {
        FakeGlContext context;
        base::ReferentPtr<EmptyVisual> visual(new EmptyVisual);
        visual->Register(static_cast<uint32_t>(context.handle()));
        OrelLogCapture log;
        VisualPtr current = Visual::GetCurrent(false);
        const bool ok = current.Get() == visual.Get() && visual->GetDummyShaderId() == 0 &&
                        visual->IsDummyShaderValid() &&
                        log.Texts(kWarning) == std::vector<std::string>{
                                                   "GL functions not found, dummy shaders "
                                                   "disabled"};
        exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(IsExtensionInStringTest, Table) {
  struct Case {
    const char* name;
    const char* list;
    bool expected;
  };
  // The rows cover both ends of a token. "_x" after the name fails because a blank or the list's
  // end must follow, and "oes" or the digit in "OES2" fails because a prefix takes only capitals
  // and underscores. A name may include part of the prefix: "EXT_blend_minmax" is found at 3,
  // leaving "GL_". A bare "rgb8_rgba8" matches as the second token but not as the first, since the
  // search starts at offset 1.
  const Case cases[] = {
      {"rgb8_rgba8", "GL_OES_rgb8_rgba8 GL_OES_depth24", true},
      {"rgb8_rgba8", "GL_OES_depth24 GL_OES_rgb8_rgba8", true},
      {"rgb8_rgba8", "GL_OES_rgb8_rgba8_x", false},
      {"rgb8_rgba8", "GL_oes_rgb8_rgba8", false},
      {"rgb8_rgba8", "GL_OES2_rgb8_rgba8", false},
      {"", "GL_OES_rgb8_rgba8", false},
      {"", "", false},
      {"texture_float", "GL_EXT_color_texture_float GL_OES_texture_float", true},
      {"texture_float", "GL_EXT_color_texture_float", false},
      {"rgb8_rgba8", "rgb8_rgba8 GL_OES_depth24", false},
      {"rgb8_rgba8", "GL_OES_depth24 rgb8_rgba8", true},
      {"copy_buffer", "GL_ARB_copy_buffer", true},
      {"EXT_blend_minmax", "GL_EXT_blend_minmax", true},
      {"EXT_blend_minmax", "GL_OES_blend_minmax", false},
      {"rgb8_rgba8", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExtensionInString(c.name, c.list), c.expected)
        << "'" << c.name << "' in '" << c.list << "'";
  }
}

TEST(VisualTest, NoContextAndNothingCachedGivesNoVisual) {
  // An earlier test may have left a context current on this thread.
  glSetCurrentContextKXAPI(0);
  EXPECT_FALSE(Visual::GetCurrent(false));
  EXPECT_EQ(Visual::GetCurrentGlContextId(), 0u);
}

TEST(VisualTest, RegistryIsReleasedByItsNamedStaticDeleter) {
  ASSERT_NE(StaticVisualData::GetInstance(), nullptr);
  // The deleter is added when the registry is created, so the calls to GetInstance have to come
  // before the names are read.
  EXPECT_EQ(StaticVisualData::GetInstance(), StaticVisualData::GetInstance());
  EXPECT_THAT(base::StaticDeleterDeleter::GetInstance()->GetDeleterNames(),
              ::testing::Contains("StaticVisualData*"));
}

TEST(VisualTest, OverwritingARegistrationThenDestroyingTheFirstVisual) {
  FakeGlContext context;
  const uint32_t id = static_cast<uint32_t>(context.handle());
  base::ReferentPtr<FakeVisual> first(new FakeVisual);
  base::ReferentPtr<FakeVisual> second(new FakeVisual);
  // Registered before the capture starts, so the log holds only what the second registration
  // writes.
  first->Register(id);
  OrelLogCapture log;
  second->Register(id);
  EXPECT_THAT(log.Texts(kInfo),
              ElementsAre("Overwriting Visual for GL context ID " + std::to_string(id)));
  EXPECT_EQ(Visual::GetCurrent(false).Get(), second.Get());

  // The first Visual's death removes the entry of its id, although the entry names
  // the second: the context is then wrapped anew.
  first.Reset();
  // The thread's cache still holds the second Visual, but the map decides while a context is
  // current, and its entry is gone.
  VisualPtr wrapped = Visual::GetCurrent(false);
  ASSERT_TRUE(wrapped);
  EXPECT_NE(wrapped.Get(), second.Get());
  EXPECT_EQ(wrapped->GetGlContextId(), id);
  EXPECT_FALSE(wrapped->IsOwned());
}

TEST(VisualTest, CurrentContextAndCacheArePerThread) {
  FakeGlContext context;
  VisualPtr main_visual = Visual::GetCurrent(false);
  ASSERT_EQ(main_visual.Get(), &context.visual());
  // Starts as true so that the test fails if the thread never stores its answer.
  bool other_thread_saw_visual = true;
  std::thread other([&] {
    // The new thread has no current context, so it gets nothing although the context's Visual is
    // registered for the whole process.
    other_thread_saw_visual = static_cast<bool>(Visual::GetCurrent(false));
  });
  other.join();
  EXPECT_FALSE(other_thread_saw_visual);
  EXPECT_EQ(Visual::GetCurrent(false).Get(), main_visual.Get());
}

TEST(VisualTest, StaleCacheIsEmptiedAndItsVisualDies) {
  base::WeakReferentPtr<Visual> weak;
  {
    ScopedGlContext context;
    ASSERT_TRUE(context.IsValid());
    VisualPtr visual = Visual::GetCurrent(false);
    ASSERT_TRUE(visual);
    // Taken while `visual` still holds a strong reference; the weak pointer then shows when the
    // last one goes.
    weak = base::WeakReferentPtr<Visual>(visual);
    glSetCurrentContextKXAPI(0);
    visual.Reset();
    // The strong reference from Acquire ends with this statement, so it does not keep the Visual
    // alive for the checks below.
    EXPECT_TRUE(weak.Acquire()) << "the thread's cache keeps it";
    // With no context current, the call stores an empty pointer in the cache and so drops the last
    // strong reference.
    EXPECT_FALSE(Visual::GetCurrent(false));
    EXPECT_FALSE(weak.Acquire());
  }
}

TEST(VisualTest, IsExtensionSupportedMessages) {
  glSetCurrentContextKXAPI(0);
  {
    OrelLogCapture log;
    EXPECT_FALSE(IsExtensionSupported("rgb8_rgba8"));
    EXPECT_THAT(log.Texts(kWarning),
                ElementsAre("IsExtensionSupported(rgb8_rgba8) returning false because there "
                            "is no OpenGL context."));
  }
  FakeGlContext context;
  context.gl().SetString(GL_EXTENSIONS, "GL_OES_depth24 GL_OES_rgb8_rgba8");
  EXPECT_TRUE(IsExtensionSupported("rgb8_rgba8"));
  EXPECT_FALSE(IsExtensionSupported("depth32"));
  // A null extension string gives false without a message, unlike a missing context or a missing
  // function.
  context.gl().SetString(GL_EXTENSIONS, nullptr);
  {
    OrelLogCapture log;
    EXPECT_FALSE(IsExtensionSupported("rgb8_rgba8"));
    EXPECT_THAT(log.Records(), IsEmpty());
  }
  // Takes effect at once because glGetString is looked up on each query, whereas the marker
  // functions are kept after their first lookup.
  context.visual().RemoveFunction("glGetString");
  OrelLogCapture log;
  EXPECT_FALSE(IsExtensionSupported("depth24"));
  EXPECT_THAT(log.Texts(kError),
              ElementsAre("IsExtensionSupported(depth24) failed to retrieve extensions string."));
}

// Relies on the fixture to have made `gl_context_` current before the test body runs.
class VisualOnHostTest : public GlContextTest {};

TEST_F(VisualOnHostTest, WrapsTheCurrentContextOnceWithOneMarker) {
  VisualPtr first = Visual::GetCurrent(false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetGlContextId(), static_cast<uint32_t>(gl_context_->handle()));
  EXPECT_TRUE(first->IsCurrent());
  const uint32_t marker = first->GetDummyShaderId();
  EXPECT_NE(marker, 0u);
  VisualPtr second = Visual::GetCurrent(false);
  EXPECT_EQ(second.Get(), first.Get());
  // The second call reaches CreateDummyShader again, which returns early because the marker number
  // is already set.
  EXPECT_EQ(second->GetDummyShaderId(), marker);
  EXPECT_EQ(Visual::GetCurrentGlContextId(), first->GetId());
  EXPECT_TRUE(first->IsDummyShaderValid());
  EXPECT_EQ(Visual::GetCurrent(true).Get(), first.Get());

  // The whole identity text went to GL, not a cut or padded one.
  char source[64] = {};
  // Both buffers hold 64 bytes against the 32 of the identity buffer, so surplus text would show
  // up.
  GLsizei length = 0;
  glGetShaderSource(marker, sizeof(source), &length, source);
  char expected[64] = {};
  snprintf(expected, sizeof(expected), "%p\n", static_cast<const void*>(first.Get()));
  EXPECT_STREQ(source, expected);
  // GL reports the length without the terminating null, just as strlen counts it.
  EXPECT_EQ(length, static_cast<GLsizei>(strlen(expected)));
}

TEST_F(VisualOnHostTest, MarkerCheckFailsOnceTheShaderIsGone) {
  VisualPtr visual = Visual::GetCurrent(false);
  ASSERT_TRUE(visual);
  // The shader is attached to no program, so it is gone at once and glIsShader denies its number.
  glDeleteShader(visual->GetDummyShaderId());
  EXPECT_FALSE(visual->IsDummyShaderValid());

  // Validation drops the Visual from its context, which is then wrapped anew.
  VisualPtr validated = Visual::GetCurrent(true);
  ASSERT_TRUE(validated);
  // `visual` keeps the rejected Visual alive, so its address cannot be reused and the comparison
  // means something.
  EXPECT_NE(validated.Get(), visual.Get());
  EXPECT_EQ(visual->GetGlContextId(), 0u);
  EXPECT_EQ(validated->GetGlContextId(), static_cast<uint32_t>(gl_context_->handle()));
}

TEST_F(VisualOnHostTest, MarkerOfAnotherContextDoesNotMatch) {
  VisualPtr visual = Visual::GetCurrent(false);
  ASSERT_TRUE(visual);
  // The marker check asks the context that is current, now this one, and not the context the
  // Visual was made for.
  ScopedGlContext other;
  ASSERT_TRUE(other.IsValid());
  // The other context has no shader of that number, or one with another text.
  EXPECT_FALSE(visual->IsDummyShaderValid());
}

}  // namespace
}  // namespace portgfx
}  // namespace orel
