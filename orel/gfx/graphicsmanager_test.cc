/*
 * Tests the manager against a fake context that records lookups and GL calls, and lets a test
 * remove functions, replace strings and queue errors. Most tests prepare the fake first and build
 * the manager afterwards, because lookup and detection happen entirely in the constructor.
 * Recorded calls are cleared after construction where only later calls matter.
 */
#include "orel/gfx/graphicsmanager.h"

#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/gfx/capabilities.h"
#include "platform/gles2/kxapi.h"
#include "test_support/fake_gl.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace gfx {
namespace {

using corvane::testing::FakeGlContext;
using corvane::testing::OrelLogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Must equal, character for character, the heading that ReportMissingFunctions puts together from
// its pieces.
const char kReportHeader[] =
    "***OREL: Some required OpenGL functions could not be found. The following functions "
    "are missing from your OpenGL installation:";

TEST(GraphicsManagerTest, CallsGoStraightToTheResolvedFunctionsWithTheirArguments) {
  FakeGlContext context;
  GraphicsManagerPtr gm = context.CreateManager();
  ASSERT_TRUE(gm);
  // Drops the calls made by detection, so that exactly the six below remain.
  context.gl().ClearCalls();

  GLuint buffer = 0;
  gm->GenBuffers(1, &buffer);
  gm->BindBuffer(GL_ARRAY_BUFFER, buffer);
  const uint8_t bytes[] = {1, 2, 3, 4};
  gm->BufferData(GL_ARRAY_BUFFER, sizeof(bytes), bytes, GL_DYNAMIC_DRAW);
  // Offset 2, size 2 and a source that starts at the third byte: the fake must record {3, 4}.
  gm->BufferSubData(GL_ARRAY_BUFFER, 2, 2, bytes + 2);
  gm->Uniform2f(3, 0.5f, -2.f);
  gm->DeleteBuffers(1, &buffer);

  EXPECT_EQ(buffer, 1u);
  const auto& calls = context.gl().calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].ToString(), "GenBuffers(1, ptr)");
  // 34962 is the decimal value of GL_ARRAY_BUFFER (0x8892).
  EXPECT_EQ(calls[1].ToString(), "BindBuffer(34962, 1)");
  EXPECT_EQ(calls[2].ints, (std::vector<int64_t>{GL_ARRAY_BUFFER, 4, GL_DYNAMIC_DRAW}));
  EXPECT_EQ(calls[2].data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(calls[3].ints, (std::vector<int64_t>{GL_ARRAY_BUFFER, 2, 2}));
  EXPECT_EQ(calls[3].data, (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(calls[4].ToString(), "Uniform2f(3, 0.5, -2)");
  EXPECT_EQ(calls[5].ToString(), "DeleteBuffers(1, ptr)");
}

TEST(GraphicsManagerTest, ResolvesEveryEntryOnceInTableOrderWithItsFlagsWord) {
  FakeGlContext context;
  GraphicsManagerPtr gm(new GraphicsManager(true));
  // A second manager repeats every lookup, since resolved functions are not shared between
  // managers. Its lookups follow those of the first in the record.
  GraphicsManagerPtr without_hint(new GraphicsManager(false));

  const auto& lookups = context.visual().lookups();
  // The extra lookup is glGetError, which is made after the table.
  const size_t per_manager = static_cast<size_t>(GraphicsManager::kEntryCount) + 1;
  ASSERT_EQ(lookups.size(), 2 * per_manager);
  struct Case {
    size_t index;
    const char* name;
    uint32_t flags;
  };
  // Core lookups carry bit 1 and the hint bit 2. With the hint a core entry has 3 and an optional
  // one 2; without it they have 1 and 0. glGetError counts as core and closes each manager's run.
  const Case cases[] = {
      {0, "glActiveTexture", 3},
      {GraphicsManager::kEntryViewport, "glViewport", 3},
      {GraphicsManager::kEntryDispatchCompute, "glDispatchCompute", 2},
      {GraphicsManager::kEntryPatchParameterfv, "glPatchParameterfv", 2},
      {per_manager - 1, "glGetError", 3},
      {per_manager + 0, "glActiveTexture", 1},
      {per_manager + GraphicsManager::kEntryDispatchCompute, "glDispatchCompute", 0},
      {2 * per_manager - 1, "glGetError", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookups[c.index], std::make_pair(std::string(c.name), c.flags)) << c.index;
  }
  // Fixed numbers catch an entry that is added, removed or moved in the function list.
  EXPECT_EQ(GraphicsManager::kEntryViewport, 140);
  EXPECT_EQ(GraphicsManager::kEntryCount, 257);
}

TEST(GraphicsManagerTest, MissingCoreFunctionsAreReportedAfterConstruction) {
  struct Case {
    const char* label;
    const char* version;
    std::vector<std::string> removed;
    std::vector<std::string> expected_errors;
  };
  // The third case removes glViewport first but expects BlendColor first, because names are
  // reported in table order. Version 1.1 parses to 11, below the core threshold of 20, so the
  // heading appears with no names under it.
  const Case cases[] = {
      {"complete context", "OpenGL ES 2.0", {}, {}},
      {"one core function missing", "OpenGL ES 2.0", {"glClearDepthf"},
       {kReportHeader, "  ClearDepthf"}},
      {"two missing, table order", "OpenGL ES 2.0", {"glViewport", "glBlendColor"},
       {kReportHeader, "  BlendColor", "  Viewport"}},
      {"version below the core threshold", "OpenGL ES 1.1", {}, {kReportHeader}},
      {"optional functions are not reported", "OpenGL ES 2.0",
       {"glDispatchCompute", "glBindVertexArray"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeGlContext context;
    context.gl().SetString(GL_VERSION, c.version);
    for (const std::string& name : c.removed) context.visual().RemoveFunction(name);
    // Has to exist before the manager, which logs from its constructor.
    OrelLogCapture log;
    GraphicsManagerPtr gm(new GraphicsManager(true));
    EXPECT_EQ(log.Texts(base::kError), c.expected_errors);
    // Core is available exactly in the cases that log nothing.
    EXPECT_EQ(gm->IsFeatureAvailable(GraphicsManager::kCore), c.expected_errors.empty());
    if (!c.removed.empty()) {
      // Works because the one case that removes glViewport lists it first.
      EXPECT_EQ(gm->GetEntry(GraphicsManager::kEntryViewport).function == nullptr,
                c.removed.front() == "glViewport");
    }
  }
}

TEST(GraphicsManagerTest, MissingFunctionsLandInTheirFeatureGroups) {
  FakeGlContext context;
  // At 32 both kSync and kTexture3d pass their ES threshold of 30, so any difference between them
  // comes from the removed functions.
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.2");
  context.visual().RemoveFunction("glClearDepthf");
  context.visual().RemoveFunction("glFenceSync");
  context.visual().RemoveFunction("glClientWaitSync");
  GraphicsManagerPtr gm(new GraphicsManager(true));

  EXPECT_EQ(gm->GetEntry(GraphicsManager::kEntryClearDepthf).function, nullptr);
  EXPECT_THAT(gm->GetFeatureRecord(GraphicsManager::kCore).missing_functions,
              ElementsAre("ClearDepthf"));
  // Table order again: the functions were removed the other way round.
  EXPECT_THAT(gm->GetFeatureRecord(GraphicsManager::kSync).missing_functions,
              ElementsAre("ClientWaitSync", "FenceSync"));
  // Detection looks at the version and extensions alone, so a group can be detected and still be
  // unavailable.
  EXPECT_TRUE(gm->GetFeatureRecord(GraphicsManager::kSync).detected);
  EXPECT_FALSE(gm->IsFeatureAvailable(GraphicsManager::kSync));
  EXPECT_TRUE(gm->IsFeatureAvailable(GraphicsManager::kTexture3d));
}

TEST(GraphicsManagerTest, ErrorPendingBeforeDetectionIsReportedOnceThenGlIsAsked) {
  FakeGlContext context;
  // The first is pending from earlier GL work; the second is raised by detection.
  context.gl().PushError(GL_INVALID_VALUE);
  // Detection reads errors twice: its first read keeps GL_INVALID_VALUE for the caller, its last
  // one takes this error and drops it.
  context.gl().PushError(GL_INVALID_ENUM);
  GraphicsManagerPtr gm = context.CreateManager();
  context.gl().ClearCalls();

  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_INVALID_VALUE));
  // The kept error was returned without asking GL.
  EXPECT_THAT(context.gl().CallNames(), IsEmpty());
  context.gl().PushError(GL_OUT_OF_MEMORY);
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
  EXPECT_EQ(gm->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Three GetError calls on the manager, but only the last two reached GL.
  EXPECT_THAT(context.gl().CallNames(), ElementsAre("GetError", "GetError"));
}

TEST(GraphicsManagerTest, ErrorStrings) {
  // Includes the codes just outside the known range, the two unnamed ones inside it, and 0, which
  // has no text of its own.
  const std::pair<GLenum, const char*> cases[] = {
      {0x500, "invalid enumerant"}, {0x501, "invalid value"},
      {0x502, "invalid operation"}, {0x503, "unknown error"},
      {0x504, "unknown error"},     {0x505, "out of memory"},
      {0x506, "invalid framebuffer operation"}, {0, "unknown error"},
      {0x4ff, "unknown error"},     {0x507, "unknown error"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(GraphicsManager::ErrorString(c.first), c.second) << std::hex << c.first;
  }
}

TEST(GraphicsManagerTest, ParseGlVersion) {
  // Only the first full stop counts, so the later "1.2" in the first text is ignored. The last
  // five give 0: no full stop, one at either end, neighbours that are not digits, or no text.
  const std::pair<const char*, int32_t> cases[] = {
      {"OpenGL ES 3.0 Vendor 1.2", 30}, {"4.5.0 NVIDIA 450.1", 45}, {"2.0", 20},
      {"10.2", 2},  {"no version", 0}, {".5", 0}, {"3.", 0}, {"x.y", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GraphicsManager::ParseGlVersion(c.first), c.second) << c.first;
}

TEST(GraphicsManagerTest, RefusesAContextWithoutTheFunctionsDetectionReliesOn) {
  for (const char* name : {"glGetError", "glGetString", "glGetIntegerv"}) {
    SCOPED_TRACE(name);
    FakeGlContext context;
    context.visual().RemoveFunction(name);
    OrelLogCapture log;
    GraphicsManagerPtr gm = GraphicsManager::Create(true);
    EXPECT_FALSE(gm);
    // Init stops before detection, so even the functions that did resolve are not called.
    EXPECT_THAT(context.gl().CallNames(), IsEmpty()) << "no GL call without them";
    ASSERT_FALSE(log.Texts(base::kError).empty());
    // Only the first message is compared, because the constructor goes on to report core as
    // unavailable as well.
    EXPECT_EQ(log.Texts(base::kError).front(),
              "***OREL: glGetError, glGetString or glGetIntegerv could not be found; the "
              "graphics manager cannot be used.");
  }
  FakeGlContext context;
  // The counterpart: with nothing removed, the same call yields a manager.
  EXPECT_TRUE(GraphicsManager::Create(true));
}

TEST(GraphicsManagerTest, StateBeforeDetectionAndDestructionWithoutGlCalls) {
  FakeGlContext context;
  // Detection does run here, but null strings give it nothing to store, so the initial field
  // values show through.
  context.gl().SetString(GL_VERSION, nullptr);
  context.gl().SetString(GL_RENDERER, nullptr);
  context.gl().SetString(GL_EXTENSIONS, nullptr);
  GraphicsManagerPtr gm = context.CreateManager();
  EXPECT_EQ(gm->GetGlVersion(), 20);
  EXPECT_EQ(gm->GetGlFlavor(), GraphicsManager::kEs);
  EXPECT_EQ(gm->GetGlRenderer(), "");
  EXPECT_EQ(gm->GetGlExtensions(), "");
  // The default version 20 on the default ES flavor just reaches the core threshold.
  EXPECT_TRUE(gm->IsFeatureAvailable(GraphicsManager::kCore));

  context.gl().ClearCalls();
  // Releases the manager, so its destructor runs between the two checks.
  gm.Reset();
  EXPECT_THAT(context.gl().CallNames(), IsEmpty());
}

TEST(GraphicsManagerDeathTest, ConstructionWithoutACurrentContextIsFatal) {
  // The block runs in a child process, so clearing the current context there does not affect the
  // other tests.
  EXPECT_DEATH(
      {
        glSetCurrentContextKXAPI(0);
        GraphicsManagerPtr manager(new GraphicsManager(true));
      },
      "CHECK failed: expression='\"visual\"' GraphicsManager created without a valid GL "
      "context or MockVisual");
}

}  // namespace
}  // namespace gfx
}  // namespace orel
