/*
 * Checks the multisampling rules, the cached entry points, buffer creation, status messages and
 * the resolve blit against a fake GL that records calls and answers from a script. The code under
 * test keeps its answers in process-wide state, so tests begin from a reset, script the context,
 * then compare results, recorded calls or log lines. Where a test needs a fresh answer midway it
 * resets again, as the first cached one would otherwise be repeated.
 */
#include "engine/rendering/baseGL/msaa.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/msaa_shim.h"
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

// A global because the fake driver function below is installed as a plain function pointer and can
// carry no state; SetUp puts it back to complete so that no test inherits a status.
GLenum g_framebuffer_status = GL_FRAMEBUFFER_COMPLETE;

GLenum GL_APIENTRY ScriptedStatus(GLenum) { return g_framebuffer_status; }

// A multisample storage call that fails the way a driver out of memory does.
void GL_APIENTRY StorageRunsOutOfMemory(GLenum target, GLsizei samples, GLenum format,
                                        GLsizei width, GLsizei height) {
  testing::GlCall call;
  // Recorded by hand, since this function takes the place of the stub and the call should still
  // show up in the list.
  call.name = "RenderbufferStorageMultisample";
  call.ints = {target, samples, format, width, height};
  testing::FakeGl::Active()->Record(call);
  testing::FakeGl::Active()->PushError(GL_OUT_OF_MEMORY);
}

constexpr char kAllExtensions[] =
    "GL_EXT_multisampled_render_to_texture GL_APPLE_framebuffer_multisample GL_OES_rgb8_rgba8";

// The decision and the buffers over the recording GL; every test starts from an
// undecided process.
class MsaaRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMsaaStateForTesting();
    g_framebuffer_status = GL_FRAMEBUFFER_COMPLETE;
    context_.visual().SetFunction("glCheckFramebufferStatus",
                                  reinterpret_cast<void*>(&ScriptedStatus));
    context_.gl().SetString(GL_EXTENSIONS, kAllExtensions);
    gm_ = context_.CreateManager();
  }
  void TearDown() override { ResetMsaaStateForTesting(); }

  std::shared_ptr<GLResourceManager> Resources(const std::string& platform_id) {
    ResetShaderDialectForTesting();
    testing::ScriptShaderStatus(&context_.visual(), true);
    return std::make_shared<GLResourceManager>(
        std::make_shared<testing::FakePlatform>(platform_id), nullptr);
  }

  const testing::GlCall* Find(const std::string& name) {
    // Gives the first match. The pointer leads into the recorded list, so use it before more calls
    // are recorded or the list is cleared.
    for (const testing::GlCall& call : context_.gl().calls()) {
      if (call.name == name) return &call;
    }
    return nullptr;
  }

  testing::FakeGlContext context_;
  orel::gfx::GraphicsManagerPtr gm_;
};

TEST_F(MsaaRecordingTest, DecisionTable) {
  struct Case {
    const char* name;
    std::string platform_id;
    const char* renderer;  // Null: glGetString(GL_RENDERER) answers null.
    const char* extensions;
    const char* missing_function;  // Removed from the context, or null.
    bool expected;
  };
  // Each refusing row breaks one rule and leaves the rest satisfied, so a wrong answer points at
  // that rule. "Pelor/19" and "Mali-400 MP" are near misses that must pass.
  const Case cases[] = {
      {"all present", "Tolm/MSAA", "Mali-T760", kAllExtensions, nullptr, true},
      {"no storage entry point", "Tolm/MSAA", "x", kAllExtensions,
       "glRenderbufferStorageMultisample", false},
      {"no blit entry point", "Tolm/MSAA", "x", kAllExtensions, "glBlitFramebuffer", false},
      {"Pelor/14", "Pelor/14", "x", kAllExtensions, nullptr, false},
      {"Pelor/15", "Pelor/15", "x", kAllExtensions, nullptr, false},
      {"Pelor/16", "Pelor/16", "x", kAllExtensions, nullptr, false},
      {"Pelor/17", "Pelor/17", "x", kAllExtensions, nullptr, false},
      {"Pelor/18", "Pelor/18", "x", kAllExtensions, nullptr, false},
      {"Tolm/NoMSAA", "Tolm/NoMSAA", "x", kAllExtensions, nullptr, false},
      {"similar platform id", "Pelor/19", "x", kAllExtensions, nullptr, true},
      {"Mali-T628 found inside", "Tolm/MSAA", "ARM Mali-T628 MP6", kAllExtensions, nullptr,
       false},
      {"Mali-400 passes", "Tolm/MSAA", "Mali-400 MP", kAllExtensions, nullptr, true},
      {"no renderer string", "Tolm/MSAA", nullptr, kAllExtensions, nullptr, true},
      {"EXT render to texture only", "Tolm/MSAA", "x",
       "GL_EXT_multisampled_render_to_texture GL_OES_rgb8_rgba8", nullptr, true},
      {"ANGLE framebuffer_multisample", "Tolm/MSAA", "x",
       "GL_ANGLE_framebuffer_multisample GL_ARM_rgb8_rgba8", nullptr, true},
      {"no multisample extension", "Tolm/MSAA", "x", "GL_OES_rgb8_rgba8 GL_EXT_blend_minmax",
       nullptr, false},
      // An RGBA4 buffer cannot be resolved into the RGBA8 front.
      {"no rgb8_rgba8", "Tolm/MSAA", "x", "GL_EXT_multisampled_render_to_texture", nullptr,
       false},
  };
  for (const Case& c : cases) {
    // Without the reset the first row would settle everything: its storage pointer would hide the
    // missing one in the second row, and its GL_RGBA8 would let the last row pass.
    ResetMsaaStateForTesting();
    // Each row has its own context, so that a function removed for one row is present again in the
    // next.
    testing::FakeGlContext context;
    context.gl().SetString(GL_RENDERER, c.renderer);
    context.gl().SetString(GL_EXTENSIONS, c.extensions);
    if (c.missing_function != nullptr) context.visual().RemoveFunction(c.missing_function);
    orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
    EXPECT_EQ(DecideMsaaSupport(gm.Get(), c.platform_id), c.expected) << c.name;
  }
}

TEST_F(MsaaRecordingTest, EntryPointsAreLookedUpWithHintThenCoreAndCachedEvenWhenMissing) {
  // Removed before the first lookup, since a pointer once found would be kept.
  context_.visual().RemoveFunction("glBlitFramebuffer");
  const size_t before = context_.visual().lookups().size();  // The manager's own lookups.
  EXPECT_EQ(LoadBlitFramebuffer(), nullptr);
  EXPECT_NE(LoadRenderbufferStorageMultisample(), nullptr);
  std::vector<std::pair<std::string, uint32_t>> blit_lookups;
  const auto& lookups = context_.visual().lookups();
  for (size_t i = before; i < lookups.size(); ++i) {
    if (lookups[i].first == "glBlitFramebuffer") blit_lookups.push_back(lookups[i]);
  }
  // Exactly two entries: the hint lookup, flag 2, found nothing, so the core lookup, flag 1,
  // followed.
  EXPECT_EQ(blit_lookups, (std::vector<std::pair<std::string, uint32_t>>{
                              {"glBlitFramebuffer", 2u}, {"glBlitFramebuffer", 1u}}));
  // Offered later, it stays missing.
  context_.visual().SetFunction("glBlitFramebuffer",
                                testing::FakeGl::GetStub("glBlitFramebuffer"));
  EXPECT_EQ(LoadBlitFramebuffer(), nullptr);
}

// Uses no fixture, whose context_ member would already supply a current context.
TEST(MsaaNoContextTest, WithoutACurrentContextTheEntryPointsStayNull) {
  ResetMsaaStateForTesting();
  EXPECT_EQ(LoadRenderbufferStorageMultisample(), nullptr);
  testing::FakeGlContext context;
  // Still null although the new context is there, because the first call marked the lookup as
  // done.
  EXPECT_EQ(LoadRenderbufferStorageMultisample(), nullptr);
  // Keeps the cached null from reaching tests that run later in this process.
  ResetMsaaStateForTesting();
}

TEST_F(MsaaRecordingTest, TheFirstAnswerHoldsForLaterManagers) {
  std::shared_ptr<GLResourceManager> first = Resources("Tolm/MSAA");
  EXPECT_TRUE(IsMsaaAvailable(first));
  std::shared_ptr<GLResourceManager> excluded = Resources("Tolm/NoMSAA");
  // This platform is on the excluded list, but the yes given for the first manager stands.
  EXPECT_TRUE(IsMsaaAvailable(excluded));

  ResetMsaaStateForTesting();
  // Asked in the other order, the refusal is what sticks, and the manager that was accepted before
  // now gets it too.
  EXPECT_FALSE(IsMsaaAvailable(excluded));
  EXPECT_FALSE(IsMsaaAvailable(first));
}

TEST_F(MsaaRecordingTest, BuffersUseAtMostFourSamplesAndTheFormatOfTheContext) {
  struct Case {
    GLint max_samples;
    const char* extensions;
    GLint samples;
    GLenum format;
  };
  // Limits of 8 and 2 give 4 and 2 samples. The third row lacks rgb8_rgba8 and so gets GL_RGBA4:
  // buffer creation follows the context's format and leaves refusing it to DecideMsaaSupport.
  for (const Case& c : {Case{8, kAllExtensions, 4, GL_RGBA8}, Case{2, kAllExtensions, 2, GL_RGBA8},
                        Case{4, "GL_EXT_multisampled_render_to_texture", 4, GL_RGBA4}}) {
    // Drops the colour format cached by the row before; the third row would otherwise still ask
    // for GL_RGBA8.
    ResetMsaaStateForTesting();
    context_.gl().SetIntegers(GL_MAX_SAMPLES, {c.max_samples});
    context_.gl().SetString(GL_EXTENSIONS, c.extensions);
    std::shared_ptr<GLResourceManager> gl = Resources("Tolm/MSAA");
    context_.gl().ClearCalls();
    GLuint fbo = 0, rbo = 0;
    EXPECT_TRUE(GenerateMsaaBuffers(gl, &fbo, &rbo, glm::ivec2(16, 8)));
    EXPECT_NE(fbo, 0u);
    EXPECT_NE(rbo, 0u);
    const testing::GlCall* storage = Find("RenderbufferStorageMultisample");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->ints,
              (std::vector<int64_t>{GL_RENDERBUFFER, c.samples, c.format, 16, 8}));
    const testing::GlCall* attach = Find("FramebufferRenderbuffer");
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->ints, (std::vector<int64_t>{GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_RENDERBUFFER, rbo}));
  }
}

TEST_F(MsaaRecordingTest, OnlyErrorsOfTheseCallsFailTheBuffers) {
  std::shared_ptr<GLResourceManager> gl = Resources("Tolm/MSAA");
  testing::LogCapture log;
  // A stale error left by earlier work does not count.
  context_.gl().PushError(GL_INVALID_ENUM);
  // With two errors waiting, taking off just one would leave this one for the check after the
  // attachment, and the call would report failure.
  context_.gl().PushError(GL_INVALID_VALUE);
  GLuint fbo = 0, rbo = 0;
  EXPECT_TRUE(GenerateMsaaBuffers(gl, &fbo, &rbo, glm::ivec2(4, 4)));
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());

  // An error the storage call raises does.
  ResetMsaaStateForTesting();
  // The reset above is needed as well: the successful call cached the old pointer, and this
  // replacement would not be looked up.
  context_.visual().SetFunction("glRenderbufferStorageMultisample",
                                reinterpret_cast<void*>(&StorageRunsOutOfMemory));
  EXPECT_FALSE(GenerateMsaaBuffers(gl, &fbo, &rbo, glm::ivec2(4, 4)));
  // One message only, because GenerateMsaaBuffers returns on the GL error before it checks
  // completeness.
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"Error trying to generate MSAA buffers (out of memory)"}));
}

TEST_F(MsaaRecordingTest, FramebufferStatusMessages) {
  struct Case {
    GLenum status;
    const char* message;
  };
  // The last status, 0x8CD8, has no case in the switch and so shows the default text.
  const Case cases[] = {
      {0x8CDD,
       "Framebuffer object format is unsupported by the video hardware. "
       "(GL_FRAMEBUFFER_UNSUPPORTED)"},
      {0x8CD6, "Incomplete attachment. (GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)"},
      {0x8CD7, "Incomplete missing attachment. (GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT)"},
      {0x8CD9, "Incomplete dimensions. (GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS)"},
      {0x8CDA, "Incomplete formats. (GL_FRAMEBUFFER_INCOMPLETE_FORMATS)"},
      {0x8CDB, "Incomplete draw buffer. (GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER)"},
      {0x8CDC, "Incomplete read buffer. (GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER)"},
      {0x8D56, "Incomplete multisample buffer. (GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE)"},
      {0x8CD8,
       "Some video driver error or programming error occurred. Framebuffer object status is "
       "invalid."},
  };
  std::shared_ptr<GLResourceManager> gl = Resources("Tolm/MSAA");
  for (const Case& c : cases) {
    testing::LogCapture log;
    g_framebuffer_status = c.status;
    EXPECT_FALSE(IsFramebufferComplete(gl));
    EXPECT_EQ(log.Messages(orel::base::kError), (std::vector<std::string>{c.message}));
  }
  testing::LogCapture log;
  g_framebuffer_status = GL_FRAMEBUFFER_COMPLETE;
  EXPECT_TRUE(IsFramebufferComplete(gl));
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(MsaaRecordingTest, ResolveBlitsTheWholeSizeFromSourceToDestination) {
  std::shared_ptr<GLResourceManager> gl = Resources("Tolm/MSAA");
  context_.gl().ClearCalls();
  // Different names for destination, 7, and source, 9, make a swap visible: 9 must be bound for
  // reading and 7 for drawing.
  ResolveMsaaFramebuffer(gl, 7, 9, glm::ivec2(32, 16));
  const std::vector<testing::GlCall>& calls = context_.gl().calls();
  // Stops here if the count differs, since the lines below index three entries.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].ToString(), "BindFramebuffer(" + std::to_string(GL_READ_FRAMEBUFFER) + ", 9)");
  EXPECT_EQ(calls[1].ToString(), "BindFramebuffer(" + std::to_string(GL_DRAW_FRAMEBUFFER) + ", 7)");
  EXPECT_EQ(calls[2].name, "BlitFramebuffer");
  EXPECT_EQ(calls[2].ints, (std::vector<int64_t>{0, 0, 32, 16, 0, 0, 32, 16, GL_COLOR_BUFFER_BIT,
                                                 GL_NEAREST}));
}

}  // namespace
}  // namespace corvane
