#include <memory>
#include <string>
#include <vector>

#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/scene_rendering_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using testing::Rgba;

const Rgba kNone = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};

// A 10 x 10 nine-patch, red inside its one-pixel frame; stretch and content markers
// both cover pixels 4 and 5 on every side, so the border sits just outside the page
// and each cell of its frame is 3 bitmap pixels thick.
testing::VectorClientBitmap RedNinePatch() {
  const int n = 10;
  std::vector<uint8_t> bytes(n * n * 4, 0);
  auto set = [&](int x, int y, uint32_t rgba) {
    uint8_t* p = &bytes[static_cast<size_t>((y * n + x) * 4)];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(rgba >> (24 - 8 * i));
  };
  for (int y = 1; y < n - 1; ++y) {
    for (int x = 1; x < n - 1; ++x) set(x, y, 0xFF0000FF);
  }
  for (int i = 4; i < 6; ++i) {
    set(i, 0, 0x000000FF);
    set(0, i, 0x000000FF);
    set(i, n - 1, 0x000000FF);
    set(n - 1, i, 0x000000FF);
  }
  return testing::VectorClientBitmap(n, n, BITMAP_FORMAT_RGBA_8888, bytes);
}

class PageBorderGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    page_ = std::make_shared<PageBounds>(nullptr);
    page_->SetBounds(rect(16, 16, 48, 48), SourceDetails::FromHost(0));
    border_ = std::make_unique<PageBorder>(gl_, page_);
    gl_->texture_manager->AddImageData("frame", RedNinePatch(), TextureParams(kNinePatchImage));
  }
  void TearDown() override {
    border_.reset();
    SceneGlTest::TearDown();
  }
  void Draw(const Camera& camera) {
    ResetScreen();
    border_->Draw(camera, 0.0);
  }
  // Red pixels on row y from x = 0 up to (not including) x_end.
  int RedRun(int y, int x_end) {
    int count = 0;
    for (int x = 0; x < x_end; ++x) count += Pixel(x, y) == kRedPx;
    return count;
  }

  std::shared_ptr<PageBounds> page_;
  std::unique_ptr<PageBorder> border_;
};

TEST_F(PageBorderGlTest, ThicknessFollowsTheScaleAndNotTheZoom) {
  border_->SetBorder("frame", 1.0f);
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 16), 3);  // x 13, 14, 15: just left of the page.
  EXPECT_EQ(Pixel(15, 32), kRedPx);
  EXPECT_EQ(Pixel(16, 32), kNone);  // The centre cell is never drawn.
  EXPECT_EQ(Pixel(32, 49), kRedPx);

  border_->SetBorder("frame", 2.0f);
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 16), 6);
  EXPECT_EQ(Pixel(10, 32), kRedPx);
  EXPECT_EQ(Pixel(9, 32), kNone);

  // Zoomed out twice: the page is half as large on screen, the border as thick.
  Camera zoomed = camera_;
  zoomed.SetWorldWindow(rect(-32, -32, 96, 96));
  Draw(zoomed);
  EXPECT_EQ(RedRun(32, 24), 6);  // Page from x = 24 on screen.
  EXPECT_EQ(Pixel(18, 32), kRedPx);
  EXPECT_EQ(Pixel(23, 32), kRedPx);
}

TEST_F(PageBorderGlTest, WhileCroppingTheBorderFramesTheCropRectangle) {
  border_->SetBorder("frame", 1.0f);
  page_->SetCropDisplayBounds(rect(30, 30, 50, 50));
  Draw(camera_);
  EXPECT_EQ(Pixel(28, 40), kRedPx);
  EXPECT_EQ(Pixel(14, 32), kNone);
}

TEST_F(PageBorderGlTest, NothingIsDrawnWithoutBoundsTextureOrNinePatchData) {
  border_->SetBorder("frame", 1.0f);
  page_->SetBounds(rect(), SourceDetails::FromHost(0));
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 64), 0);

  page_->SetBounds(rect(16, 16, 48, 48), SourceDetails::FromHost(0));
  border_->ClearBorder();
  EXPECT_FALSE(border_->HasBorder());
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 64), 0);

  border_->SetBorder("not sent yet", 1.0f);
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 64), 0);

  gl_->texture_manager->AddImageData("plain", RedNinePatch(), TextureParams(kPlainImage));
  border_->SetBorder("plain", 1.0f);
  testing::LogCapture logs;
  Draw(camera_);
  EXPECT_EQ(RedRun(32, 64), 0);
  EXPECT_EQ(logs.Messages(orel::base::kError),
            std::vector<std::string>{"attempting to draw a 9 patch border, but the texture "
                                     "does not have 9 patch data!"});
}

}  // namespace
}  // namespace corvane
