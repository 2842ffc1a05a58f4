/*
 * Checks render targets and textured quads by the GL calls they issue, on a recording GL whose
 * answers the tests script: shader and framebuffer status, extensions and limits. A test typically
 * sets up, clears the record, acts, and then looks calls up by name and compares their integer
 * arguments; whatever runs after the last clear enters the counts. Failure paths are reached by
 * changing the framebuffer status or the size limit, and their log messages are compared word for
 * word.
 */
#include "engine/rendering/baseGL/render_target.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/msaa_shim.h"
#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

// Lives outside the fixture because a GL entry point is a plain function and can carry no object.
// SetUp puts it back to complete, so a failure scripted by one test does not reach the next.
GLenum g_status = GL_FRAMEBUFFER_COMPLETE;
GLenum GL_APIENTRY ScriptedStatus(GLenum) { return g_status; }

// Render targets and textured quads over the recording GL.
class RenderTargetRecordingTest : public ::testing::Test {
 protected:
  // The shader dialect and the multisampling decision outlive a fixture, so both are reset here
  // and again in TearDown.
  void SetUp() override {
    ResetShaderDialectForTesting();
    ResetMsaaStateForTesting();
    g_status = GL_FRAMEBUFFER_COMPLETE;
    testing::ScriptShaderStatus(&context_.visual(), true);
    context_.visual().SetFunction("glCheckFramebufferStatus",
                                  reinterpret_cast<void*>(&ScriptedStatus));
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    context_.gl().SetString(GL_EXTENSIONS, "GL_OES_rgb8_rgba8");
    context_.gl().SetIntegers(GL_MAX_SAMPLES, {4});
    context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {4096});
    // Made after the scripted strings and limits, so anything it asks of GL gets those answers.
    // The calls it makes while being built are then dropped from the record.
    gl_ = std::make_shared<GLResourceManager>(std::make_shared<testing::FakePlatform>(), nullptr);
    context_.gl().ClearCalls();
  }
  void TearDown() override {
    ResetShaderDialectForTesting();
    ResetMsaaStateForTesting();
  }

  // Returns the calls of one name in the order they were made. The pointers lead into the
  // recording itself, so use them before the record is cleared or grows.
  std::vector<const testing::GlCall*> All(const std::string& name) {
    std::vector<const testing::GlCall*> found;
    for (const testing::GlCall& call : context_.gl().calls()) {
      if (call.name == name) found.push_back(&call);
    }
    return found;
  }

  // Declared before gl_ and so destroyed after it: the fake GL is still there when the resource
  // manager goes.
  testing::FakeGlContext context_;
  std::shared_ptr<GLResourceManager> gl_;
};

TEST_F(RenderTargetRecordingTest, ResizeToTheSameSizeMakesNoGlCall) {
  RenderTarget target(gl_);
  target.Resize(glm::ivec2(16, 8));
  EXPECT_EQ(target.GetSize(), glm::ivec2(16, 8));
  const std::vector<const testing::GlCall*> images = All("TexImage2D");
  ASSERT_EQ(images.size(), 1u);
  // The arguments are numbered from 0 as in glTexImage2D: target, level, internal format, width,
  // height.
  EXPECT_EQ(images[0]->ints[3], 16);
  EXPECT_EQ(images[0]->ints[4], 8);
  context_.gl().ClearCalls();
  target.Resize(glm::ivec2(16, 8));
  EXPECT_TRUE(context_.gl().calls().empty());
  // A new size throws the old storage away.
  target.Resize(glm::ivec2(8, 8));
  // The record was cleared after the first size, so these single calls belong to the change from
  // 16x8 to 8x8.
  EXPECT_EQ(All("DeleteFramebuffers").size(), 1u);
  EXPECT_EQ(All("DeleteTextures").size(), 1u);
  EXPECT_EQ(All("TexImage2D").size(), 1u);
}

TEST_F(RenderTargetRecordingTest, SupersamplingDoublesTheStorageButNotTheReportedSize) {
  RenderTarget target(gl_, kAntialiasingSupersample, LINEAR);
  target.Resize(glm::ivec2(16, 8));
  // GetSize gives the storage, 2 * 16 by 2 * 8, while ToString gives the size that was asked for.
  EXPECT_EQ(target.GetSize(), glm::ivec2(32, 16));
  EXPECT_NE(target.ToString().find("size:(16, 8), msaa:false"), std::string::npos)
      << target.ToString();
  EXPECT_EQ(target.ToString().rfind("rendertarget ", 0), 0u);
  // Argument 1 is the parameter and argument 2 its value; whatever is not a filter here has to be
  // a wrap mode.
  for (const testing::GlCall* call : All("TexParameteri")) {
    if (call->ints[1] == GL_TEXTURE_MIN_FILTER || call->ints[1] == GL_TEXTURE_MAG_FILTER) {
      EXPECT_EQ(call->ints[2], GL_LINEAR);
    } else {
      EXPECT_EQ(call->ints[2], GL_CLAMP_TO_EDGE);
    }
  }
  context_.gl().ClearCalls();
  // The request is 16x8 and the storage 32x16. Comparing the request with the undoubled storage
  // size would rebuild the target on each call.
  target.Resize(glm::ivec2(16, 8));
  EXPECT_TRUE(context_.gl().calls().empty());
}

TEST_F(RenderTargetRecordingTest, FailedMultisampledStorageFallsBackToATextureForGood) {
  testing::LogCapture log;
  g_status = GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE;
  RenderTarget target(gl_, kAntialiasingMsaa, NEAREST);
  ASSERT_TRUE(target.msaa());
  target.Resize(glm::ivec2(8, 8));
  EXPECT_FALSE(target.msaa());
  const std::vector<std::string> errors = log.Messages(orel::base::kError);
  // A lower bound, since the scripted status answers for every framebuffer alike and the texture
  // storage made next is reported incomplete too.
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Incomplete multisample buffer. (GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE)");
  EXPECT_EQ(errors[1], "Failed to generate MSAA buffers");
  // The failed attempt's names are deleted; the texture path made the storage.
  EXPECT_EQ(All("DeleteRenderbuffers").size(), 2u);  // The old (0) one and the failed one.
  EXPECT_EQ(All("TexImage2D").size(), 1u);
  // Bound and read back as a texture target; later sizes stay texture-backed.
  g_status = GL_FRAMEBUFFER_COMPLETE;
  std::vector<uint8_t> pixels;
  target.GetPixels(&pixels);
  EXPECT_EQ(pixels.size(), 8u * 8u * 4u);
  target.Resize(glm::ivec2(4, 4));
  EXPECT_FALSE(target.msaa());
  // The record still holds the whole test, so one call means that the later Resize did not try
  // multisampling again.
  EXPECT_TRUE(All("RenderbufferStorageMultisample").size() == 1u);
}

TEST_F(RenderTargetRecordingTest, TooLargeATextureIsLimitedAndLogged) {
  // Lowered after the resource manager exists, so the test also needs the limit to be read no
  // earlier than Resize.
  context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {64});
  testing::LogCapture log;
  RenderTarget target(gl_);
  target.Resize(glm::ivec2(100, 50));
  // Each side is limited by itself: 100 becomes 64 and 50 stays, so the aspect ratio changes.
  EXPECT_EQ(target.GetSize(), glm::ivec2(64, 50));
  EXPECT_TRUE(log.Contains(
      "Render target size (100, 50) exceeds GL_MAX_TEXTURE_SIZE 64; using (64, 50)"));
  // Asking again for the same size keeps the storage.
  context_.gl().ClearCalls();
  // The comparison is with the requested (100, 50), not with the limited (64, 50), which would
  // never match.
  target.Resize(glm::ivec2(100, 50));
  EXPECT_TRUE(context_.gl().calls().empty());
}

TEST_F(RenderTargetRecordingTest, IncompleteTextureStorageIsLogged) {
  testing::LogCapture log;
  g_status = GL_FRAMEBUFFER_UNSUPPORTED;
  RenderTarget target(gl_);
  target.Resize(glm::ivec2(8, 8));
  const std::vector<std::string> errors = log.Messages(orel::base::kError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0],
            "Framebuffer object format is unsupported by the video hardware. "
            "(GL_FRAMEBUFFER_UNSUPPORTED)");
  // The first message names the GL status, the second the target that is affected.
  EXPECT_EQ(errors[1], target.ToString() + " is incomplete; drawing into it is lost");
}

TEST_F(RenderTargetRecordingTest, BlitOfAnMsaaOrEmptyTargetDrawsNothing) {
  RenderTarget empty(gl_);
  RenderTarget msaa(gl_, kAntialiasingMsaa, NEAREST);
  msaa.Resize(glm::ivec2(8, 8));
  ASSERT_TRUE(msaa.msaa());
  // One has no storage at all, the other has storage but no texture to sample; both take the same
  // refusal.
  for (RenderTarget* target : {&empty, &msaa}) {
    // A new capture for each pass, so each target has to log exactly one error.
    testing::LogCapture log;
    context_.gl().ClearCalls();
    target->Blit(testing::PixelCamera(8, 8), TexturedQuadEffect());
    EXPECT_EQ(log.Messages(orel::base::kError),
              (std::vector<std::string>{"Tried to Blit invalid rendertarget"}));
    EXPECT_TRUE(All("DrawElements").empty());
  }
}

TEST_F(RenderTargetRecordingTest, BindClearAndDestruction) {
  {
    RenderTarget target(gl_);
    target.Resize(glm::ivec2(8, 4));
    context_.gl().ClearCalls();
    const Camera camera = testing::PixelCamera(8, 4);
    target.Clear(camera, glm::vec4(1, 0, 0, 1));
    // Binding and its state come before the clear because glClear writes to the bound framebuffer,
    // and the colour has to be set before it is used.
    EXPECT_EQ(context_.gl().CallNames(),
              (std::vector<std::string>{"BindFramebuffer", "Viewport", "Enable", "BlendFunc",
                                        "ClearColor", "Clear"}));
    EXPECT_EQ(All("Viewport")[0]->ints, (std::vector<int64_t>{0, 0, 8, 4}));
    // Source * 1 + destination * (1 - source alpha): the factors for colours already multiplied by
    // their alpha.
    EXPECT_EQ(All("BlendFunc")[0]->ints, (std::vector<int64_t>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(target.WorldBounds(), camera.WorldWindow());
    context_.gl().ClearCalls();
  }
  // The record was cleared just before the scope closed, so these calls are the destructor's. A
  // renderbuffer delete is issued for a texture-backed target too; GL ignores the name 0.
  EXPECT_EQ(All("DeleteRenderbuffers").size(), 1u);
  EXPECT_EQ(All("DeleteFramebuffers").size(), 1u);
  EXPECT_EQ(All("DeleteTextures").size(), 1u);
}

TEST_F(RenderTargetRecordingTest, BrokenInvariantsEndTheProcess) {
  RenderTarget empty(gl_);
  // The expected text is the condition as written at the check, so rewording the check changes
  // what this test must expect.
  EXPECT_EXPECT_FAILS(empty.Bind(), "fbo_ != 0 && tex_.IsValid()");
  std::vector<uint8_t> pixels;
  EXPECT_EXPECT_FAILS(empty.GetPixels(&pixels), "num_pixels > 0");
  RenderTarget msaa_empty(gl_, kAntialiasingMsaa, NEAREST);
  EXPECT_EXPECT_FAILS(msaa_empty.Bind(), "fbo_ != 0 && rbo_ != 0");
  RenderTarget msaa(gl_, kAntialiasingMsaa, NEAREST);
  msaa.Resize(glm::ivec2(4, 4));
  ASSERT_TRUE(msaa.msaa());
  // 4 * 4 pixels * 4 bytes = 64: large enough, so the failure comes from the mode and not from the
  // buffer.
  uint8_t buffer[64];
  EXPECT_EXPECT_FAILS(msaa.CaptureRawData(buffer), "!msaa()");
}

TEST_F(RenderTargetRecordingTest, QuadDrawUploadsDynamicallyBlendsPremultipliedOnUnitZero) {
  TexturedQuadRenderer renderer(gl_);
  // Adopts a made-up name; the recording GL needs no real texture behind it.
  Texture texture(gl_->graphics_manager, glm::ivec2(2, 2), 77, TextureParams());
  TexturedQuad quad;
  quad.dest = rect(0, 0, 2, 2);
  quad.texture_rect = quad.dest;
  // The second pass shows that a repeated draw sets its state again instead of counting on what
  // the first left behind.
  for (int draw = 0; draw < 2; ++draw) {
    context_.gl().ClearCalls();
    renderer.Draw(testing::PixelCamera(2, 2), texture, kFilterBurn, quad, false);
    for (const testing::GlCall* call : All("BufferData")) {
      EXPECT_EQ(call->ints.back(), GL_DYNAMIC_DRAW);
    }
    ASSERT_EQ(All("BlendFunc").size(), 1u);
    EXPECT_EQ(All("BlendFunc")[0]->ints, (std::vector<int64_t>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    ASSERT_EQ(All("ActiveTexture").size(), 1u);
    EXPECT_EQ(All("ActiveTexture")[0]->ints[0], GL_TEXTURE0);
    ASSERT_EQ(All("DrawElements").size(), 1u);
    // Argument 1 is the index count: two triangles of three indices.
    EXPECT_EQ(All("DrawElements")[0]->ints[1], 6);
    // The sampler reads unit 0 and the view is the camera's; no object matrix is set.
    ASSERT_EQ(All("Uniform1i").size(), 1u);
    EXPECT_EQ(All("Uniform1i")[0]->ints.back(), 0);
    EXPECT_EQ(All("UniformMatrix4fv").size(), 1u);
    ASSERT_FALSE(All("UseProgram").empty());
    EXPECT_EQ(All("UseProgram").back()->ints[0], 0);  // Unused after drawing.
  }
  texture.Reset();
}

TEST_F(RenderTargetRecordingTest, RendererBuildsTenProgramsOnceAndShadersNeedBuffers) {
  TexturedQuadRenderer first(gl_);
  // The programs are shared through gl_, so the second renderer leaves the running count at 10.
  EXPECT_EQ(All("CreateProgram").size(), 10u);
  TexturedQuadRenderer second(gl_);
  EXPECT_EQ(All("CreateProgram").size(), 10u);

  Mesh mesh;
  // The mesh has vertices but was never given GL buffers, which is what the draws below stop at.
  MakeQuadMesh(TexturedQuad(), mesh, glm::vec4(1), false);
  TexturedShader plain(gl_, "TextureShaders/Textured.frag");
  plain.Load();
  EXPECT_EXPECT_FAILS(plain.Draw(mesh), "gl_resources_->mesh_vbo_provider->HasVBO(mesh)");
  TexturedColorTintShader tint(gl_);
  tint.Load();
  EXPECT_EXPECT_FAILS(tint.Draw(mesh), "gl_resources_->mesh_vbo_provider->HasVBO(mesh)");
  TexturedMaskToBgShader mask(gl_);
  mask.Load();
  EXPECT_EXPECT_FAILS(mask.Draw(mesh), "gl_resources_->mesh_vbo_provider->HasVBO(mesh)");
  EXPECT_FATAL(mask.Use(), testing::Literal("expected false in Use"));
  // The blur has no test of its own: a mesh without vertices draws nothing.
  TexturedMotionBlurShader blur(gl_);
  blur.Load();
  context_.gl().ClearCalls();
  // This mesh has no buffers either, yet the draw returns quietly instead of ending the process.
  blur.Draw(Mesh());
  EXPECT_TRUE(All("DrawElements").empty());
}

}  // namespace
}  // namespace corvane
