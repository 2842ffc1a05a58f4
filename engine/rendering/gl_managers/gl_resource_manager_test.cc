/*
 * Checks how GLResourceManager is wired together and how it comes apart, using a fake GL context
 * and a fake platform. The construction test follows a texture miss through to the platform at the
 * end of a frame. The teardown tests cover the background image's eviction, the warning for an
 * image without pixels, and GL objects that live longer than the manager. A last test checks the
 * background's texture mapping by itself.
 */
#include "engine/rendering/gl_managers/gl_resource_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/scene/frame_state/frame_state.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;

// Writes into a vector owned by the test, which must outlive the recorder.
class EvictionRecorder : public TextureListener {
 public:
  explicit EvictionRecorder(std::vector<std::string>* log) : log_(log) {}
  void OnTextureLoaded(const TextureInfo&) override {}
  void OnTextureEvicted(const TextureInfo& info) override { log_->push_back("evicted " + info.uri); }

 private:
  std::vector<std::string>* log_;
};

class GLResourceManagerTest : public ::testing::Test {
 protected:
  GLResourceManagerTest() {
    // Done in the constructor, before any test builds a GLResourceManager on this context.
    context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {64});
    platform_ = std::make_shared<testing::FakePlatform>("Tolm/NoMSAA");
    frame_state_ = std::make_shared<FrameState>(platform_, nullptr);
  }

  testing::FakeGlContext context_;
  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<FrameState> frame_state_;
};

TEST_F(GLResourceManagerTest, BuildsEveryMemberOverTheCurrentContext) {
  auto gl = std::make_shared<GLResourceManager>(platform_, frame_state_);
  ASSERT_NE(gl->graphics_manager.Get(), nullptr);
  EXPECT_NE(gl->shader_manager, nullptr);
  EXPECT_NE(gl->texture_manager, nullptr);
  EXPECT_NE(gl->background_state, nullptr);
  EXPECT_NE(gl->mesh_vbo_provider, nullptr);
  EXPECT_EQ(gl->platform_id, "Tolm/NoMSAA");
  EXPECT_FALSE(gl->background_state->HasImage());
  EXPECT_EQ(gl->background_state->Color(), glm::vec4(0.98f, 0.98f, 0.98f, 1.0f));

  // The texture manager hears frame ends: a miss is requested when the frame ends.
  TextureInfo missing("page://missing");
  // Bind reports the miss by returning false; the request reaches the platform only after the
  // frame below has ended.
  EXPECT_FALSE(gl->texture_manager->Bind(missing, GL_TEXTURE0));
  frame_state_->FrameStart(1.0);
  frame_state_->FrameEnd(Camera());
  EXPECT_THAT(platform_->requested_images(), ElementsAre("page://missing"));
}

TEST_F(GLResourceManagerTest, TeardownEvictsTheBackgroundImageWhileListenersCanHearIt) {
  std::vector<std::string> log;
  // Declared outside the inner block so that it is still there to be called when the manager is
  // destroyed at the block's end.
  EvictionRecorder recorder(&log);
  {
    auto gl = std::make_shared<GLResourceManager>(platform_, frame_state_);
    gl->texture_manager->AddListener(&recorder);
    TextureInfo info = gl->texture_manager->AddImageData(
        "bg", testing::VectorClientBitmap::Filled(2, 2, 0x00FF00FF), TextureParams(0));
    // Makes the background the only user of "bg", so the destructor's ClearImage finds no users
    // left and evicts.
    gl->background_state->SetImage(*gl->texture_manager, info, rect(0, 0, 10, 10));
  }
  EXPECT_THAT(log, ElementsAre("evicted bg"));
}

TEST_F(GLResourceManagerTest, TeardownWithoutImageIsSilentAndAnUndeliveredImageWarns) {
  {
    // Confined to its own block so that this capture has ended before the second one begins.
    LogCapture capture;
    auto gl = std::make_shared<GLResourceManager>(platform_, frame_state_);
    gl.reset();
    EXPECT_TRUE(capture.Messages(orel::base::kWarning).empty());
  }
  LogCapture capture;
  auto gl = std::make_shared<GLResourceManager>(platform_, frame_state_);
  // No pixels were ever added for this uri. Teardown still counts its users down to 0 and calls
  // Evict, which warns because the manager holds no such texture.
  gl->background_state->SetImage(*gl->texture_manager, TextureInfo("never"), rect(0, 0, 1, 1));
  gl.reset();
  EXPECT_THAT(capture.Messages(orel::base::kWarning),
              ElementsAre("Attempt to evict texture handle that I don't possess."));
}

TEST_F(GLResourceManagerTest, GlObjectsOutlivingTheManagerStillDeleteThemselves) {
  auto gl = std::make_shared<GLResourceManager>(platform_, frame_state_);
  std::unique_ptr<Texture> texture = gl->texture_manager->CreateTexture();
  ASSERT_TRUE(texture->LoadFromBitmap(testing::VectorClientBitmap::Filled(2, 2, 0), TextureParams(0)));
  Mesh mesh;
  mesh.verts = {vertex(0, 0), vertex(1, 0), vertex(0, 1)};
  mesh.idx = {0, 1, 2};
  gl->mesh_vbo_provider->GenVBO(&mesh, GL_STATIC_DRAW);
  // The texture and the mesh's buffers keep the graphics manager usable beyond this point, so they
  // can still issue their GL deletes.
  gl.reset();
  // Forgets earlier calls, leaving only the deletes made by the two releases below to be counted.
  context_.gl().ClearCalls();
  texture.reset();
  mesh.Clear();
  std::vector<std::string> names = context_.gl().CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "DeleteTextures"), 1);
  // One delete for the index buffer and one for the vertex buffer.
  EXPECT_EQ(std::count(names.begin(), names.end(), "DeleteBuffers"), 2);
}

TEST(BackgroundStateTest, ImageBoundsMapOntoTheUnitSquareUpsideDown) {
  BackgroundImage image(TextureInfo("x"), rect(0, 0, 100, 50));
  const glm::mat4 m = image.WorldToTexture();
  // With bounds 100 wide and 50 high, u = x / 100 and v = (50 - y) / 50. The top left corner (0,
  // 50) gives (0, 0), and the bottom right corner (100, 0) gives (1, 1).
  EXPECT_EQ(glm::vec2(m * glm::vec4(0, 50, 0, 1)), glm::vec2(0, 0));
  EXPECT_EQ(glm::vec2(m * glm::vec4(100, 0, 0, 1)), glm::vec2(1, 1));
  EXPECT_TRUE(image.HasArea());
  // A default rect has no area, and HasArea asks for strictly more than zero.
  EXPECT_FALSE(BackgroundImage(TextureInfo("x"), rect()).HasArea());
}

}  // namespace
}  // namespace corvane
