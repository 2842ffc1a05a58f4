#include "engine/geometry/spatial/texture_rtree_creator.h"

#include <string>
#include <vector>

#include "engine/geometry/spatial/rtree.h"
#include "engine/processing/marching_squares.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"

namespace corvane {
namespace spatial {
namespace {

constexpr uint32_t kOpaque = 0xFF112233u;

// '#' opaque, 'a' alpha 1, 'c' alpha 0 with colour, '.' transparent.
TexturePixels Image(const std::vector<std::string>& rows) {
  TexturePixels image;
  image.height = static_cast<int>(rows.size());
  image.width = static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) {
      image.pixels.push_back(c == '#' ? kOpaque : c == 'a' ? 0x01000000u : c == 'c' ? 0x00FFFFFFu : 0u);
    }
  }
  return image;
}

std::vector<std::string> Rows(const TexturePixels& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t w = image.pixels[y * image.width + x];
      row += w == 0xFF000000u ? '#' : w == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(DilateAlphaTest, GrowsVisiblePixelsByOne) {
  EXPECT_EQ(Rows(DilateAlpha(Image({".....", ".....", "..a..", ".....", "....c"}))),
            (std::vector<std::string>{".....", ".###.", ".###.", ".###.", "....."}));
  EXPECT_EQ(Rows(DilateAlpha(Image({"#...", "....", "...."}))),
            (std::vector<std::string>{"##..", "##..", "...."}));
  EXPECT_TRUE(DilateAlpha(TexturePixels()).pixels.empty());
}

TEST(DilateAlphaTest, ClosesGapsOfUpToTwoPixels) {
  auto count = [](const std::string& row) {
    const TexturePixels dilated = DilateAlpha(Image({row}));
    return FindBoundaries(PixelMatches{0xFF000000u, dilated}).size();
  };
  EXPECT_EQ(count(".#..#."), 1u);
  EXPECT_EQ(count(".#...#."), 2u);
}

// Index space is the packed textured space over (0, 0)-(w, h); this maps texels into it.
glm::mat4 FromTexels(int w, int h) {
  return glm::scale(glm::mat4(1), glm::vec3(4095.0f / w, 4095.0f / h, 1));
}

bool HitsTexel(SpatialIndex& index, int w, int h, float x, float y) {
  return index.Intersects(rect(x - 0.05f, y - 0.05f, x + 0.05f, y + 0.05f), FromTexels(w, h));
}

TEST(BuildTextureIndexTest, SinglePixelGivesASquareOfTwoTriangles) {
  TexturePixels image = Image({".......", ".......", ".......", "...#...", ".......",
                               ".......", "......."});
  std::shared_ptr<SpatialIndex> index = BuildTextureIndex(image, 7, 7);
  ASSERT_TRUE(index);
  EXPECT_EQ(static_cast<RTree&>(*index).size(), 2u);
  const rect bounds = index->Bounds(glm::inverse(FromTexels(7, 7)));
  EXPECT_NEAR(bounds.Left(), 2, 1e-3);
  EXPECT_NEAR(bounds.Right(), 5, 1e-3);
  EXPECT_NEAR(bounds.Bottom(), 2, 1e-3);
  EXPECT_NEAR(bounds.Top(), 5, 1e-3);
}

TEST(BuildTextureIndexTest, RingLeavesItsCentreEmpty) {
  // The dilation narrows the hole by one texel on each side, and the simplification
  // drops outlines of a texel, so the hole must be wider than 3 texels to stay open.
  TexturePixels image = Image({
      "###########",
      "###########",
      "##.......##",
      "##.......##",
      "##.......##",
      "##.......##",
      "##.......##",
      "##.......##",
      "##.......##",
      "###########",
      "###########",
  });
  std::shared_ptr<SpatialIndex> index = BuildTextureIndex(image, 11, 11);
  ASSERT_TRUE(index);
  EXPECT_FALSE(HitsTexel(*index, 11, 11, 5.5f, 5.5f)) << "the hole";
  EXPECT_TRUE(HitsTexel(*index, 11, 11, 1, 5.5f)) << "the ring";
  EXPECT_TRUE(HitsTexel(*index, 11, 11, 5.5f, 10)) << "the ring";
}

TEST(BuildTextureIndexTest, OpaqueImagesAndDegenerateOnes) {
  std::shared_ptr<SpatialIndex> full = BuildTextureIndex(Image({"###", "###"}), 3, 2);
  ASSERT_TRUE(full);
  EXPECT_EQ(static_cast<RTree&>(*full).size(), 2u);
  EXPECT_EQ(full->Bounds(glm::mat4(1)), rect(0, 0, 4095, 4095));

  // Outlines that simplify to two points give no triangle, and no index (rather than an
  // index over nothing, which cannot be built).
  EXPECT_FALSE(BuildTextureIndex(Image({"#"}), 1, 1));
  EXPECT_FALSE(BuildTextureIndex(Image({"#", "#"}), 1, 2));
  EXPECT_FALSE(BuildTextureIndex(Image({"...", "..."}), 3, 2));
  EXPECT_FALSE(BuildTextureIndex(TexturePixels(), 0, 0));
}

TEST(BuildTextureIndexTest, FirstRowEndsUpAtTheTop) {
  TexturePixels image = Image({"#........", ".........", ".........", ".........",
                               ".........", ".........", ".........", ".........", "........."});
  std::shared_ptr<SpatialIndex> index = BuildTextureIndex(image, 9, 9);
  ASSERT_TRUE(index);
  EXPECT_TRUE(HitsTexel(*index, 9, 9, 0.5f, 8.5f));
  EXPECT_FALSE(HitsTexel(*index, 9, 9, 0.5f, 0.5f));
}

// Large textures are traced at no more than 2048 texels a side, and the outline is
// scaled back to the texture's texels.
TEST(BuildTextureIndexTest, LargeTexturesAreReducedAndScaledBack) {
  TexturePixels image;
  image.width = 6000;
  image.height = 6;
  image.pixels.assign(6000 * 6, 0u);
  for (int x = 2400; x < 3600; ++x) image.pixels[3 * 6000 + x] = kOpaque;
  const TexturePixels reduced = ReduceForTracing(image);
  EXPECT_EQ(reduced.width, 2000);
  EXPECT_EQ(reduced.height, 2);
  EXPECT_EQ(ReduceForTracing(Image({"#."})).pixels, Image({"#."}).pixels) << "small: unchanged";

  std::shared_ptr<SpatialIndex> index = BuildTextureIndex(reduced, 6000, 6);
  ASSERT_TRUE(index);
  const rect bounds = index->Bounds(glm::inverse(FromTexels(6000, 6)));
  // The visible run, widened by the one-pixel dilation (three texels at this scale).
  EXPECT_NEAR(bounds.Left(), 2400 - 3, 1);
  EXPECT_NEAR(bounds.Right(), 3600 + 3, 1);
  EXPECT_TRUE(HitsTexel(*index, 6000, 6, 3000, 2.5f));
  EXPECT_FALSE(HitsTexel(*index, 6000, 6, 1000, 2.5f));
}

}  // namespace
}  // namespace spatial
}  // namespace corvane
