/*
 * Runs the manager against the host's real GL context to check detection, limits and calls end to
 * end. The binding resolves fewer functions than the reported version promises, which separates
 * "detected" from "available". Values that vary by machine are checked by lower bounds or skipped.
 */
#include <cstdint>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/gfx/capabilities.h"
#include "orel/gfx/graphicsmanager.h"
#include "test_support/gl_context.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace gfx {
namespace {

using GM = GraphicsManager;
using corvane::testing::GlContextTest;
using corvane::testing::OrelLogCapture;

// The host's binding offers OpenGL ES 2.0 and six extension functions only, while the
// implementation behind it reports a later version.
class GraphicsManagerOnHostTest : public GlContextTest {};

TEST_F(GraphicsManagerOnHostTest, DetectsTheContextThroughTheFixedNameTable) {
  OrelLogCapture log;
  GraphicsManagerPtr gm = GM::Create(true);
  ASSERT_TRUE(gm);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(log.Texts(base::kError).empty()) << log.Texts(base::kError).front();

  EXPECT_EQ(gm->GetGlFlavor(), GM::kEs);
  // The number comes from the implementation's version text, so it can exceed the 2.0 of the
  // binding.
  EXPECT_GE(gm->GetGlVersion(), 30);
  EXPECT_FALSE(gm->GetGlRenderer().empty());
  EXPECT_FALSE(gm->GetGlExtensions().empty());
  EXPECT_TRUE(gm->IsFeatureAvailable(GM::kCore));
  EXPECT_TRUE(gm->GetFeatureRecord(GM::kCore).missing_functions.empty());

  // Entries reached through the OES and EXT suffixes of the binding.
  for (GM::FeatureId f : {GM::kVertexArrays, GM::kFramebufferBlit, GM::kFramebufferMultisample,
                          GM::kFboColorAttachments}) {
    EXPECT_TRUE(gm->IsFeatureAvailable(f)) << f;
  }
  // Detected by version, but the binding lacks their functions.
  for (GM::FeatureId f : {GM::kComputeShader, GM::kSync, GM::kDrawBuffers, GM::kSamplerObjects,
                          GM::kInstancedArrays, GM::kGetStringIndexed, GM::kTexture3d}) {
    // The three checks together show that the missing functions, not the version, make the group
    // unavailable.
    EXPECT_TRUE(gm->GetFeatureRecord(f).detected) << f;
    EXPECT_FALSE(gm->GetFeatureRecord(f).missing_functions.empty()) << f;
    EXPECT_FALSE(gm->IsFeatureAvailable(f)) << f;
  }
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsManagerOnHostTest, ReportsVersion32OfThisMachinesImplementation) {
  GraphicsManagerPtr gm = GM::Create(true);
  ASSERT_TRUE(gm);
  // Machines with another version skip the test instead of failing it.
  if (gm->GetGlVersion() != 32) GTEST_SKIP() << "not OpenGL ES 3.2: " << gm->GetGlVersion();
  EXPECT_EQ(gm->GetGlVersion(), 32);
  // The ES threshold is 32, so this version is just enough for detection; the missing functions
  // still keep the group unavailable.
  EXPECT_TRUE(gm->GetFeatureRecord(GM::kTessellationShader).detected);
  EXPECT_FALSE(gm->IsFeatureAvailable(GM::kTessellationShader));
}

TEST_F(GraphicsManagerOnHostTest, EveryCapabilityReadsWithoutAGlError) {
  GraphicsManagerPtr gm = GM::Create(true);
  ASSERT_TRUE(gm);
  CapabilityTable* table = gm->GetCapabilities();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < CapabilityTable::kNumCapabilities; ++i) {
    table->Read(gm.Get(), static_cast<CapabilityTable::Capability>(i));
    // Checked after each read, so a failure names the capability that caused it.
    EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_NO_ERROR)) << i;
  }
  EXPECT_GE(table->Read(gm.Get(), CapabilityTable::kMaxTextureSize).GetInt(), 2048);
  EXPECT_GE(table->Read(gm.Get(), CapabilityTable::kMaxVertexAttribs).GetInt(), 8);
  // Compute is unavailable on this host, so InitCapabilities has fixed all three values at 0.
  const CapabilityValue& group = table->Read(gm.Get(), CapabilityTable::kMaxComputeWorkGroupSize);
  EXPECT_EQ(group.GetInt(0), 0);
  EXPECT_EQ(group.GetInt(2), 0);
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsManagerOnHostTest, CallsReachTheContext) {
  GraphicsManagerPtr gm = GM::Create(true);
  ASSERT_TRUE(gm);
  gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(gm->CheckFramebufferStatus(GL_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  gm->ClearColor(1.f, 0.f, 0.f, 1.f);
  gm->Clear(GL_COLOR_BUFFER_BIT);
  // Starts at zero, so red 255 and alpha 255 can only come from the read.
  uint8_t pixel[4] = {0, 0, 0, 0};
  gm->ReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_THAT(pixel, ::testing::ElementsAre(255, 0, 0, 255));

  GLuint array = 0;
  gm->GenVertexArrays(1, &array);
  EXPECT_NE(array, 0u);
  gm->BindVertexArray(array);
  // A generated name becomes a vertex array object only once it is bound, so the bind above is
  // needed for GL_TRUE.
  EXPECT_EQ(gm->IsVertexArray(array), GL_TRUE);
  gm->BindVertexArray(0);
  gm->DeleteVertexArrays(1, &array);

  // An enumerant GL rejects: the first GetError returns the error and clears it, the second finds
  // none.
  gm->Enable(0x1234);
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace gfx
}  // namespace orel
