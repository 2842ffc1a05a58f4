/*
 * Tests how many GL programs a mesh renderer links and how shader code dies on broken invariants,
 * all over a recording fake GL. The fixture builds one resource manager over a scripted context,
 * then counts recorded calls by name. The link-failure test stands outside the fixture and
 * replaces the program query function in a context of its own.
 */
#include "engine/rendering/baseGL/mesh_renderer.h"

#include <memory>
#include <set>
#include <string>

#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

class MeshRendererRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShaderDialectForTesting();
    testing::ScriptShaderStatus(&context_.visual(), true);
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    gl_ = std::make_shared<GLResourceManager>(std::make_shared<testing::FakePlatform>(), nullptr);
    // Done last, so that the counts leave out whatever building the manager recorded.
    context_.gl().ClearCalls();
  }
  void TearDown() override { ResetShaderDialectForTesting(); }

  int Count(const std::string& name) {
    int n = 0;
    for (const testing::GlCall& call : context_.gl().calls()) n += call.name == name;
    return n;
  }

  testing::FakeGlContext context_;
  std::shared_ptr<GLResourceManager> gl_;
};

TEST_F(MeshRendererRecordingTest, FirstRendererLinksTenProgramsAndLaterOnesNone) {
  MeshRenderer first(gl_);
  EXPECT_EQ(Count("CreateProgram"), 10);  // Eleven shaders; two share a pair.
  EXPECT_EQ(Count("CreateShader"), 20);
  // The calls are not cleared in between, so an unchanged total of 10 means this renderer created
  // no program.
  MeshRenderer second(gl_);
  EXPECT_EQ(Count("CreateProgram"), 10);
}

TEST_F(MeshRendererRecordingTest, ArgumentlessUseOfAMeshShaderIsABrokenInvariant) {
  VertColoredShader colored(gl_);
  colored.Load();
  EXPECT_FATAL(colored.Use(), testing::Literal("expected false in Use"));
  ParticleShader particle(gl_);
  particle.Load();
  EXPECT_FATAL(particle.Use(), testing::Literal("expected false in Use"));
}

// Fails the link status alone; other program queries still read as GL_TRUE.
void GL_APIENTRY LinkFails(GLuint, GLenum pname, GLint* params) {
  *params = pname == GL_LINK_STATUS ? GL_FALSE : GL_TRUE;
}

TEST(BuildProgramDeathTest, LinkFailureNamesBothSourcesAndTheError) {
  ResetShaderDialectForTesting();
  testing::FakeGlContext context;
  testing::ScriptShaderStatus(&context.visual(), true);
  context.visual().SetFunction("glGetProgramiv", reinterpret_cast<void*>(&LinkFails));
  orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
  // GL_INVALID_OPERATION is 0x502, the number expected in the message below.
  context.gl().PushError(GL_INVALID_OPERATION);
  EXPECT_FATAL(BuildProgram(gm.Get(), "v.vert", "", "f.frag", ""),
               "while linking v.vert/f.frag, error 0x502: ");
}

}  // namespace
}  // namespace corvane
