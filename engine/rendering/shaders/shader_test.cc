/*
 * Checks attribute layout, uniform lookup and the exact GL calls made by binding and drawing, all
 * against a fake GL context. The recording fixture scripts the context's answers first and builds
 * the resource manager on top of them, so each test only has to construct and load a TestShader.
 * Tests that compare call sequences clear the record after setup and then match what remains in
 * order. Broken preconditions are checked by the text of the failed expression, so rewording an
 * Expect means updating the string here.
 */
#include "engine/rendering/shaders/shader.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shaders/interleaved_attribute_set.h"
#include "engine/rendering/shaders/shader_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Components are four-byte units: 12 bytes give 3 and 16 give 4. Appending packs attributes at the
// running stride, so 4 and 8 bytes land at offsets 0 and 4 and leave a stride of 12. AddAttribute
// takes an explicit offset and leaves the constructor's stride of 88 alone. A location stays at
// kBadGLHandle until it is looked up.
TEST(ShaderAttributeTest, ComponentsAndAppendedOffsets) {
  EXPECT_EQ(ShaderAttribute("a", 12, 0).Components(), 3);
  EXPECT_EQ(ShaderAttribute("a", 16, 4).Components(), 4);
  InterleavedAttributeSet appended(nullptr, 0);
  appended.AppendAttribute("x", 4);
  appended.AppendAttribute("y", 8);
  EXPECT_EQ(appended.attributes()[0].offset_in_bytes, 0);
  EXPECT_EQ(appended.attributes()[1].offset_in_bytes, 4);
  EXPECT_EQ(appended.stride(), 12);
  InterleavedAttributeSet added(nullptr, 88);
  added.AddAttribute("z", 8, 24);
  EXPECT_EQ(added.stride(), 88);
  EXPECT_EQ(added.attributes()[0].location, static_cast<GLint>(kBadGLHandle));
}

// The first case breaks both the offset and the size rule, so its message proves which check runs
// first. Size 6 is positive but not a multiple of four, which gets it past the second check and
// into the third.
TEST(ShaderAttributeDeathTest, BrokenAttributesAreRefusedInOrder) {
  struct Case {
    int32_t offset;
    uint32_t size;
    const char* expression;
  } cases[] = {
      {-4, 0, "offset_in_bytes >= 0"},  // The offset is checked first.
      {0, 0, "size_in_bytes > 0"},
      {0, 6, "size_in_bytes % size_of_type == 0"},
  };
  for (const Case& c : cases) {
    EXPECT_FATAL(ShaderAttribute("a", c.size, c.offset),
                 testing::Literal(std::string("expected ") + c.expression + " in ShaderAttribute"));
  }
}

// Stands in for glGetUniformLocation, with the GL calling convention because it is called through
// a GL function pointer. It answers -1, as GL does for a name that is no active uniform, for
// "absent" and 7 for every other name.
GLint GL_APIENTRY MissingUniform(GLuint, const GLchar* name) {
  return std::string(name) == "absent" ? -1 : 7;
}

// A minimal shader with two attributes of an 88-byte vertex. It registers one uniform that the
// fake resolves and one that it does not.
class TestShader : public Shader {
 public:
  explicit TestShader(std::shared_ptr<GLResourceManager> gl)
      : Shader(gl, "MeshShaders/VertColored.vert", "MeshShaders/Passthrough.frag",
               MakeAttributes(gl)) {}
  void Load() override {
    Shader::Load();
    RegisterUniform("view");
    RegisterUniform("absent");
  }
  using Shader::RegisterUniform;

 private:
  // Static because it runs while the base class arguments are evaluated, before any TestShader
  // object exists.
  static InterleavedAttributeSet MakeAttributes(const std::shared_ptr<GLResourceManager>& gl) {
    InterleavedAttributeSet set(gl->graphics_manager, 88);
    set.AddAttribute("position", 8, 0);
    set.AddAttribute("sourcecolor", 16, 8);
    return set;
  }
};

class ShaderRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialect is state outside the fixture, so it is reset before the version string is
    // scripted and again in TearDown, which keeps one test's dialect from reaching the next.
    ResetShaderDialectForTesting();
    testing::ScriptShaderStatus(&context_.visual(), true);
    context_.visual().SetFunction("glGetUniformLocation",
                                  reinterpret_cast<void*>(&MissingUniform));
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    gl_ = std::make_shared<GLResourceManager>(std::make_shared<testing::FakePlatform>(), nullptr);
    // Drops the calls made while the manager was built.
    context_.gl().ClearCalls();
  }
  void TearDown() override { ResetShaderDialectForTesting(); }

  std::vector<std::string> Log() {
    std::vector<std::string> log;
    for (const testing::GlCall& call : context_.gl().calls()) log.push_back(call.ToString());
    return log;
  }

  // Declared before gl_, so it is destroyed after it and the fake context outlives the resources
  // that use it.
  testing::FakeGlContext context_;
  std::shared_ptr<GLResourceManager> gl_;
};

// Use before Load fails because there is no program yet. A uniform that GL does not know is still
// registered, so HasUniform is true for "absent", but reading its location is fatal. A name never
// registered fails on a different expression.
TEST_F(ShaderRecordingTest, UniformsKeepTheirLocationsAndMissingOnesAreFatalToRead) {
  TestShader shader(gl_);
  EXPECT_EXPECT_FAILS(shader.Use(), "program_ != kBadGLHandle");
  shader.Load();
  EXPECT_EQ(shader.GetUniform("view"), 7);
  EXPECT_TRUE(shader.HasUniform("absent"));
  EXPECT_FALSE(shader.HasUniform("nothing"));
  EXPECT_EXPECT_FAILS(shader.GetUniform("absent"), "res->second != kBadGLHandle");
  EXPECT_EXPECT_FAILS(shader.GetUniform("nothing"), "res != uniforms_.end()");
}

TEST_F(ShaderRecordingTest, UseAndUnuseBracketTheAttributeArrays) {
  TestShader shader(gl_);
  shader.Load();
  context_.gl().ClearCalls();
  shader.Use();
  shader.Unuse();
  const std::string program = std::to_string(shader.program());
  // Both attributes resolve to location 0 in the fake, which is why each enable and disable
  // appears twice. The arrays are disabled before the program is unbound.
  EXPECT_THAT(Log(), ElementsAre("UseProgram(" + program + ")", "EnableVertexAttribArray(0)",
                                 "EnableVertexAttribArray(0)", "DisableVertexAttribArray(0)",
                                 "DisableVertexAttribArray(0)", "UseProgram(0)"));
}

// Six 16-bit indices fill 12 bytes; three more make 18 in a buffer that has grown to 24. DrawMesh
// must derive its count from the used size, 18 / 2 = 9, since the capacity would give 12 and read
// three indices that were never uploaded.
TEST_F(ShaderRecordingTest, DrawMeshDrawsTheUploadedIndicesNotTheCapacity) {
  TestShader shader(gl_);
  shader.Load();
  Mesh mesh;
  mesh.verts = {vertex(0, 0), vertex(1, 0), vertex(0, 1), vertex(1, 1)};
  mesh.idx = {0, 1, 2, 1, 3, 2};
  gl_->mesh_vbo_provider->GenVBO(&mesh, GL_DYNAMIC_DRAW);
  mesh.idx.insert(mesh.idx.end(), {0, 2, 3});  // 18 bytes in a 24-byte buffer.
  gl_->mesh_vbo_provider->UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
  IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
  // Without spare capacity the two counts would agree and the test would prove nothing.
  ASSERT_EQ(vbo->IndexBuffer().capacity_in_bytes(), 24u);
  const std::string ib = std::to_string(vbo->IndexBuffer().handle());
  const std::string vb = std::to_string(vbo->VertexBuffer().handle());
  context_.gl().ClearCalls();
  DrawMesh(*gl_, mesh, shader.attributes());
  EXPECT_THAT(Log(), ElementsAre("BindBuffer(34963, " + ib + ")", "BindBuffer(34962, " + vb + ")",
                                 "VertexAttribPointer(0, 2, 5126, 0, 88, null)",
                                 "VertexAttribPointer(0, 4, 5126, 0, 88, ptr)",
                                 "DrawElements(4, 9, 5123, null)", "BindBuffer(34963, 0)",
                                 "BindBuffer(34962, 0)"));
  // The log prints an offset merely as null or ptr, so the value is read from the raw call. Entry
  // 3 is the second VertexAttribPointer, whose pointer carries sourcecolor's byte offset of 8.
  EXPECT_EQ(context_.gl().calls()[3].pointers[0], reinterpret_cast<const void*>(8));
}

// A mesh with neither vertices nor buffers is a legal no-op without a single GL call. One vertex
// without a buffer means an upload was forgotten, and that is fatal.
TEST_F(ShaderRecordingTest, MeshWithoutBuffersDrawsNothingOrIsABrokenInvariant) {
  TestShader shader(gl_);
  shader.Load();
  Mesh empty;
  context_.gl().ClearCalls();
  DrawMesh(*gl_, empty, shader.attributes());
  EXPECT_TRUE(context_.gl().calls().empty());
  Mesh unbuffered;
  unbuffered.verts = {vertex(0, 0)};
  EXPECT_EXPECT_FAILS(DrawMesh(*gl_, unbuffered, shader.attributes()),
                      "gl_resources.mesh_vbo_provider->HasVBO(mesh) || mesh.verts.empty()");
}

}  // namespace
}  // namespace corvane
