/*
 * Checks the flattening of paths by looking at the points that GetVertices returns. The cases
 * cover the sample positions of both curve kinds, the current point carried from one command to
 * the next, the splitting into polylines, and a path that begins without a move.
 */
#include "engine/geometry/primitives/bezier.h"

#include <cstring>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

std::vector<glm::vec2> Positions(const std::vector<vertex>& verts) {
  std::vector<glm::vec2> out;
  for (const vertex& v : verts) out.push_back(v.position);
  return out;
}

// For sampled points, whose arithmetic may round; points that must be exact are compared with
// EXPECT_EQ.
void ExpectNear(glm::vec2 actual, glm::vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6);
  EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

TEST(BezierTest, CubicAddsTwentyPointsEndingExactlyAtTheEnd) {
  Bezier bezier;
  bezier.MoveTo(glm::vec2(0, 0));
  bezier.CurveTo(glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0));
  std::vector<std::vector<vertex>> lines = bezier.GetVertices();
  ASSERT_EQ(lines.size(), 1u);
  std::vector<glm::vec2> points = Positions(lines[0]);
  ASSERT_EQ(points.size(), 21u);
  EXPECT_EQ(points[0], glm::vec2(0, 0));
  // Index 10 is t = 0.5, since index 0 holds the move: x = 0.375 + 0.125 and y = 0.375 + 0.375.
  ExpectNear(points[10], glm::vec2(0.5f, 0.75f));
  EXPECT_EQ(points[20], glm::vec2(1, 0));
  // Each point is the cubic at t = i / 20.
  for (int i = 1; i <= 20; ++i) {
    float t = i / 20.0f, s = 1 - t;
    // The term of the start point is left out because that point is the origin.
    glm::vec2 expected = 3 * s * s * t * glm::vec2(0, 1) + 3 * s * t * t * glm::vec2(1, 1) +
                         t * t * t * glm::vec2(1, 0);
    ExpectNear(points[i], expected);
  }
  // Only positions are set.
  vertex plain(points[5]);
  // Compares whole vertices byte by byte, so a field other than the position that differed from a
  // plain vertex would show up.
  EXPECT_EQ(memcmp(&lines[0][5], &plain, sizeof(vertex)), 0);
}

TEST(BezierTest, QuadraticStartsFromTheCurrentPoint) {
  Bezier bezier;
  bezier.SetNumEvalPoints(4);
  bezier.MoveTo(glm::vec2(0, 0));
  bezier.QuadTo(glm::vec2(1, 2), glm::vec2(2, 0));
  bezier.LineTo(glm::vec2(5, 5));
  bezier.QuadTo(glm::vec2(6, 5), glm::vec2(6, 6));
  std::vector<glm::vec2> points = Positions(bezier.GetVertices()[0]);
  // One point from the move, four from each curve and one from the line.
  ASSERT_EQ(points.size(), 10u);
  ExpectNear(points[1], glm::vec2(0.5f, 0.75f));
  ExpectNear(points[2], glm::vec2(1, 1));  // t = 0.5
  EXPECT_EQ(points[4], glm::vec2(2, 0));
  EXPECT_EQ(points[5], glm::vec2(5, 5));
  // Index 7 is the second sample of the second curve, t = 0.5: x = 0.25 * 5 + 0.5 * 6 + 0.25 * 6.
  ExpectNear(points[7], glm::vec2(5.75f, 5.25f));  // From (5, 5), not from (0, 0).
  EXPECT_EQ(points[9], glm::vec2(6, 6));
}

TEST(BezierTest, PolylinesFollowMovesAndCloses) {
  Bezier bezier;
  // The second move finds this point already stored, so (9, 9) stays behind as a polyline of its
  // own.
  bezier.MoveTo(glm::vec2(9, 9));
  bezier.MoveTo(glm::vec2(1, 1));
  bezier.LineTo(glm::vec2(2, 1));
  bezier.LineTo(glm::vec2(2, 2));
  bezier.Close();
  // With a count of zero or below the curve loops don't run, so nothing may follow the closing (1,
  // 1).
  bezier.SetNumEvalPoints(0);
  bezier.CurveTo(glm::vec2(7, 7), glm::vec2(8, 8), glm::vec2(9, 9));
  bezier.QuadTo(glm::vec2(7, 7), glm::vec2(9, 9));
  bezier.SetNumEvalPoints(-3);
  bezier.QuadTo(glm::vec2(7, 7), glm::vec2(9, 9));
  std::vector<std::vector<vertex>> lines = bezier.GetVertices();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Positions(lines[0]), std::vector<glm::vec2>({{9, 9}}));
  EXPECT_EQ(Positions(lines[1]), std::vector<glm::vec2>({{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
}

TEST(BezierTest, PathWithoutMoveStartsAtTheOrigin) {
  Bezier bezier;
  EXPECT_EQ(bezier.GetVertices().size(), 1u);
  EXPECT_TRUE(bezier.GetVertices()[0].empty());
  bezier.SetNumEvalPoints(2);
  bezier.QuadTo(glm::vec2(1, 2), glm::vec2(2, 0));
  // No move has set a sub-path start, so closing returns to its initial value, the origin.
  bezier.Close();
  EXPECT_EQ(Positions(bezier.GetVertices()[0]),
            std::vector<glm::vec2>({{1, 1}, {2, 0}, {0, 0}}));
}

}  // namespace
}  // namespace corvane
