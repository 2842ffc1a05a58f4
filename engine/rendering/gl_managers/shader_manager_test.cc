/*
 * Checks the embedded shader table, the GLSL dialect decision and the program cache, first against
 * a scripted fake GL and finally against the machine's own driver. The fake records its calls and
 * the source texts it receives, so the tests can tell a build from a cache hit and see what text
 * reached the compiler. The dialect decision outlives a single ShaderManager, which is why the
 * fixture resets it around each test. Expected texts are taken from LoadResource and not copied
 * here, so editing a shader does not break these tests.
 */
#include "engine/rendering/gl_managers/shader_manager.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/embedded_shader_source.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::LogCapture;

// Collects pointers into the table itself, in table order, and stops before the closing record.
std::vector<const EmbeddedShaderSource*> TableRecords() {
  std::vector<const EmbeddedShaderSource*> records;
  for (const EmbeddedShaderSource* r = GetEmbeddedShaderTable(); r->name != nullptr; ++r) {
    records.push_back(r);
  }
  return records;
}

TEST(EmbeddedShaderTableTest, HoldsEverySourceSortedAndEndsWithAZeroRecord) {
  std::vector<const EmbeddedShaderSource*> records = TableRecords();
  ASSERT_EQ(records.size(), 32u);
  for (size_t i = 1; i < records.size(); ++i) {
    // A strictly negative comparison proves two things at once: the names are in byte order and no
    // name occurs twice.
    EXPECT_LT(std::strcmp(records[i - 1]->name, records[i]->name), 0) << records[i]->name;
  }
  for (const EmbeddedShaderSource* r : records) {
    // The size leaves out the terminating zero. Equality also shows that no text holds an embedded
    // zero, which would cut it short where LoadResource builds a string from the bare pointer.
    EXPECT_EQ(r->size, std::strlen(r->data)) << r->name;
  }
  // TableRecords stopped at the null name, so index 32 is that closing record.
  const EmbeddedShaderSource& end = GetEmbeddedShaderTable()[records.size()];
  EXPECT_EQ(end.data, nullptr);
  EXPECT_EQ(end.size, 0u);
  EXPECT_STREQ(records.front()->name, "MeshShaders/Animated.vert");
  EXPECT_STREQ(records.back()->name, "TextureShaders/TexturedSepia.frag");
}

// The cache key has no separator, so two different pairs could in principle join to the same
// string. All 32 * 32 = 1024 pairs are tried, including those that make no sense as programs; a
// newly added name that causes a clash makes the set smaller than the count.
TEST(EmbeddedShaderTableTest, NoTwoNamePairsShareACacheKey) {
  std::vector<const EmbeddedShaderSource*> records = TableRecords();
  std::set<std::string> keys;
  size_t pairs = 0;
  for (const EmbeddedShaderSource* v : records) {
    for (const EmbeddedShaderSource* f : records) {
      keys.insert(std::string(v->name) + f->name);
      ++pairs;
    }
  }
  EXPECT_EQ(keys.size(), pairs);
}

TEST(ShaderDialectTest, VersionStringTable) {
  // The position of the ES mark varies between drivers, so the accepted strings have it at the
  // start, after a prefix and in swapped order. A null string counts as ES, which the unreadable
  // version test below relies on.
  struct Case {
    const char* version;
    bool es;
  } cases[] = {
      {"OpenGL ES GLSL ES 3.20", true},
      {"WebGL GLSL ES 1.0 (chromium)", true},
      {"Mesa ES GLSL 1.00", true},
      {"GLSL ES", true},        // Exactly seven characters.
      {"GLSL E", false},        // Shorter than seven.
      {"4.60", false},          // A bare desktop version number.
      {"4.60 NVIDIA via Cg compiler", false},
      {nullptr, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGlslEsVersionString(c.version), c.es) << (c.version ? c.version : "null");
  }
}

// Gives each test a fake GL whose shaders compile and whose version string is an ES one. Tests
// that need another answer change it before their first GetProgram, because the version is read
// during a build and not when the manager is constructed.
class ShaderManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A decision left by an earlier test would otherwise be reused, and the version string set
    // below would never be read.
    ResetShaderDialectForTesting();
    testing::ScriptShaderStatus(&context_.visual(), true);
    gm_ = context_.CreateManager();
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    // Drops the calls made while the graphics manager was created, so that counts start at zero.
    context_.gl().ClearCalls();
  }
  void TearDown() override { ResetShaderDialectForTesting(); }

  // Exact name matches among the calls recorded since the last ClearCalls; each comparison adds 0
  // or 1.
  int Count(const std::string& name) {
    int n = 0;
    for (const testing::GlCall& call : context_.gl().calls()) n += call.name == name;
    return n;
  }

  testing::FakeGlContext context_;
  orel::gfx::GraphicsManagerPtr gm_;
};

TEST_F(ShaderManagerTest, CompilesEachPairOnceAndDeletesItsProgramsAtTheEnd) {
  {
    // The inner scope ends the manager before the last check, since its destructor is what deletes
    // the programs.
    ShaderManager manager(gm_);
    GLuint a = manager.GetProgram("MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag");
    EXPECT_EQ(Count("CreateShader"), 2);
    EXPECT_EQ(Count("CreateProgram"), 1);
    GLuint b = manager.GetProgram("MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Count("CreateShader"), 2);
    // Shares its fragment name with the first pair, yet that text is compiled again: the cache
    // holds whole programs, not single shaders. Two pairs therefore send four texts.
    manager.GetProgram("MeshShaders/Animated.vert", "MeshShaders/Passthrough.frag");
    EXPECT_EQ(Count("CreateProgram"), 2);
    // The sources reach GL unchanged on a GLSL ES driver.
    ASSERT_EQ(testing::ShaderSourceTexts().size(), 4u);
    EXPECT_EQ(testing::ShaderSourceTexts()[0],
              manager.LoadResource("MeshShaders/VertColored.vert"));
    EXPECT_EQ(Count("DeleteProgram"), 0);
  }
  EXPECT_EQ(Count("DeleteProgram"), 2);
}

// Both pairs join to "abc", so the second call returns the program of the first and never looks up
// "a" or "bc". None of these names is in the table, which the logged miss of "ab" confirms; the
// fake still builds a program from the empty texts.
TEST_F(ShaderManagerTest, KeysJoinTheNamesWithoutSeparator) {
  LogCapture log;
  ShaderManager manager(gm_);
  GLuint first = manager.GetProgram("ab", "c");
  GLuint second = manager.GetProgram("a", "bc");
  EXPECT_EQ(first, second);
  EXPECT_EQ(Count("CreateProgram"), 1);
  EXPECT_TRUE(log.Contains("Lookup of ab failed."));
}

// The lower-case spelling differs from a real name in case alone. It yields an empty string and
// exactly one error, so a miss is not reported twice.
TEST_F(ShaderManagerTest, LookupIsExactAndCaseSensitive) {
  LogCapture log;
  ShaderManager manager(gm_);
  EXPECT_NE(manager.LoadResource("MeshShaders/Passthrough.frag").find("gl_FragColor"),
            std::string::npos);
  EXPECT_EQ(manager.LoadResource("meshshaders/passthrough.frag"), "");
  EXPECT_EQ(log.Messages(orel::base::kError),
            std::vector<std::string>{"Lookup of meshshaders/passthrough.frag failed."});
}

TEST_F(ShaderManagerTest, DesktopDriverGetsThePreludeAndTheDecisionIsKept) {
  // Replaces the ES string from SetUp; still in time, as nothing has been built yet.
  context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "4.60 NVIDIA");
  ShaderManager manager(gm_);
  manager.GetProgram("MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag");
  ASSERT_EQ(testing::ShaderSourceTexts().size(), 2u);
  // Index 1 is the fragment text, since the vertex shader of a pair is compiled first. The version
  // line has to lead the text, and the empty defines remove the ES precision words: "precision
  // mediump float;" is reduced to "float;".
  EXPECT_EQ(testing::ShaderSourceTexts()[1],
            std::string("#version 120\n#define mediump\n#define lowp\n#define highp\n"
                        "#define precision\n") +
                manager.LoadResource("MeshShaders/Passthrough.frag"));
  // Decided once: a later answer of the driver changes nothing.
  context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
  manager.GetProgram("MeshShaders/Animated.vert", "MeshShaders/Passthrough.frag");
  // Index 2 is the vertex text of the second pair. It still gets the prelude although the driver
  // now claims ES, and the single GetString covers all four shaders.
  EXPECT_EQ(testing::ShaderSourceTexts()[2].rfind("#version 120\n", 0), 0u);
  EXPECT_EQ(Count("GetString"), 1);
}

// With a null version string the texts must arrive without a prelude, just as on an ES driver, and
// the log must say that the version could not be read.
TEST_F(ShaderManagerTest, UnreadableVersionIsLoggedAndTakenAsGlslEs) {
  LogCapture log;
  context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, nullptr);
  ShaderManager manager(gm_);
  manager.GetProgram("MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag");
  EXPECT_TRUE(log.Contains("Could not read GL_SHADING_LANGUAGE_VERSION"));
  EXPECT_EQ(testing::ShaderSourceTexts()[0],
            manager.LoadResource("MeshShaders/VertColored.vert"));
}

TEST_F(ShaderManagerTest, CompileFailureIsFatalWithTheResourceName) {
  testing::ScriptShaderStatus(&context_.visual(), false);
  // The fixture's manager was created while compiling was scripted to succeed, so a new one is
  // made after the script changes.
  gm_ = context_.CreateManager();
  ShaderManager manager(gm_);
  // Both shaders would fail; the vertex name appears in the message because that shader is
  // compiled first.
  EXPECT_FATAL(manager.GetProgram("MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag"),
               "compilation of MeshShaders/VertColored.vert failed: .* in BuildShader");
}

// Every pair the engine's shader classes name, and the table's spare pairs, compile and
// link on the machine's driver.
class ShaderManagerOnGlTest : public testing::GlContextTest {};

TEST_F(ShaderManagerOnGlTest, EveryPairCompilesAndLinks) {
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  const char* pairs[][2] = {
      {"MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/Packed64X32.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/Packed64X32.vert", "MeshShaders/Packed.frag"},
      {"MeshShaders/VertTextureFromPosition.vert", "MeshShaders/SolidTexture.frag"},
      {"MeshShaders/VertTextured.vert", "MeshShaders/SolidTexture.frag"},
      {"MeshShaders/Animated.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/ParticleShader.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/Packed32X12.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/Packed32X12Textured.vert", "MeshShaders/SolidTexture.frag"},
      {"MeshShaders/Packed64X11.vert", "MeshShaders/Passthrough.frag"},
      {"MeshShaders/Packedxyrgbauv32.vert", "MeshShaders/Packedxyrgbauv32.frag"},
      {"MeshShaders/VertTexturedColored.vert", "MeshShaders/VertA8TexturedColored.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/Textured.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedBlackWhite.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedSepia.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedNightvision.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedBurn.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedMimas.frag"},
      {"TextureShaders/Textured.vert", "TextureShaders/TexturedSaturate.frag"},
      {"TextureShaders/FXAA.vert", "TextureShaders/Textured.frag"},
      {"TextureShaders/TexturedColorTint.vert", "TextureShaders/TexturedColorTint.frag"},
      {"TextureShaders/TexturedMask.vert", "TextureShaders/TexturedMask.frag"},
      {"TextureShaders/TexturedBlur.vert", "TextureShaders/TexturedBlur.frag"},
  };
  // The programs stay alive in the cache during the loop, so GL cannot hand out the same number
  // again and distinct pairs must give distinct values.
  std::set<GLuint> programs;
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair[0]) + " / " + pair[1]);
    GLuint program = gl->shader_manager->GetProgram(pair[0], pair[1]);
    EXPECT_NE(program, 0u);
    // Starts as false so that a query which writes nothing fails the check.
    GLint linked = GL_FALSE;
    gl->graphics_manager->GetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    programs.insert(program);
  }
  // Holds for the 23 pairs above. Listing a pair twice would also fail here, because the second
  // call returns the cached program.
  EXPECT_EQ(programs.size(), sizeof(pairs) / sizeof(pairs[0]));
}

}  // namespace
}  // namespace corvane
