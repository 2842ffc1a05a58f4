/*
 * Checks the building blocks of MG2 coding one at a time on small hand-worked inputs, with no
 * context or stream involved. The grid cases take a CtmGrid from CtmSetupGrid or fill it by hand,
 * then map points to cells and cells back to corners. Floats are matched exactly, so a change in
 * the order of arithmetic can fail a case.
 */
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

TEST(Mg2GridTest, EightVerticesSpanningAUnitSquare) {
  std::vector<float> vertices;
  for (int i = 0; i < 8; ++i) {
    vertices.insert(vertices.end(), {static_cast<float>(i % 2), static_cast<float>(i / 4), 0});
  }
  vertices[3 * 2] = 0.5f;  // an inner point keeps the bounds
  CtmGrid grid;
  CtmSetupGrid(vertices.data(), 8, &grid);
  EXPECT_THAT(grid.division, ElementsAre(5u, 5u, 1u));
  EXPECT_THAT(grid.min, ElementsAre(0, 0, 0));
  EXPECT_THAT(grid.max, ElementsAre(1, 1, 0));
  EXPECT_THAT(grid.size, ElementsAre(0.2f, 0.2f, 0.0f));
  // A flat axis divides 0 by 0: cell 0 on z. The far corner lands in the last cell.
  const float corner[3] = {1, 1, 0};
  // On x and y, 1 / 0.2 gives 5, one past the last cell, so the index must be held to 4.
  EXPECT_EQ(CtmPointToGridIndex(grid, corner), 4u + 5u * 4u);
  const float inner[3] = {0.45f, 0.2f, 0};
  EXPECT_EQ(CtmPointToGridIndex(grid, inner), 2u + 5u * 1u);
}

TEST(Mg2GridTest, AllVerticesInOnePoint) {
  const std::vector<float> vertices = {0.5f, 0.25f, 2, 0.5f, 0.25f, 2, 0.5f, 0.25f, 2};
  CtmGrid grid;
  CtmSetupGrid(vertices.data(), 3, &grid);
  EXPECT_THAT(grid.division, ElementsAre(4u, 4u, 4u));
  EXPECT_THAT(grid.size, ElementsAre(0, 0, 0));
  // Here 0 / 0 must give the last cell, 3 of 4, on each axis: index 63.
  EXPECT_EQ(CtmPointToGridIndex(grid, vertices.data()), 3u + 4u * (3u + 4u * 3u));
}

TEST(Mg2GridTest, CellOrigins) {
  CtmGrid grid;
  grid.min[0] = -1;
  grid.min[1] = 2;
  grid.min[2] = 0;
  grid.division[0] = 5;
  grid.division[1] = 3;
  grid.division[2] = 2;
  grid.size[0] = 0.5f;
  grid.size[1] = 0.25f;
  grid.size[2] = 4;
  float origin[3];
  // Index 29 splits with x fastest: 29 = 4 + 5 × 2 + 15 × 1, so x is -1 + 4 × 0.5 = 1.
  CtmGridIndexToPoint(grid, 4 + 5 * (2 + 3 * 1), origin);
  EXPECT_THAT(origin, ElementsAre(1.0f, 2.5f, 4.0f));
}

TEST(Mg2TriangleTest, RotationPutsTheSmallestIndexFirst) {
  // {1, 9, 4} must stay unsorted, since swapping 9 and 4 would flip the winding.
  const struct {
    CTMuint in[3];
    CTMuint out[3];
  } cases[] = {{{7, 2, 5}, {2, 5, 7}}, {{7, 9, 2}, {2, 7, 9}}, {{1, 9, 4}, {1, 9, 4}},
               {{3, 3, 1}, {1, 3, 3}}, {{2, 2, 2}, {2, 2, 2}}};
  for (const auto& c : cases) {
    CTMuint t[3] = {c.in[0], c.in[1], c.in[2]};
    CtmRotateTriangle(t);
    EXPECT_THAT(t, ElementsAre(c.out[0], c.out[1], c.out[2])) << c.in[0] << c.in[1] << c.in[2];
  }
}

TEST(Mg2TriangleTest, DeltaCoding) {
  std::vector<CTMuint> t = {2, 5, 7, 2, 6, 8, 3, 4, 9};
  CtmMakeIndexDeltas(t.data(), 3);
  // The second triangle shares first index 2, so its middle value is 6 - 5 = 1, against the
  // previous triangle; the third starts anew with 4 - 3 = 1. Last values are relative to their own
  // first index: 8 - 2 = 6.
  EXPECT_THAT(t, ElementsAre(2, 3, 5, 0, 1, 6, 1, 1, 6));
  CtmRestoreIndices(t.data(), 3);
  EXPECT_THAT(t, ElementsAre(2, 5, 7, 2, 6, 8, 3, 4, 9));
}

TEST(Mg2VertexTest, XDeltaAddsToThePreviousVertexInTheSameCell) {
  CtmGrid grid;  // one cell of size 0 at the origin
  const CTMuint ints[] = {5, 1, 2, 3, 4, 0, 7, 0, 0};
  const CTMuint cells[] = {0, 0, 1};
  grid.division[0] = 2;
  grid.size[0] = 10;
  float vertices[9];
  CtmRestoreVertices(grid, 0.5f, ints, cells, 3, vertices);
  // d = 5, then 5 + 3 = 8 in the same cell, then 7 afresh in the next cell.
  EXPECT_THAT(vertices, ElementsAre(2.5f, 0.5f, 1.0f, 4.0f, 2.0f, 0.0f, 13.5f, 0.0f, 0.0f));
}

TEST(Mg2VertexTest, Rounding) {
  // Halves go up, so -0.5 gives 0, where std::round would give -1.
  const struct {
    float in;
    int32_t out;
  } cases[] = {{0.49f, 0}, {0.5f, 1}, {-0.5f, 0}, {-0.51f, -1}, {3e9f, INT32_MAX},
               {-3e9f, INT32_MIN}, {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(CtmRound(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane
