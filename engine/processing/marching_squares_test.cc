/*
 * Draws small images as rows of text, runs the boundary tracer on them and checks the grid points
 * that come back. One test feeds the 16 corner codes straight to the direction choice; the others
 * go through the full scan and look at point counts, starting points and order. Signed areas tell
 * outer boundaries from holes, since the two are walked in opposite senses. The length limit is
 * tried on tall one-pixel columns built directly.
 */
#include "engine/processing/marching_squares.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kIn = 0xFF000000u;

// An image from rows of text: '#' inside, anything else outside.
TexturePixels Image(const std::vector<std::string>& rows) {
  // Rows must have equal length: the width comes from the first one, and pixels are later found at
  // y * width + x.
  TexturePixels image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) image.pixels.push_back(c == '#' ? kIn : 0u);
  return image;
}

std::vector<Boundary> Trace(const TexturePixels& image) {
  // PixelMatches keeps a reference to the image, which therefore has to outlive the scan; the
  // boundaries returned hold their own points.
  return FindBoundaries(PixelMatches{kIn, image});
}

// Twice the signed area in grid coordinates (y drawn downward): positive for a walk
// that is clockwise in the picture.
long SignedArea2(const Boundary& b) {
  // Shoelace sum; the modulo closes the walk from its last point to its first. The unit square
  // (1,1), (2,1), (2,2), (1,2) gives -1 + 2 + 2 - 1 = 2, twice its area.
  long sum = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const glm::ivec2 p = b[i], q = b[(i + 1) % b.size()];
    sum += static_cast<long>(p.x) * q.y - static_cast<long>(q.x) * p.y;
  }
  return sum;
}

TEST(MarchingSquaresTest, DirectionTable) {
  // The four pixels around grid point (1, 1) of a 2 x 2 image, set from the code bits.
  struct Row {
    int code;
    Direction dir;
    Direction after_down;  // For saddle 5.
    Direction after_left;  // For saddle 10.
  };
  const Direction D = Direction::Down, R = Direction::Right, U = Direction::Up,
                  L = Direction::Left, X = Direction::Unknown;
  // The previous direction matters only for saddles 5 and 10. Code 6, for example, fails the Down
  // and Right tests, then 6 & 3 == 2 gives Up.
  const Row table[] = {{0, X, X, X},  {1, L, L, L},  {2, U, U, U},  {3, L, L, L},
                       {4, R, R, R},  {5, R, L, R},  {6, U, U, U},  {7, L, L, L},
                       {8, D, D, D},  {9, D, D, D},  {10, D, D, U}, {11, D, D, D},
                       {12, R, R, R}, {13, R, R, R}, {14, U, U, U}, {15, X, X, X}};
  for (const Row& row : table) {
    std::vector<std::string> rows = {"..", ".."};
    if (row.code & 1) rows[0][0] = '#';
    if (row.code & 2) rows[0][1] = '#';
    if (row.code & 4) rows[1][1] = '#';
    if (row.code & 8) rows[1][0] = '#';
    const TexturePixels image = Image(rows);
    const PixelMatches inside{kIn, image};
    const glm::ivec2 p(1, 1);
    EXPECT_EQ(CellCode(inside, p), row.code);
    EXPECT_EQ(NextDirection(inside, p, Direction::Unknown), row.dir) << row.code;
    EXPECT_EQ(NextDirection(inside, p, Direction::Down), row.after_down) << row.code;
    EXPECT_EQ(NextDirection(inside, p, Direction::Left), row.after_left) << row.code;
  }
}

TEST(MarchingSquaresTest, ABlockAwayFromTheBorderAndAtACorner) {
  auto inner = Trace(Image({".....", ".###.", ".###.", ".###.", "....."}));
  ASSERT_EQ(inner.size(), 1u);
  // Straight runs are not merged: a 3 x 3 block yields one point per unit of its perimeter, 4 * 3.
  EXPECT_EQ(inner[0].size(), 12u);
  EXPECT_EQ(inner[0][0], glm::ivec2(1, 1));
  EXPECT_GT(SignedArea2(inner[0]), 0) << "outer boundaries run clockwise";

  auto corner = Trace(Image({"##...", "##...", ".....", "....."}));
  ASSERT_EQ(corner.size(), 1u);
  EXPECT_EQ(corner[0].size(), 8u);
}

TEST(MarchingSquaresTest, EmptyAndFullImages) {
  EXPECT_THAT(Trace(Image({"....", "...."})), IsEmpty());
  EXPECT_THAT(Trace(TexturePixels()), IsEmpty());

  auto full = Trace(Image({"####", "####", "####"}));
  ASSERT_EQ(full.size(), 1u);
  // The walk uses grid points at x = 4 and y = 3, one past the last pixel, so the scanned grid is
  // one larger than the image each way.
  EXPECT_EQ(full[0].size(), 2u * (4 + 3));
  EXPECT_EQ(full[0][0], glm::ivec2(0, 0));
  EXPECT_EQ(full[0][1], glm::ivec2(1, 0)) << "the first step goes right";
}

TEST(MarchingSquaresTest, RingGivesOuterBoundaryThenItsHole) {
  auto ring = Trace(Image({
      "#######",
      "#######",
      "##...##",
      "##...##",
      "##...##",
      "#######",
      "#######",
  }));
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0][0], glm::ivec2(0, 0));
  EXPECT_EQ(ring[0].size(), 28u);
  EXPECT_EQ(ring[1].size(), 12u);
  EXPECT_GT(SignedArea2(ring[0]), 0);
  EXPECT_LT(SignedArea2(ring[1]), 0) << "holes run the other way";
  // The hole's area is negative, so the sum is twice the number of inside pixels: 98 - 18 = 80.
  EXPECT_EQ(SignedArea2(ring[0]) + SignedArea2(ring[1]), 2 * (49 - 9));
}

TEST(MarchingSquaresTest, BlocksTouchingAtACornerAreSeparate) {
  auto blocks = Trace(Image({"##..", "##..", "..##", "..##"}));
  ASSERT_EQ(blocks.size(), 2u);
  // Point (2, 2) has code 5. The first walk arrives going Down and turns Left, the second arrives
  // going Up and turns Right, so each stays with its own block. The second is still found although
  // (2, 2) is already visited, because the scan starts it at (3, 2).
  EXPECT_THAT(blocks[0], ::testing::Contains(glm::ivec2(2, 2)));
  EXPECT_THAT(blocks[1], ::testing::Contains(glm::ivec2(2, 2)));
}

// A column whose boundary (2 * (1 + 37501) points) is longer than the limit is dropped,
// and dropped once: the scan does not walk it again from each of its points.
TEST(MarchingSquaresTest, OverlongBoundaryIsDropped) {
  TexturePixels column;
  column.width = 1;
  column.height = 37501;
  column.pixels.assign(37501, kIn);
  EXPECT_THAT(Trace(column), IsEmpty());
  EXPECT_THAT(TraceBoundary(PixelMatches{kIn, column}, glm::ivec2(0, 0)), IsEmpty());

  column.height = 37499;  // 75000 points: kept.
  column.pixels.resize(37499);
  // The return to the start is tested before the step is counted, so a boundary of exactly 75000
  // points passes.
  auto kept = Trace(column);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].size(), 75000u);
}

TEST(MarchingSquaresTest, OnlyTheExactValueIsInside) {
  TexturePixels image = Image({"...", ".#.", "..."});
  // Both altered pixels differ from kIn by one bit and touch the centre pixel diagonally; a looser
  // match would add boundaries.
  image.pixels[0] = 0xFE000000u;
  image.pixels[2] = 0xFF000001u;
  auto b = Trace(image);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].size(), 4u);
  EXPECT_THAT(b[0], ElementsAre(glm::ivec2(1, 1), glm::ivec2(2, 1), glm::ivec2(2, 2),
                                glm::ivec2(1, 2)));
}

}  // namespace
}  // namespace corvane
