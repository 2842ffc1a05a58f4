/*
 * Drives a TextureManager against a fake GL and a fake platform, and checks ids, requests,
 * notifications and refused or failed images. The manager gets no frame state, so the tests end a
 * frame by calling OnFrameEnd themselves. Three records serve as evidence: the GL calls, the
 * images asked of the platform and the listener's events. The failed upload test builds its own
 * manager, because it has to replace a GL function before the graphics manager is created.
 */
#include "engine/rendering/gl_managers/texture_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/log_capture.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;
using testing::VectorClientBitmap;

// Writes each notification as one string, such as "loaded a 1", so a single comparison covers
// kind, uri, id and order.
class RecordingTextureListener : public TextureListener {
 public:
  void OnTextureLoaded(const TextureInfo& info) override {
    events.push_back("loaded " + info.uri + " " + std::to_string(info.texture_id));
  }
  void OnTextureEvicted(const TextureInfo& info) override {
    events.push_back("evicted " + info.uri + " " + std::to_string(info.texture_id));
  }
  std::vector<std::string> events;
};

class TextureManagerTest : public ::testing::Test {
 protected:
  TextureManagerTest() {
    // A limit of 64 lets the bitmap cases exceed it by one pixel with tiny buffers.
    context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {64});
    gm_ = context_.CreateManager();
    manager_ = std::make_unique<TextureManager>(gm_, platform_, nullptr);
    manager_->AddListener(&listener_);
    // Calls made during the setup are dropped, so counts cover the test body alone.
    context_.gl().ClearCalls();
  }

  // A 2 x 2 image that passes all checks; adding the same uri again replaces its texture.
  TextureInfo Add(const std::string& uri) {
    return manager_->AddImageData(uri, VectorClientBitmap::Filled(2, 2, 0xFF0000FF),
                                  TextureParams(kPlainImage));
  }

  int Count(const std::string& name) {
    int n = 0;
    for (const testing::GlCall& call : context_.gl().calls()) n += call.name == name;
    return n;
  }

  testing::FakeGlContext context_;
  orel::gfx::GraphicsManagerPtr gm_;
  std::shared_ptr<testing::FakePlatform> platform_ = std::make_shared<testing::FakePlatform>();
  RecordingTextureListener listener_;
  // Declared last and so destroyed first, while the listener, the platform and the fake GL that
  // its textures need still exist.
  std::unique_ptr<TextureManager> manager_;
};

TEST_F(TextureManagerTest, IdsStartAtOneAndStayWithTheirUri) {
  EXPECT_EQ(Add("a").texture_id, 1);
  EXPECT_EQ(Add("b").texture_id, 2);
  context_.gl().ClearCalls();
  EXPECT_EQ(Add("a").texture_id, 1);
  // The old texture is deleted before the new one is made.
  std::vector<std::string> names = context_.gl().CallNames();
  auto deleted = std::find(names.begin(), names.end(), "DeleteTextures");
  auto generated = std::find(names.begin(), names.end(), "GenTextures");
  ASSERT_NE(deleted, names.end());
  EXPECT_LT(deleted, generated);
  // Replacing a texture is reported as another load under the same id, with no eviction in
  // between.
  EXPECT_THAT(listener_.events, ElementsAre("loaded a 1", "loaded b 2", "loaded a 1"));
}

// The first "a" gets 1, "b" gets 2 and the returning "a" gets 3, since the counter never goes back
// to a freed id. An info still holding 1 finds no such texture, so it is resolved through its uri
// and rewritten to 3.
TEST_F(TextureManagerTest, EvictedUriComesBackUnderANewIdAndStaleInfosFollowTheUri) {
  TextureInfo a = Add("a");
  EXPECT_TRUE(manager_->Evict(a));
  EXPECT_EQ(Add("b").texture_id, 2);
  EXPECT_EQ(Add("a").texture_id, 3);
  TextureInfo stale("a");
  stale.texture_id = 1;
  Texture* texture = nullptr;
  EXPECT_TRUE(manager_->GetTexture(stale, &texture));
  EXPECT_EQ(stale.texture_id, 3);
  EXPECT_THAT(listener_.events,
              ElementsAre("loaded a 1", "evicted a 1", "loaded b 2", "loaded a 3"));
  TextureInfo unresolved("a");
  EXPECT_TRUE(manager_->HasTexture(unresolved));
  // HasTexture takes a const info: it finds the uri but does not fill in the id, unlike
  // GetTexture.
  EXPECT_EQ(unresolved.texture_id, -1);
}

TEST_F(TextureManagerTest, MissingUriIsRequestedOnceAtFrameEnd) {
  manager_->OnFrameEnd();  // Nothing queued: nothing asked.
  EXPECT_TRUE(platform_->requested_images().empty());
  TextureInfo info("img");
  // Three misses within a frame leave one queue entry, because a pending uri is not queued again.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(manager_->Bind(info, GL_TEXTURE0));
  EXPECT_EQ(info.texture_id, -1);
  manager_->OnFrameEnd();
  EXPECT_THAT(platform_->requested_images(), ElementsAre("img"));
  // The uri is now marked as requested, so this miss queues nothing and the next frame end asks
  // for nothing.
  EXPECT_FALSE(manager_->Bind(info, GL_TEXTURE0));
  manager_->OnFrameEnd();
  EXPECT_THAT(platform_->requested_images(), ElementsAre("img"));

  // Delivered: it binds, on the unit asked for.
  Add("img");
  context_.gl().ClearCalls();
  // The info kept from before the delivery still holds -1; Bind resolves it through the uri and
  // stores id 1 in it.
  EXPECT_TRUE(manager_->Bind(info, GL_TEXTURE0));
  EXPECT_EQ(info.texture_id, 1);
  EXPECT_THAT(context_.gl().CallNames(), ElementsAre("ActiveTexture", "BindTexture"));
  EXPECT_EQ(context_.gl().calls()[0].ints[0], GL_TEXTURE0);
}

// Both uris are queued by a miss and taken off the queue before the frame ends, one by its image
// arriving and one by an eviction.
TEST_F(TextureManagerTest, DeliveryOrEvictionDropsAQueuedRequest) {
  LogCapture log;
  TextureInfo delivered("d");
  TextureInfo evicted("e");
  Texture* texture = nullptr;
  EXPECT_FALSE(manager_->GetTexture(delivered, &texture));
  EXPECT_FALSE(manager_->GetTexture(evicted, &texture));
  Add("d");
  // False because no texture was held, yet the queue entry is gone, as the empty request list
  // below shows.
  EXPECT_FALSE(manager_->Evict(evicted));
  EXPECT_THAT(log.Messages(orel::base::kWarning),
              ElementsAre("Attempt to evict texture handle that I don't possess."));
  manager_->OnFrameEnd();
  EXPECT_TRUE(platform_->requested_images().empty());
}

// One listener destroys another while the manager is still notifying. The dispatch has to survive
// that, and the listener registered first must get its event exactly once.
TEST_F(TextureManagerTest, ListenerMayLeaveDuringANotification) {
  struct Leaving : public TextureListener {
    std::unique_ptr<RecordingTextureListener>* other = nullptr;
    // On the second image the pointer is already null, and resetting it again does nothing.
    void OnTextureLoaded(const TextureInfo&) override { other->reset(); }
    void OnTextureEvicted(const TextureInfo&) override {}
  } leaving;
  auto other = std::make_unique<RecordingTextureListener>();
  leaving.other = &other;
  manager_->AddListener(&leaving);
  manager_->AddListener(other.get());
  Add("x");
  EXPECT_EQ(other, nullptr);
  EXPECT_THAT(listener_.events, ElementsAre("loaded x 1"));
  manager_->RemoveListener(&listener_);
  Add("y");
  EXPECT_THAT(listener_.events, ElementsAre("loaded x 1"));
}

// Bitmaps from the page are checked before any texture is made.
TEST_F(TextureManagerTest, BadBitmapsAreRefusedBeforeAnyTextureIsMade) {
  Add("kept");
  context_.gl().ClearCalls();
  listener_.events.clear();
  // Each buffer length is chosen so that one defect remains. A 2 x 2 image at 4 bytes per pixel
  // needs 16 bytes, so 15 and 17 miss by one; 65 x 1 needs 260 and has them, leaving just the
  // limit of 64 to refuse it. The zero width comes with 0 bytes, which matches its area.
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    ImageFormat format;
    size_t bytes;
  } cases[] = {
      {"zero width", 0, 2, BITMAP_FORMAT_RGBA_8888, 0},
      {"negative height", 2, -2, BITMAP_FORMAT_RGBA_8888, 16},
      {"buffer too short", 2, 2, BITMAP_FORMAT_RGBA_8888, 15},
      {"buffer too long", 2, 2, BITMAP_FORMAT_RGBA_8888, 17},
      {"wider than GL allows", 65, 1, BITMAP_FORMAT_RGBA_8888, 260},
      {"taller than GL allows", 1, 65, BITMAP_FORMAT_RGBA_8888, 260},
      {"no GL upload", 2, 2, BITMAP_FORMAT_BGRA_8888, 16},
      {"no format", 2, 2, BITMAP_FORMAT_NONE, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    VectorClientBitmap bitmap(c.width, c.height, c.format, std::vector<uint8_t>(c.bytes, 7));
    // Uses a uri that already has a texture, so a refusal that came too late would show up as a
    // deletion.
    TextureInfo result = manager_->AddImageData("kept", bitmap, TextureParams(kPlainImage));
    EXPECT_EQ(result.texture_id, -1);
    ASSERT_EQ(log.Messages(orel::base::kError).size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test;
    // the reason after the colon is left open.
    EXPECT_EQ(log.Messages(orel::base::kError)[0].rfind("Refusing image data for uri kept: ", 0),
              0u);
  }
  EXPECT_EQ(Count("GenTextures"), 0);
  EXPECT_EQ(Count("DeleteTextures"), 0);
  EXPECT_TRUE(listener_.events.empty());
  TextureInfo kept("kept");
  EXPECT_TRUE(manager_->HasTexture(kept));
}

TEST_F(TextureManagerTest, SizeProductIsCheckedWithoutOverflow) {
  // Raised so that a side of 65536 is within the limit and the length check decides. The manager
  // reads the limit for each image, so a change after its construction counts. The empty buffer
  // would match a product that had wrapped to 0, whereas the true need is 17179869184 bytes.
  context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {0x7FFFFFFF});
  LogCapture log;
  // 65536 * 65536 * 4 wraps to 0 in 32 bits.
  VectorClientBitmap bitmap(65536, 65536, BITMAP_FORMAT_RGBA_8888, {});
  EXPECT_EQ(manager_->AddImageData("huge", bitmap, TextureParams(kPlainImage)).texture_id, -1);
  EXPECT_EQ(Count("GenTextures"), 0);
}

// Global because a plain GL function pointer has no object through which to carry the switch.
bool g_fail_uploads = false;

// Forwards to the fake's own stub, so the call is still recorded, and then raises the error if
// asked. GL reports a failed upload through its error state, since glTexImage2D returns nothing.
void GL_APIENTRY SometimesFailingTexImage2D(GLenum target, GLint level, GLint internal_format,
                                            GLsizei width, GLsizei height, GLint border,
                                            GLenum format, GLenum type, const void* pixels) {
  using Fn = void(GL_APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                const void*);
  reinterpret_cast<Fn>(testing::FakeGl::GetStub("glTexImage2D"))(
      target, level, internal_format, width, height, border, format, type, pixels);
  if (g_fail_uploads) testing::FakeGl::Active()->PushError(GL_OUT_OF_MEMORY);
}

TEST_F(TextureManagerTest, FailedUploadIsNotReportedAsLoaded) {
  g_fail_uploads = false;
  context_.visual().SetFunction("glTexImage2D",
                                reinterpret_cast<void*>(&SometimesFailingTexImage2D));
  // Created after the function was replaced; the fixture's manager_ keeps using the earlier
  // graphics manager.
  gm_ = context_.CreateManager();
  auto manager = std::make_unique<TextureManager>(gm_, platform_, nullptr);
  RecordingTextureListener listener;
  manager->AddListener(&listener);
  EXPECT_EQ(manager->AddImageData("a", VectorClientBitmap::Filled(2, 2, 0), TextureParams(0))
                .texture_id,
            1);

  g_fail_uploads = true;
  LogCapture log;
  // A new uri that fails had nothing to lose, so no event is sent for it.
  EXPECT_EQ(manager->AddImageData("b", VectorClientBitmap::Filled(2, 2, 0), TextureParams(0))
                .texture_id,
            -1);
  // A replacement that fails leaves no stale texture behind, and listeners hear of it.
  EXPECT_EQ(manager->AddImageData("a", VectorClientBitmap::Filled(2, 2, 0), TextureParams(0))
                .texture_id,
            -1);
  g_fail_uploads = false;
  // Fresh infos hold -1, so these checks depend on the uri map having been cleaned up, not on the
  // id.
  TextureInfo a("a"), b("b");
  EXPECT_FALSE(manager->HasTexture(a));
  EXPECT_FALSE(manager->HasTexture(b));
  // The failed replacement is reported as an eviction with the old id 1, although the call itself
  // returned -1.
  EXPECT_THAT(listener.events, ElementsAre("loaded a 1", "evicted a 1"));
  EXPECT_TRUE(log.Contains("Could not upload image data for uri b"));
  EXPECT_TRUE(log.Contains("Could not upload image data for uri a"));
}

}  // namespace
}  // namespace corvane
