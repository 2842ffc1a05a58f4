/*
 * Checks the geometry of the region queries and what the scene graph returns for them. The first
 * tests build queries for a point, a rectangle, a segment and the camera's window, and compare the
 * rect and transform with values worked out by hand. The scene tests then pass such queries to the
 * graph, to show that a rotated band is matched by its true shape and that hidden elements stay
 * out. The hit sizes per input type are checked here too.
 */
#include "engine/scene/graph/region_query.h"

#include <vector>

#include "engine/camera/camera.h"
#include "engine/realtime/hit_sizes.h"
#include "test_support/scene_graph_fixture.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using input::InputType;

// Compares within 1e-4 because the sides of a rotated query come out of floating-point rotation
// and are rarely exact. The whole rect is printed on failure, since one wrong side seldom explains
// itself.
void ExpectRect(const rect& r, float left, float bottom, float right, float top) {
  EXPECT_NEAR(r.Left(), left, 1e-4f) << r.ToString();
  EXPECT_NEAR(r.Bottom(), bottom, 1e-4f) << r.ToString();
  EXPECT_NEAR(r.Right(), right, 1e-4f) << r.ToString();
  EXPECT_NEAR(r.Top(), top, 1e-4f) << r.ToString();
}

// The world rectangle covered by the query: its rect's corners placed by its transform.
rect Covered(const RegionQuery& q) {
  return q.region.Transform(q.transform);
}

// A freshly built query restricts nothing: it accepts every visibility and its filter is empty.
void ExpectPlain(const RegionQuery& q) {
  EXPECT_EQ(q.visibility, kVisibilityAll);
  EXPECT_FALSE(q.filter);
}

TEST(HitSizesTest, DependOnTheInputType) {
  struct Case {
    InputType type;
    float touch;
    float stroke;
  };
  // Touch is the one type with larger radii; Invalid must get the same values as mouse and pen.
  for (const Case& c : {Case{InputType::Touch, 0.6f, 0.3f}, Case{InputType::Mouse, 0.3f, 0.2f},
                        Case{InputType::Pen, 0.3f, 0.2f}, Case{InputType::Invalid, 0.3f, 0.2f}}) {
    EXPECT_EQ(TouchRadiusCm(c.type), c.touch) << static_cast<int>(c.type);
    EXPECT_EQ(StrokeRadiusCm(c.type), c.stroke) << static_cast<int>(c.type);
  }
}

TEST(RegionQueryTest, AroundIsASquareOfTheFullSize) {
  const RegionQuery q = RegionQuery::Around(glm::vec2(10, 20), 2);
  ExpectPlain(q);
  EXPECT_EQ(q.transform, glm::mat4(1.0f));
  // The size is the full side, not a radius: size 2 around (10, 20) reaches 1 to each side, giving
  // 9 to 11 and 19 to 21.
  ExpectRect(q.region, 9, 19, 11, 21);
}

TEST(RegionQueryTest, CenteredOnRaisesSmallSidesToTheMinimum) {
  const RegionQuery big = RegionQuery::CenteredOn(rect(0, 0, 10, 4), 2);
  ExpectPlain(big);
  ExpectRect(big.region, 0, 0, 10, 4);
  // An empty rect grows about its centre: both sides go from 0 to 2, so the point (5, 5) becomes 4
  // to 6.
  ExpectRect(RegionQuery::CenteredOn(rect(5, 5, 5, 5), 2).region, 4, 4, 6, 6);
  // A thin band keeps its length and gets the minimum thickness.
  ExpectRect(RegionQuery::CenteredOn(rect(0, 3, 10, 3), 1).region, 0, 2.5f, 10, 3.5f);
}

TEST(RegionQueryTest, AlongSegmentCoversTheSegmentWithHalfWidthMargins) {
  const RegionQuery horizontal = RegionQuery::AlongSegment({0, 0}, {4, 0}, 1);
  ExpectPlain(horizontal);
  // Half the width is added at the ends as well as at the sides: length 4 and width 1 give a 5 by
  // 1 band.
  ExpectRect(Covered(horizontal), -0.5f, -0.5f, 4.5f, 0.5f);

  // Rotated by 90 degrees about (0, 2): the long side runs along y.
  const RegionQuery vertical = RegionQuery::AlongSegment({0, 0}, {0, 4}, 1);
  // The rect is in the band's own frame, centred on the origin with its length along x: (4 + 1) /
  // 2 = 2.5 and 1 / 2 = 0.5.
  ExpectRect(vertical.region, -2.5f, -0.5f, 2.5f, 0.5f);
  ExpectRect(Covered(vertical), -0.5f, -0.5f, 0.5f, 4.5f);
  // The transform must take the local origin to the middle of the segment.
  const glm::vec4 mid = vertical.transform * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(mid.x, 0, 1e-5f);
  EXPECT_NEAR(mid.y, 2, 1e-5f);

  // A segment without length has no direction, so it must fall back to the square around its
  // point.
  const RegionQuery point = RegionQuery::AlongSegment({3, 3}, {3, 3}, 0.5f);
  const RegionQuery around = RegionQuery::Around({3, 3}, 0.5f);
  EXPECT_EQ(point.region, around.region);
  EXPECT_EQ(point.transform, around.transform);
}

TEST(RegionQueryTest, ViewWindowIsTheCamerasWorldWindow) {
  Camera camera;
  camera.SetWorldWindow(rect(-5, -5, 15, 15));
  const RegionQuery q = RegionQuery::ViewWindow(camera);
  ExpectPlain(q);
  EXPECT_EQ(q.region, camera.WorldWindow());
}

class RegionQuerySceneTest : public testing::SceneGraphTest {};

TEST_F(RegionQuerySceneTest, DiagonalSegmentFindsOnlyElementsAlongIt) {
  // The band from (0,0) to (10,10) with width 1 covers (5,5) but not (8,2), although the
  // axis-aligned bounds of the band would.
  const ElementId on = Add("on", rect(4.9f, 4.9f, 5.1f, 5.1f));
  // The point (8, 2) lies 6 / sqrt(2), about 4.2, from the diagonal, while the band reaches only
  // 0.5 to each side.
  const ElementId off = Add("off", rect(7.9f, 1.9f, 8.1f, 2.1f));
  std::vector<ElementId> found;
  graph_->ElementsInRegion(RegionQuery::AlongSegment({0, 0}, {10, 10}, 1), &found);
  EXPECT_EQ(found, std::vector<ElementId>{on});
  (void)off;
}

TEST_F(RegionQuerySceneTest, HiddenElementsAreInNoRegion) {
  const ElementId a = Add("a", rect(0, 0, 1, 1));
  graph_->SetElementVisibility(a, kVisibilityNone);
  std::vector<ElementId> found;
  // All three queries overlap the unit square (this one spans -1.5 to 2.5 on both axes), so only
  // the visibility can keep the element out.
  graph_->ElementsInRegion(RegionQuery::Around({0.5f, 0.5f}, 4), &found);
  graph_->ElementsInRegion(RegionQuery::CenteredOn(rect(0, 0, 1, 1), 1), &found);
  graph_->ElementsInRegion(RegionQuery::AlongSegment({-1, 0.5f}, {2, 0.5f}, 1), &found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace corvane
