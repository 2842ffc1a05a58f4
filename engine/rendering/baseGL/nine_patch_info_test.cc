#include "engine/rendering/baseGL/nine_patch_info.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "engine/rendering/baseGL/texture.h"
#include "test_support/fake_gl.h"
#include "test_support/log_capture.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;

// A transparent RGBA bitmap whose border pixels can be painted.
class BorderBitmap {
 public:
  BorderBitmap(int w, int h) : w_(w), h_(h), bytes_(static_cast<size_t>(w * h * 4), 0) {}

  void Set(int x, int y, uint32_t rgba) {
    uint8_t* p = &bytes_[static_cast<size_t>((y * w_ + x) * 4)];
    p[0] = static_cast<uint8_t>(rgba >> 24);
    p[1] = static_cast<uint8_t>(rgba >> 16);
    p[2] = static_cast<uint8_t>(rgba >> 8);
    p[3] = static_cast<uint8_t>(rgba);
  }
  // side 0 left column, 1 top row, 2 right column, 3 bottom row; marks [from, to).
  void Mark(int side, int from, int to, uint32_t rgba = 0x000000FF) {
    for (int i = from; i < to; ++i) {
      switch (side) {
        case 0: Set(0, i, rgba); break;
        case 1: Set(i, 0, rgba); break;
        case 2: Set(w_ - 1, i, rgba); break;
        default: Set(i, h_ - 1, rgba); break;
      }
    }
  }
  testing::VectorClientBitmap Bitmap() const {
    return testing::VectorClientBitmap(w_, h_, BITMAP_FORMAT_RGBA_8888, bytes_);
  }

 private:
  int w_, h_;
  std::vector<uint8_t> bytes_;
};

// A 10 x 10 nine-patch: stretch x 3..5, stretch y 2..6, content x 4..6, content y 1..7.
BorderBitmap FullNinePatch() {
  BorderBitmap b(10, 10);
  b.Mark(1, 3, 6);
  b.Mark(0, 2, 7);
  b.Mark(3, 4, 7);
  b.Mark(2, 1, 8);
  return b;
}

TEST(NinePatchInfoTest, MarkersGiveStretchAndContentStops) {
  const BorderBitmap b = FullNinePatch();
  const NinePatchInfo info = NinePatchInfo::FromBitmap(b.Bitmap());
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.size, glm::ivec2(10, 10));
  EXPECT_THAT(info.stretch_x, ElementsAre(FloatEq(0.15f), FloatEq(0.35f), FloatEq(0.65f),
                                          FloatEq(0.85f)));
  EXPECT_THAT(info.stretch_y, ElementsAre(FloatEq(0.15f), FloatEq(0.25f), FloatEq(0.75f),
                                          FloatEq(0.85f)));
  EXPECT_THAT(info.content_x, ElementsAre(FloatEq(0.15f), FloatEq(0.45f), FloatEq(0.75f),
                                          FloatEq(0.85f)));
  EXPECT_THAT(info.content_y, ElementsAre(FloatEq(0.15f), FloatEq(0.15f), FloatEq(0.85f),
                                          FloatEq(0.85f)));
  // pixel = (u * w - 0.5, v * h - 0.5).
  const glm::vec4 p = info.texture_to_pixel * glm::vec4(0.35f, 0.75f, 0, 1);
  EXPECT_NEAR(p.x, 3.0f, 1e-4);
  EXPECT_NEAR(p.y, 7.0f, 1e-4);
}

TEST(NinePatchInfoTest, OnlyOpaqueBlackIsAMarkerAndOnlyTheFirstRunCounts) {
  struct Case {
    const char* name;
    uint32_t almost;  // Painted at x = 2 in front of the real run at 3..5.
  };
  for (const Case& c : {Case{"alpha 254", 0x000000FE}, Case{"red 1", 0x010000FF}}) {
    BorderBitmap b = FullNinePatch();
    b.Set(2, 0, c.almost);
    NinePatchInfo info;
    int32_t start = -1, end = -1;
    EXPECT_TRUE(info.FindMarkerRun(b.Bitmap(), 1, &start, &end)) << c.name;
    EXPECT_EQ(start, 3) << c.name;
    EXPECT_EQ(end, 6) << c.name;
  }
  BorderBitmap two_runs = FullNinePatch();
  two_runs.Mark(1, 7, 9);
  NinePatchInfo info;
  int32_t start = -1, end = -1;
  EXPECT_TRUE(info.FindMarkerRun(two_runs.Bitmap(), 1, &start, &end));
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 6);
}

TEST(NinePatchInfoTest, MissingOrUnendedRunsAreNotValidButKeepTheSize) {
  BorderBitmap missing(12, 8);
  missing.Mark(1, 3, 6);
  missing.Mark(0, 2, 5);
  missing.Mark(2, 2, 5);  // No bottom run.
  BorderBitmap unended = FullNinePatch();
  unended.Mark(1, 3, 10);  // The top run reaches the last pixel.
  for (const BorderBitmap* b : {&missing, &unended}) {
    testing::LogCapture log;
    const testing::VectorClientBitmap bitmap = b->Bitmap();
    const NinePatchInfo info = NinePatchInfo::FromBitmap(bitmap);
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.size, glm::ivec2(bitmap.sizeInPx().width, bitmap.sizeInPx().height));
    EXPECT_TRUE(log.Contains("could not interpret (" + bitmap.ToString() + ") as a nine patch!"));
  }
}

TEST(NinePatchInfoTest, BitmapsThatCannotBeReadAreRefusedWithoutReadingPastTheBuffer) {
  testing::LogCapture log;
  // Claims 10 x 10 but holds a single row: the left column runs off the buffer.
  std::vector<uint8_t> one_row(40, 0);
  for (int x = 3; x < 6; ++x) one_row[static_cast<size_t>(x * 4 + 3)] = 0xFF;
  testing::VectorClientBitmap short_buffer(10, 10, BITMAP_FORMAT_RGBA_8888, one_row);
  EXPECT_FALSE(NinePatchInfo::FromBitmap(short_buffer).valid);
  EXPECT_TRUE(log.Contains("could not interpret png data. (bad format?)"));

  testing::VectorClientBitmap empty(0, 10, BITMAP_FORMAT_RGBA_8888, {});
  log.Clear();
  EXPECT_FALSE(NinePatchInfo::FromBitmap(empty).valid);
  EXPECT_TRUE(log.Contains("could not interpret (" + empty.ToString() + ") as a nine patch!"));
}

TEST(NinePatchGridTest, CellsDirectionsAndWorldRects) {
  const NinePatchInfo info = NinePatchInfo::FromBitmap(FullNinePatch().Bitmap());
  ASSERT_TRUE(info.valid);
  const NinePatchGrid grid(info);
  // The centre stretch cell lies between the inner markers on both axes.
  const rect centre = grid.TextureRect(1, 1);
  EXPECT_FLOAT_EQ(centre.Left(), 0.35f);
  EXPECT_FLOAT_EQ(centre.Right(), 0.65f);
  EXPECT_FLOAT_EQ(centre.Bottom(), 0.25f);
  EXPECT_FLOAT_EQ(centre.Top(), 0.75f);
  EXPECT_EQ(grid.Direction(0, 0), glm::vec2(-1, 1));
  EXPECT_EQ(grid.Direction(1, 1), glm::vec2(0, 0));
  EXPECT_EQ(grid.Direction(2, 2), glm::vec2(1, -1));

  const rect target(100, 100, 500, 400);
  const std::vector<rect> cells = grid.WorldRects(glm::vec2(1, 1), target);
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_TRUE(cells[4].IsZero());
  // Top-left corner: the stretch cell is 2 x 1 pixels.
  const rect tl = cells[0];
  EXPECT_FLOAT_EQ(tl.Width(), 2.0f);   // (0.35 - 0.15) * 10 pixels.
  EXPECT_FLOAT_EQ(tl.Height(), 1.0f);  // (0.25 - 0.15) * 10 pixels.
  // Placed outside the target corner (100, 400), then moved by the difference of the
  // stretch and content cells, (0.2 - 0.3, 0.1 - 0) * 10 pixels, against the direction:
  // one pixel further out on x and one pixel into the target on y.
  EXPECT_FLOAT_EQ(tl.Right(), 99.0f);
  EXPECT_FLOAT_EQ(tl.Bottom(), 399.0f);
  EXPECT_FLOAT_EQ(tl.Top(), 400.0f);
  // Edges span between the corners.
  EXPECT_FLOAT_EQ(cells[1].Left(), tl.Right());
  EXPECT_FLOAT_EQ(cells[1].Right(), cells[2].Left());
  EXPECT_FLOAT_EQ(cells[3].Top(), tl.Bottom());
  EXPECT_FLOAT_EQ(cells[3].Bottom(), cells[6].Top());
}

TEST(NinePatchTextureTest, NinePatchAssetsCarryTheirDescription) {
  testing::FakeGlContext context;
  context.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {64});
  orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
  const testing::VectorClientBitmap bitmap = FullNinePatch().Bitmap();
  NinePatchInfo info;

  Texture plain(gm);
  ASSERT_TRUE(plain.LoadFromBitmap(bitmap, TextureParams(kPlainImage)));
  EXPECT_FALSE(plain.GetNinePatchInfo(&info));

  Texture nine(gm);
  ASSERT_TRUE(nine.LoadFromBitmap(bitmap, TextureParams(kNinePatchImage)));
  ASSERT_TRUE(nine.GetNinePatchInfo(&info));
  EXPECT_THAT(info.stretch_x, ElementsAre(FloatEq(0.15f), FloatEq(0.35f), FloatEq(0.65f),
                                          FloatEq(0.85f)));
  // Moving a texture in leaves the description where it was read.
  Texture other(gm);
  other = std::move(nine);
  EXPECT_FALSE(other.GetNinePatchInfo(&info));
  EXPECT_TRUE(nine.GetNinePatchInfo(&info));

  // An unreadable border is logged and the texture loads anyway.
  testing::LogCapture log;
  Texture no_border(gm);
  EXPECT_TRUE(no_border.LoadFromBitmap(testing::VectorClientBitmap::Filled(4, 4, 0xFFFFFFFF),
                                       TextureParams(kNinePatchImage)));
  EXPECT_TRUE(no_border.IsValid());
  EXPECT_FALSE(no_border.GetNinePatchInfo(&info));
  EXPECT_FALSE(log.Messages(orel::base::kError).empty());
}

}  // namespace
}  // namespace corvane
