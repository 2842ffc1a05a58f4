/*
 * Checks how the graphics manager works out the GL flavor, version and available feature groups
 * when it is created. Each test scripts the fake's strings, counts and functions first, then calls
 * CreateManager, which runs the detection, and finally inspects the manager or the recorded GL
 * calls. A table of scenarios covers version parsing, extensions and renderer exclusions; the
 * remaining tests cover call order, the indexed extension fallback, the vertex array probe and
 * manual overrides.
 */
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/gfx/capabilities.h"
#include "orel/gfx/graphicsmanager.h"
#include "test_support/fake_gl.h"

namespace orel {
namespace gfx {
namespace {

using corvane::testing::FakeGlContext;
using corvane::testing::GlCall;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using GM = GraphicsManager;

// One faked driver and what detection must make of it. The renderer matters as well as the
// version: "Mali-T880" loses sampler objects at ES 3.0, while "Malibu GPU" keeps them.
struct Scenario {
  const char* label;
  const char* version;
  const char* renderer;
  const char* extensions;  // Null: GL_EXTENSIONS gives no text.
  // Names served one at a time by GetStringi. The ES 2.0 row with an empty extension text also
  // lists a name here and expects it to have no effect, as indexed strings are unavailable at that
  // version.
  std::vector<std::string> indexed_extensions;
  GM::GlFlavor flavor;
  // Ten times the major version plus the minor, so "OpenGL ES 3.2" gives 32. WebGL 1.0 gives 20,
  // and so does a version text without a usable full stop.
  int32_t gl_version;
  // Both lists are partial: a feature named in neither is simply not checked for that row.
  std::vector<GM::FeatureId> available;
  std::vector<GM::FeatureId> unavailable;
};

// The fake resolves every entry, so a feature is available exactly when detected.
const Scenario kScenarios[] = {
    {"ES 3.0 on a Mali-T renderer", "OpenGL ES 3.0 Vendor build 17", "Mali-T880", "", {},
     GM::kEs, 30,
     {GM::kCore, GM::kVertexArrays, GM::kTexture3d, GM::kBlendMinMax},
     {GM::kSamplerObjects, GM::kComputeShader, GM::kSampleShading}},
    {"the Mali fragment keeps its trailing space", "OpenGL ES 3.0", "Mali 400", "", {}, GM::kEs,
     30, {}, {GM::kSamplerObjects}},
    {"a renderer that only starts like Mali", "OpenGL ES 3.0", "Malibu GPU", "", {}, GM::kEs, 30,
     {GM::kSamplerObjects}, {}},
    {"WebGL 1.0 counts as 2.0", "WebGL 1.0 (OpenGL ES 2.0 Chromium)", "WebKit WebGL", "", {},
     GM::kWebGl, 20,
     {GM::kCore, GM::kBlendMinMax, GM::kDrawBuffers, GM::kVertexArrays, GM::kSync,
      GM::kTextureStorage},
     {GM::kCopyBuffer, GM::kGetStringIndexed, GM::kElementIndexUint}},
    {"desktop 4.5", "4.5.0 NVIDIA 450.80", "GeForce", "GL_ARB_debug_output", {}, GM::kDesktop,
     45,
     {GM::kCore, GM::kTextureBarrier, GM::kComputeShader, GM::kDrawBuffer, GM::kPointSize,
      GM::kDebugOutput},
     {GM::kTextureFilterAnisotropic}},
    {"desktop 4.5 with the anisotropic extension", "4.5.0 NVIDIA 450.80", "GeForce",
     "GL_ARB_x GL_EXT_texture_filter_anisotropic", {}, GM::kDesktop, 45,
     {GM::kTextureFilterAnisotropic}, {}},
    {"ES 3.0 with extensions only by index", "OpenGL ES 3.0 Mesa", "llvmpipe", nullptr,
     {"GL_EXT_debug_marker", "GL_NV_fbo_color_attachments"}, GM::kEs, 30,
     {GM::kGetStringIndexed, GM::kDebugMarker}, {GM::kDebugLabel}},
    {"desktop 3.0 with extensions only by index", "3.0 Mesa 20.0.8", "llvmpipe", nullptr,
     {"GL_ARB_debug_output", "GL_EXT_debug_label"}, GM::kDesktop, 30,
     {GM::kGetStringIndexed, GM::kDebugOutput /* 43 on desktop */, GM::kDebugLabel},
     {GM::kDebugMarker, GM::kCopyBuffer}},
    {"ES 2.0 with an empty extension text", "OpenGL ES 2.0", "llvmpipe", "",
     {"GL_EXT_debug_marker"}, GM::kEs, 20,
     {GM::kCore},
     {GM::kGetStringIndexed, GM::kDebugMarker, GM::kVertexArrays, GM::kFboColorAttachments,
      GM::kBlendMinMax}},
    {"ES 2.0 extensions decide", "OpenGL ES 2.0", "Adreno",
     "GL_OES_vertex_array_object GL_EXT_blend_minmax GL_ARB_copy_buffer GL_OES_texture_3D",
     {}, GM::kEs, 20,
     {GM::kVertexArrays, GM::kBlendMinMax, GM::kCopyBuffer},
     {GM::kTexture3d /* the name is texture_3d */, GM::kSync}},
    {"VideoCore IV excludes buffer mapping", "OpenGL ES 2.0", "VideoCore IV HW",
     "GL_OES_mapbuffer GL_EXT_map_buffer_range", {}, GM::kEs, 20, {},
     {GM::kMapBuffer, GM::kBufferMapping, GM::kMapBufferRange}},
    {"buffer mapping by extension elsewhere", "OpenGL ES 2.0", "VideoCore VI",
     "GL_OES_mapbuffer GL_EXT_map_buffer_range", {}, GM::kEs, 20,
     {GM::kMapBuffer, GM::kBufferMapping, GM::kMapBufferRange}, {}},
    {"Internet Explorer has no vertex arrays", "WebGL 1.0", "Internet Explorer 11",
     "GL_OES_vertex_array_object", {}, GM::kWebGl, 20, {GM::kBlendMinMax}, {GM::kVertexArrays}},
    {"never detected groups", "OpenGL ES 3.2", "llvmpipe", "", {}, GM::kEs, 32,
     {GM::kComputeShader, GM::kTessellationShader},
     {GM::kBindBufferIndexed, GM::kNeverDetected}},
    {"GL/ES and GL / ES spellings", "OpenGL/ES 3.1", "x", "", {}, GM::kEs, 31,
     {GM::kComputeShader}, {}},
    {"no usable full stop means 2.0", "OpenGL ES", "x", "", {}, GM::kEs, 20, {GM::kCore},
     {GM::kTexture3d}},
};

TEST(FeatureDetectionTest, Scenarios) {
  for (const Scenario& s : kScenarios) {
    // Names the row in any failure message, since all rows share the same checks.
    SCOPED_TRACE(s.label);
    // A new context for each row keeps strings and limits from leaking into the next one.
    FakeGlContext context;
    context.gl().SetString(GL_VERSION, s.version);
    context.gl().SetString(GL_RENDERER, s.renderer);
    context.gl().SetString(GL_EXTENSIONS, s.extensions);
    context.gl().SetStringi(s.indexed_extensions);
    // The count must match the list, because detection reads the count first and then asks for
    // that many names.
    context.gl().SetIntegers(GL_NUM_EXTENSIONS,
                             {static_cast<GLint>(s.indexed_extensions.size())});
    GraphicsManagerPtr gm = context.CreateManager();
    EXPECT_EQ(gm->GetGlFlavor(), s.flavor);
    EXPECT_EQ(gm->GetGlVersion(), s.gl_version);
    for (GM::FeatureId f : s.available) EXPECT_TRUE(gm->IsFeatureAvailable(f)) << f;
    for (GM::FeatureId f : s.unavailable) EXPECT_FALSE(gm->IsFeatureAvailable(f)) << f;
  }
}

// "ES" counts only where it follows "OpenGL", with a slash and spaces allowed between them. After
// the version number it is ignored, and the context is taken for desktop GL.
TEST(FeatureDetectionTest, SpacedFlavourSpellingIsEs) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL / ES 3.0");
  EXPECT_EQ(context.CreateManager()->GetGlFlavor(), GM::kEs);
  context.gl().SetString(GL_VERSION, "OpenGL 3.0 ES");
  // A second manager on the same context detects afresh, so it sees the replaced version string.
  EXPECT_EQ(context.CreateManager()->GetGlFlavor(), GM::kDesktop);
}

// Pins the whole call sequence of creating a manager, which is why the calls are not cleared
// first. A null extension text at ES 3.0 leads to the indexed names.
TEST(FeatureDetectionTest, GlCallsOfOneDetectionInOrder) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.0");
  context.gl().SetString(GL_EXTENSIONS, nullptr);
  context.gl().SetIntegers(GL_NUM_EXTENSIONS, {2});
  context.gl().SetStringi({"GL_OES_a", "GL_EXT_b"});
  GraphicsManagerPtr gm = context.CreateManager();

  std::vector<std::string> calls;
  for (const GlCall& call : context.gl().calls()) calls.push_back(call.ToString());
  // The strings asked for are GL_VERSION (7938), GL_RENDERER (7937) and GL_EXTENSIONS (7939);
  // 33309 is GL_NUM_EXTENSIONS. The version comes first because it decides whether GetStringi may
  // be used. The vertex array probe then creates one name and deletes it again, and GetError
  // brackets the whole run.
  EXPECT_THAT(calls, ElementsAre("GetError()", "GetString(7938)", "GetString(7937)",
                                 "GetString(7939)", "GetIntegerv(33309, ptr)",
                                 "GetStringi(7939, 0)", "GetStringi(7939, 1)",
                                 "GenVertexArrays(1, ptr)", "DeleteVertexArrays(1, ptr)",
                                 "GetError()"));
  // The indexed names are joined by single spaces, giving the same form as a plain GL_EXTENSIONS
  // text.
  EXPECT_EQ(gm->GetGlExtensions(), "GL_OES_a GL_EXT_b");
}

TEST(FeatureDetectionTest, IndexedExtensionsSkipNullNames) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.0");
  // An empty text triggers the indexed fallback just as a null one does.
  context.gl().SetString(GL_EXTENSIONS, "");
  context.gl().SetIntegers(GL_NUM_EXTENSIONS, {3});
  context.gl().SetStringi({"GL_OES_a", "GL_EXT_b"});  // The third gives null.
  // Three names are announced but only two exist. The null third one adds neither text nor a
  // trailing space.
  EXPECT_EQ(context.CreateManager()->GetGlExtensions(), "GL_OES_a GL_EXT_b");

  // With a count of 0 the two names still held by the fake are not read.
  context.gl().SetIntegers(GL_NUM_EXTENSIONS, {0});
  EXPECT_EQ(context.CreateManager()->GetGlExtensions(), "");
}

// ES 3.0 alone would enable vertex arrays, but detection also tries to create one. Getting name 0
// back counts as failure and clears the detected flag.
TEST(FeatureDetectionTest, VertexArrayProbeThatYieldsNoNameDisablesTheGroup) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.0");
  context.gl().SetNextVertexArrayName(0);
  GraphicsManagerPtr gm = context.CreateManager();
  EXPECT_FALSE(gm->GetFeatureRecord(GM::kVertexArrays).detected);
  EXPECT_FALSE(gm->IsFeatureAvailable(GM::kVertexArrays));
  EXPECT_THAT(context.gl().CallNames(), ::testing::Contains("GenVertexArrays"));
  // No array was created, so there is nothing to delete.
  EXPECT_THAT(context.gl().CallNames(), ::testing::Not(::testing::Contains("DeleteVertexArrays")));
}

// The probe needs the group's entries to be present, even IsVertexArray, which it does not call
// itself. Unlike the failed probe above, a missing entry leaves the group detected; it is
// unavailable because availability requires both detection and all entries.
TEST(FeatureDetectionTest, NoProbeWhenTheVertexArrayEntriesAreMissing) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.0");
  context.visual().RemoveFunction("glIsVertexArray");
  GraphicsManagerPtr gm = context.CreateManager();
  EXPECT_TRUE(gm->GetFeatureRecord(GM::kVertexArrays).detected);
  EXPECT_FALSE(gm->IsFeatureAvailable(GM::kVertexArrays));
  EXPECT_THAT(context.gl().CallNames(), ::testing::Not(::testing::Contains("GenVertexArrays")));
}

TEST(FeatureDetectionTest, EnableFeatureOverridesAvailability) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.0");
  GraphicsManagerPtr gm = context.CreateManager();
  // Establishes that the group starts out available, so the change below is due to EnableFeature.
  ASSERT_TRUE(gm->IsFeatureAvailable(GM::kTexture3d));
  gm->EnableFeature(GM::kTexture3d, false);
  EXPECT_FALSE(gm->IsFeatureAvailable(GM::kTexture3d));
  // Enabling cannot grant what was not detected. The fake resolves every entry of this group, so
  // the missing detection alone keeps it unavailable.
  gm->EnableFeature(GM::kNeverDetected, true);
  EXPECT_FALSE(gm->IsFeatureAvailable(GM::kNeverDetected));
}

}  // namespace
}  // namespace gfx
}  // namespace orel
