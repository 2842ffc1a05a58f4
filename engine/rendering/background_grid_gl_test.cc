/*
 * Draws page backgrounds and grids with real GL and compares the pixels read back. Both fixtures
 * build on the shared scene fixture, which supplies the GL resources, the camera and the pixel
 * reader, and add the one renderer they test. With the fixture's camera a world unit is a pixel
 * and y grows upward, so the top row of a bitmap shows up at the larger y. Tests set state first,
 * draw, and then sample points on either side of an expected edge.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/background_renderer.h"
#include "engine/rendering/grid_manager.h"
#include "engine/scene/page/page_bounds.h"
#include "gtest/gtest.h"
#include "proto/elements.pb.h"
#include "test_support/scene_rendering_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using testing::Rgba;

const Rgba kNone = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};
const Rgba kGreenPx = {0, 255, 0, 255};
const Rgba kBluePx = {0, 0, 255, 255};
const Rgba kWhitePx = {255, 255, 255, 255};

// An RGBA bitmap from 0xRRGGBBAA pixels given top row first.
testing::VectorClientBitmap Bitmap(int w, int h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : pixels) {
    // Shifting from the high byte down stores R, G, B, A in that order in memory, whatever the
    // byte order of the host: 0xFF0000FF becomes FF 00 00 FF.
    for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(p >> shift));
  }
  return testing::VectorClientBitmap(w, h, BITMAP_FORMAT_RGBA_8888, bytes);
}

// Allows one step of difference per channel, for colours such as half coverage that 8 bits cannot
// hold exactly.
bool Near(const Rgba& a, const Rgba& b) {
  for (size_t i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > 1) return false;
  }
  return true;
}

class BackgroundGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    page_ = std::make_shared<PageBounds>(nullptr);
    background_ = std::make_unique<BackgroundRenderer>(gl_, page_);
  }
  void TearDown() override {
    // The renderer shares ownership of the GL resources, so it has to go before the base fixture
    // tears down.
    background_.reset();
    SceneGlTest::TearDown();
  }
  void AddNearestImage(const std::string& uri, const testing::VectorClientBitmap& bitmap) {
    TextureParams params;
    // Nearest filtering keeps a texel one solid block. Linear filtering would blend the four
    // colours of a 2 x 2 image and break the exact comparisons.
    params.minify = params.magnify = NEAREST;
    gl_->texture_manager->AddImageData(uri, bitmap, params);
  }
  BackgroundState& state() { return *gl_->background_state; }

  std::shared_ptr<PageBounds> page_;
  std::unique_ptr<BackgroundRenderer> background_;
};

TEST_F(BackgroundGlTest, ColourFillsOnlyTheScissoredPage) {
  state().SetColor(*gl_->texture_manager, glm::vec4(0, 0, 1, 1));
  ResetScreen(glm::vec4(1, 0, 0, 1));
  gm_->Enable(GL_SCISSOR_TEST);
  // The box covers pixels 16 to 47 on both axes, so (47, 47) is the last pixel inside. The colour
  // is painted with a clear, which the scissor limits.
  gm_->Scissor(16, 16, 32, 32);
  background_->Draw(camera_, 0.0);
  gm_->Disable(GL_SCISSOR_TEST);
  EXPECT_EQ(Pixel(20, 20), kBluePx);
  EXPECT_EQ(Pixel(47, 47), kBluePx);
  EXPECT_EQ(Pixel(10, 10), kRedPx);
  EXPECT_EQ(Pixel(50, 30), kRedPx);
}

TEST_F(BackgroundGlTest, ImageLandsOnItsBoundsAndMovesWithTheCamera) {
  // Red, green over blue, white (top row first).
  AddNearestImage("bg", Bitmap(2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}));
  // The image spans 32 units with two texels a side, so the colours meet at x = 32 and y = 32, and
  // the top row, red and green, lies at the larger y.
  state().SetImage(*gl_->texture_manager, TextureInfo("bg"), rect(16, 16, 48, 48));
  background_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(20, 44), kRedPx);
  EXPECT_EQ(Pixel(44, 44), kGreenPx);
  EXPECT_EQ(Pixel(20, 20), kBluePx);
  EXPECT_EQ(Pixel(44, 20), kWhitePx);

  // The view moves 16 units right and zooms out twice: the image follows.
  Camera moved = camera_;
  // The window is now 128 units over 64 pixels, so pixel x = (world x - 16) / 2 and pixel y =
  // world y / 2. The image lands on x [0, 16) and y [8, 24), with its colours meeting at x = 8 and
  // y = 16.
  moved.SetWorldWindow(rect(16, 0, 144, 128));
  ResetScreen();
  background_->Draw(moved, 0.0);
  EXPECT_EQ(Pixel(2, 22), kRedPx);
  EXPECT_EQ(Pixel(14, 22), kGreenPx);
  EXPECT_EQ(Pixel(2, 10), kBluePx);
  EXPECT_EQ(Pixel(14, 10), kWhitePx);
}

TEST_F(BackgroundGlTest, ImageWithoutAreaOrTextureDrawsNothingNotEvenTheColour) {
  AddNearestImage("bg", testing::VectorClientBitmap::Filled(2, 2, 0xFF0000FF));
  // The left and right sides are both 16, so the image has no width. Draw must return before it
  // clears, which leaves the green from ResetScreen in place.
  state().SetImage(*gl_->texture_manager, TextureInfo("bg"), rect(16, 16, 16, 48));
  ResetScreen(glm::vec4(0, 1, 0, 1));
  background_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(16, 30), kGreenPx);
  EXPECT_EQ(Pixel(40, 40), kGreenPx);

  // An image the page has not sent yet: nothing now, and the uri is asked for.
  state().SetImage(*gl_->texture_manager, TextureInfo("later"), rect(0, 0, 64, 64));
  background_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(40, 40), kGreenPx);
  gl_->texture_manager->OnFrameEnd();
  // "bg" is not in the list because its pixels were handed in directly.
  EXPECT_EQ(platform_->requested_images(), std::vector<std::string>{"later"});
}

// ---- Grid

class GridGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    grid_ = std::make_unique<GridManager>(gl_);
    // A grid tile whose top-left quarter is red.
    gl_->texture_manager->AddImageData("tile", Bitmap(2, 2, {0xFF0000FF, 0, 0, 0}),
                                       TextureParams(kGridTile));
  }
  void TearDown() override {
    // Same order as for the background: the manager holds GL resources, so it is released first.
    grid_.reset();
    SceneGlTest::TearDown();
  }
  static proto::GridInfo Info(uint32_t rgba, float size, bool with_origin, float x = 0,
                              float y = 0) {
    proto::GridInfo info;
    info.set_uri("tile");
    info.set_rgba(rgba);
    info.set_size(size);
    // Without an origin the field stays unset rather than zero, so a test can see how SetGrid
    // treats a missing one.
    if (with_origin) {
      info.mutable_origin()->set_x(x);
      info.mutable_origin()->set_y(y);
    }
    return info;
  }
  void Draw() {
    ResetScreen();
    grid_->Draw(camera_, 0.0);
  }

  std::unique_ptr<GridManager> grid_;
};

TEST_F(GridGlTest, TilesRepeatFromTheOriginOncePerCell) {
  // These are the values of a manager that has never been given a grid.
  EXPECT_FALSE(grid_->HasGrid());
  EXPECT_EQ(grid_->color(), glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(grid_->size(), 50.0f);

  // Cells of 16 from (4, 8): red in x [4 + 16i, 12 + 16i), y [16 + 16j, 24 + 16j).
  grid_->SetGrid(Info(0xFFFFFFFF, 16, true, 4, 8));
  Draw();
  struct Case {
    int x, y;
    Rgba want;
  };
  // The samples sit on both sides of the red square's edges: x = 11 is in and 12 is out, y = 23 is
  // in and 24 is out. (21, 39) belongs to cell (1, 1), red in x [20, 28) and y [32, 40), and (53,
  // 55) to cell (3, 2).
  for (const Case& c : std::vector<Case>{{4, 16, kRedPx},
                                         {11, 23, kRedPx},
                                         {12, 20, kNone},
                                         {3, 20, kNone},
                                         {8, 15, kNone},
                                         {8, 24, kNone},
                                         {21, 39, kRedPx},
                                         {53, 55, kRedPx},
                                         {29, 39, kNone}}) {
    EXPECT_EQ(Pixel(c.x, c.y), c.want) << c.x << ", " << c.y;
  }

  // The camera's zoom scales the cells: half the zoom, cells of 8 pixels from (2, 4).
  Camera zoomed = camera_;
  zoomed.SetWorldWindow(rect(0, 0, 128, 128));
  ResetScreen();
  grid_->Draw(zoomed, 0.0);
  // Red now covers x [2, 6) and y [8, 12), repeating every 8 pixels, so (10, 16) is the first red
  // pixel of cell (1, 1).
  EXPECT_EQ(Pixel(2, 8), kRedPx);
  EXPECT_EQ(Pixel(5, 11), kRedPx);
  EXPECT_EQ(Pixel(6, 10), kNone);
  EXPECT_EQ(Pixel(10, 16), kRedPx);
}

TEST_F(GridGlTest, ColourIsPremultipliedBeforeTinting) {
  grid_->SetGrid(Info(0xFFFFFF80, 16, false));
  Draw();
  // Red at half coverage over transparent black: (0.5, 0, 0, 0.5) premultiplied.
  const Rgba px = Pixel(2, 10);
  EXPECT_TRUE(Near(px, Rgba{128, 0, 0, 128})) << px[0] << " " << px[3];

  // A fully transparent tint still sets a grid, but leaves no visible pixel.
  grid_->SetGrid(Info(0x00000000, 16, false));
  Draw();
  EXPECT_EQ(Pixel(2, 10), kNone);
}

TEST_F(GridGlTest, ClearKeepsValuesButDrawsNothingAndANewGridStartsAtTheOrigin) {
  grid_->SetGrid(Info(0xFFFFFFFF, 16, true, 4, 8));
  grid_->ClearGrid();
  EXPECT_FALSE(grid_->HasGrid());
  EXPECT_EQ(grid_->origin(), glm::vec2(4, 8));
  Draw();
  // This pixel is red while the same grid is set, as the first grid test shows, so an empty one
  // proves that nothing was drawn.
  EXPECT_EQ(Pixel(4, 16), kNone);

  // A grid without an origin must not inherit (4, 8) from the one before it.
  grid_->SetGrid(Info(0xFFFFFFFF, 16, false));
  EXPECT_EQ(grid_->origin(), glm::vec2(0, 0));
  Draw();
  EXPECT_EQ(Pixel(2, 10), kRedPx);  // Cell (0, 0): red in x [0, 8), y [8, 16).
  // With the old origin this pixel would be red; from (0, 0) it falls in the transparent lower
  // half of cell (0, 1).
  EXPECT_EQ(Pixel(4, 17), kNone);
}

TEST_F(GridGlTest, GridWhoseTextureHasNotArrivedIsNotDrawn) {
  proto::GridInfo info = Info(0xFFFFFFFF, 16, false);
  // SetUp has already loaded "tile", so the test needs a uri that was never delivered.
  info.set_uri("missing");
  grid_->SetGrid(info);
  Draw();
  EXPECT_EQ(Pixel(2, 10), kNone);
}

}  // namespace
}  // namespace corvane
