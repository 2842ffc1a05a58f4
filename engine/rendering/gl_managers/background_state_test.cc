/*
 * Runs BackgroundState against a real TextureManager on a fake GL and watches which textures get
 * evicted as images and colours replace one another. Pixels are handed over with Deliver,
 * evictions are collected by a listener, and the manager's user counts are checked directly. The
 * state under test is the fixture's own, separate from the one inside GLResourceManager.
 */
#include "engine/rendering/gl_managers/background_state.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/log_capture.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

// Collects evicted uris in order, so a test can check both that an eviction happened and that no
// other did.
class Evictions : public TextureListener {
 public:
  void OnTextureLoaded(const TextureInfo&) override {}
  void OnTextureEvicted(const TextureInfo& info) override { uris.push_back(info.uri); }
  std::vector<std::string> uris;
};

// The background over a texture manager on the recording GL.
class BackgroundStateUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the resource manager is built, so its construction already sees a limit of 64.
    context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {64});
    gl_ = std::make_shared<GLResourceManager>(std::make_shared<testing::FakePlatform>(), nullptr);
    textures_ = gl_->texture_manager.get();
    textures_->AddListener(&evictions_);
  }
  void TearDown() override {
    // The listener has to go while the texture manager still exists; textures_ is a borrowed
    // pointer that dangles once gl_ is reset.
    textures_->RemoveListener(&evictions_);
    gl_.reset();
  }

  void Deliver(const std::string& uri) {
    textures_->AddImageData(uri, testing::VectorClientBitmap::Filled(2, 2, 0xFF0000FF),
                            TextureParams(0));
  }
  bool Holds(const std::string& uri) { return textures_->HasTexture(TextureInfo(uri)); }

  // Declared first and therefore destroyed last, after the objects that use this context.
  testing::FakeGlContext context_;
  std::shared_ptr<GLResourceManager> gl_;
  TextureManager* textures_ = nullptr;
  BackgroundState state_;
  Evictions evictions_;
};

TEST_F(BackgroundStateUseTest, FreshStateIsTheDefaultColour) {
  // A deliberately bogus non-null value: the null check below passes only if GetImage writes its
  // output even when it returns false.
  BackgroundImage* image = reinterpret_cast<BackgroundImage*>(1);
  EXPECT_FALSE(state_.GetImage(&image));
  EXPECT_EQ(image, nullptr);
  EXPECT_FALSE(state_.HasImage());
  EXPECT_EQ(state_.Color(), glm::vec4(0.98f, 0.98f, 0.98f, 1.0f));
}

TEST_F(BackgroundStateUseTest, SameUriKeepsTheTextureOtherUriEvictsIt) {
  Deliver("a");
  state_.SetImage(*textures_, TextureInfo("a"), rect(0, 0, 10, 10));
  BackgroundImage* image = nullptr;
  ASSERT_TRUE(state_.GetImage(&image));
  // A filter other than the default, so that finding plain afterwards proves the image was
  // rebuilt.
  image->SetFilter(kFilterSepia);
  state_.SetImage(*textures_, TextureInfo("a"), rect(0, 0, 20, 5));
  // Fetched again because the second SetImage destroyed the object the old pointer referred to.
  ASSERT_TRUE(state_.GetImage(&image));
  EXPECT_EQ(image->Bounds(), rect(0, 0, 20, 5));
  EXPECT_EQ(image->Filter(), kFilterPlain);
  EXPECT_TRUE(evictions_.uris.empty());
  EXPECT_TRUE(state_.IsImageLoaded(*textures_));

  // The background was the only user of "a", so its count drops from 1 to 0 and the texture is
  // evicted.
  state_.SetImage(*textures_, TextureInfo("b"), rect(0, 0, 1, 1));
  EXPECT_EQ(evictions_.uris, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(Holds("a"));
  ASSERT_TRUE(state_.GetImage(&image));
  EXPECT_EQ(image->TextureHandle().uri, "b");
  // Not loaded until the page delivers the pixels.
  EXPECT_FALSE(state_.IsImageLoaded(*textures_));
  Deliver("b");
  EXPECT_TRUE(state_.IsImageLoaded(*textures_));
}

TEST_F(BackgroundStateUseTest, ColourRemovesTheImageAndWithoutOneLogsNothing) {
  testing::LogCapture log;
  // With no image held, ClearImage returns before it reaches the texture manager or the log.
  state_.SetColor(*textures_, glm::vec4(0, 0, 1, 1));
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(state_.Color(), glm::vec4(0, 0, 1, 1));

  Deliver("a");
  state_.SetImage(*textures_, TextureInfo("a"), rect(0, 0, 10, 10));
  EXPECT_EQ(state_.Color(), glm::vec4(0, 0, 1, 1));  // Kept while an image shows.
  state_.SetColor(*textures_, glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(state_.HasImage());
  EXPECT_EQ(state_.Color(), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(evictions_.uris, (std::vector<std::string>{"a"}));
}

TEST_F(BackgroundStateUseTest, AnImageElementsStillShowIsNotEvicted) {
  Deliver("shared");
  textures_->AddUriUser("shared");  // An image element shows the same picture.
  state_.SetImage(*textures_, TextureInfo("shared"), rect(0, 0, 10, 10));
  // One use from the element and one from the background.
  EXPECT_EQ(textures_->UriUserCount("shared"), 2);
  // Setting the same uri again does not count the background twice.
  state_.SetImage(*textures_, TextureInfo("shared"), rect(0, 0, 5, 5));
  EXPECT_EQ(textures_->UriUserCount("shared"), 2);

  // Releasing "shared" takes its count from 2 to 1, which keeps the texture.
  state_.SetImage(*textures_, TextureInfo("other"), rect(0, 0, 10, 10));
  EXPECT_TRUE(evictions_.uris.empty());
  EXPECT_TRUE(Holds("shared"));
  state_.SetColor(*textures_, glm::vec4(1, 1, 1, 1));
  EXPECT_TRUE(Holds("shared"));

  // Once the element is gone, the background's release evicts.
  state_.SetImage(*textures_, TextureInfo("shared"), rect(0, 0, 10, 10));
  // The background took its use back just above, making 2; the element's departure leaves 1, and
  // ClearImage then brings it to 0.
  EXPECT_EQ(textures_->RemoveUriUser("shared"), 1);
  state_.ClearImage(*textures_);
  EXPECT_FALSE(Holds("shared"));
  EXPECT_EQ(textures_->UriUserCount("shared"), 0);
  // "other" was never delivered: letting it go warned through the texture manager.
  EXPECT_EQ(evictions_.uris, (std::vector<std::string>{"shared"}));
  // Removing a use nobody added reports 0 instead of a negative count.
  EXPECT_EQ(textures_->RemoveUriUser("unknown"), 0);
}

}  // namespace
}  // namespace corvane
