/*
 * Asks the scene graph what lies in a region, how large it is and how it is drawn, and checks the
 * answers against hand-computed cases and a randomised comparison. Helpers build region queries, a
 * rectangle plus an optional transform, visibility and filter, which go to the listing, topmost
 * and single-element calls. Results depend on the z-order, which follows the order of adding
 * unless an element is put below another. The last tests cover the lists of drawables and
 * listeners that the graph keeps.
 */
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/spatial/rtree.h"
#include "engine/scene/graph/scene_graph.h"
#include "test_support/scene_graph_fixture.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using ::corvane::testing::SceneGraphTest;
using Strings = std::vector<std::string>;

constexpr float kHalfPi = 1.57079632679f;

// Queries take an area, so a point becomes a rectangle with sides of 0.1. Points in the tests keep
// well away from shape edges so that this size does not matter.
RegionQuery PointQuery(glm::vec2 p, ElementVisibility visibility = kVisibilityAll) {
  RegionQuery query;
  query.region = rect::CreateAtPoint(p, 0.1f, 0.1f);
  query.visibility = visibility;
  return query;
}

// A region along the segment a-b, `width` wide: centred at the origin, lengthwise along x,
// carried to the segment by translation times rotation.
RegionQuery SegmentQuery(glm::vec2 a, glm::vec2 b, float width) {
  RegionQuery query;
  const glm::vec2 d = b - a;
  // Adding the width lets the region reach half a width past both ends. From (-0.5, 2) to (-0.5,
  // 8) with width 0.2 the length is 6.2, covering y from 1.9 to 8.1.
  const float length = glm::length(d) + width;
  query.region = rect(-length / 2, -width / 2, length / 2, width / 2);
  const glm::vec2 mid = (a + b) * 0.5f;
  // glm multiplies on the right, so the rectangle is turned about its own centre first and then
  // moved. The other order would swing the midpoint around the origin.
  query.transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(mid, 0)),
                                std::atan2(d.y, d.x), glm::vec3(0, 0, 1));
  return query;
}

// Three overlapping unit squares: X at the bottom, then Y, then Z on top.
class SceneGraphQueryTest : public SceneGraphTest {
 protected:
  void AddXYZ() {
    x_ = Add("x");
    y_ = Add("y");
    z_ = Add("z");
  }
  // Set by AddXYZ, which a test must call before using them.
  ElementId x_, y_, z_;
};

// Listings append to the output from bottom to top and do not clear it, which the sentinel shows.
// The topmost query gives the last id that such a listing would add.
TEST_F(SceneGraphQueryTest, RegionQueriesWalkTheZOrder) {
  AddXYZ();
  const ElementId sentinel(ElementId::kPoly, 99);
  std::vector<ElementId> out = {sentinel};
  graph_->ElementsInRegion(PointQuery(glm::vec2(0.5f, 0.5f)), &out);
  EXPECT_EQ(out, (std::vector<ElementId>{sentinel, x_, y_, z_}));

  ElementId top;
  ASSERT_TRUE(graph_->TopElementInRegion(PointQuery(glm::vec2(0.5f, 0.5f)), &top));
  EXPECT_EQ(top, z_);
  graph_->SetElementVisibility(z_, kVisibilityNone);
  ASSERT_TRUE(graph_->TopElementInRegion(PointQuery(glm::vec2(0.5f, 0.5f)), &top));
  EXPECT_EQ(top, y_);

  // A filter rejecting Y, which is now on top of what can be found.
  graph_->RemoveElements(z_, SourceDetails::FromEngine());
  // With z removed and y rejected by the filter, the search has to go on down to x instead of
  // stopping at the first element it meets.
  RegionQuery filtered = PointQuery(glm::vec2(0.5f, 0.5f));
  filtered.filter = [this](ElementId id) { return id != y_; };
  ASSERT_TRUE(graph_->TopElementInRegion(filtered, &top));
  EXPECT_EQ(top, x_);

  // A miss leaves `out` as it was.
  ElementId untouched = sentinel;
  EXPECT_FALSE(graph_->TopElementInRegion(PointQuery(glm::vec2(5, 5)), &untouched));
  EXPECT_EQ(untouched, sentinel);
}

// The order of the three tests shows in what the filter sees. Hidden y never reaches it, so
// visibility comes first; x and z do although the region misses both, so the index comes last. A
// filter must therefore expect ids that lie outside the region.
TEST_F(SceneGraphQueryTest, VisibilityThenFilterThenIndex) {
  AddXYZ();
  graph_->SetElementVisibility(y_, kVisibilityNone);
  std::vector<ElementId> filtered_ids;
  RegionQuery query = PointQuery(glm::vec2(5, 5));  // Hits nothing.
  query.filter = [&filtered_ids](ElementId id) {
    filtered_ids.push_back(id);
    // True for every real id, so the filter only records and rejects nothing.
    return id != ElementId();
  };
  std::vector<ElementId> out;
  graph_->ElementsInRegion(query, &out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(filtered_ids, (std::vector<ElementId>{x_, z_}));
}

// kVisibilityRenderer matches only the element with its normal visibility, while kVisibilityAll
// matches every one that is not kVisibilityNone. Region queries and z-order listings must agree on
// this.
TEST_F(SceneGraphQueryTest, RenderersSkipTemporaryVisibilities) {
  const ElementId drawn_elsewhere = Add("one");
  const ElementId moving = Add("two");
  const ElementId erased = Add("zero");
  const ElementId normal = Add("four");
  graph_->SetElementVisibility(drawn_elsewhere, kVisibilityDrawable);
  graph_->SetElementVisibility(moving, kVisibilityManipulated);
  graph_->SetElementVisibility(erased, kVisibilityNone);
  EXPECT_EQ(Ids(kVisibilityRenderer), std::vector<ElementId>{normal});
  EXPECT_EQ(Ids(kVisibilityAll), (std::vector<ElementId>{drawn_elsewhere, moving, normal}));
  std::vector<ElementId> out;
  graph_->ElementsInRegion(PointQuery(glm::vec2(0.5f, 0.5f), kVisibilityRenderer), &out);
  EXPECT_EQ(out, std::vector<ElementId>{normal});
}

TEST_F(SceneGraphQueryTest, RotatedElementIsHitThroughItsInverseTransform) {
  // A 10 x 1 bar turned a quarter: in the world it covers x in [-1, 0], y in [0, 10].
  const glm::mat4 quarter = glm::rotate(glm::mat4(1.0f), kHalfPi, glm::vec3(0, 0, 1));
  const ElementId bar = Add("bar", rect(0, 0, 10, 1), quarter);
  // The diagonals are chosen by where they cross the bar's x range. At x = -0.5 the first is at y
  // = 3 + 2.5 * 0.5 = 4.25, within the bar; the second is at 14.25, past its end at 10.
  const struct {
    std::string name;
    RegionQuery query;
    bool hit;
  } cases[] = {
      {"point on the turned bar", PointQuery(glm::vec2(-0.5f, 5)), true},
      {"point where the unturned bar lies", PointQuery(glm::vec2(5, 0.5f)), false},
      {"segment along the bar", SegmentQuery(glm::vec2(-0.5f, 2), glm::vec2(-0.5f, 8), 0.2f),
       true},
      {"segment beside the bar", SegmentQuery(glm::vec2(2, 2), glm::vec2(2, 8), 0.2f), false},
      {"diagonal segment across", SegmentQuery(glm::vec2(-3, 3), glm::vec2(3, 6), 0.1f), true},
      {"diagonal segment past the end", SegmentQuery(glm::vec2(-3, 13), glm::vec2(3, 16), 0.1f),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graph_->IsElementInRegion(bar, c.query), c.hit) << c.name;
  }
  // Bounds are in world space, so the 10 by 1 bar now measures 1 by 10. The tolerance absorbs the
  // rounding of the float quarter turn.
  EXPECT_NEAR(graph_->GetBounds({bar}).Width(), 1.0f, 1e-5f);
  EXPECT_NEAR(graph_->GetBounds({bar}).Height(), 10.0f, 1e-5f);
}

// A scene of stroke-like elements with triangle indices (unturned, turned, mirrored,
// skewed, out of the page plane, without a shape, some hidden), some put below others,
// some moved or removed between listings: each listing (view windows, turned and scaled
// frames, small regions, with each visibility and with a filter) and each topmost
// element equal what the exact test of every element in z-order gives.
TEST_F(SceneGraphQueryTest, ListingsByBoundsEqualTheExactListing) {
  // The fixed seed makes a failing scene come back on the next run of the same build.
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> unit(0, 1);
  constexpr float kPacked = 4095;
  // The kind sets how the corners spread. Kind 0 puts all three on one point, kind 1 puts them on
  // a line at 0, 1 and 2 steps, and kind 2 shifts each at random, which usually gives a real area.
  // The first two check that shapes without area are still listed correctly.
  auto stroke_index = [&](int kind) {
    Mesh mesh;
    glm::vec2 at(kPacked * unit(rng) * 0.8f, kPacked * unit(rng) * 0.8f);
    const int triangles = 1 + static_cast<int>(unit(rng) * 8);
    for (int t = 0; t < triangles; ++t) {
      const glm::vec2 step(200 * unit(rng), 200 * unit(rng));
      for (int k = 0; k < 3; ++k) {
        vertex v;
        v.position = glm::clamp(at + (kind == 0 ? glm::vec2(0, 0) : step * float(k)) +
                                    (kind == 2 ? glm::vec2(300 * unit(rng), 300 * unit(rng))
                                               : glm::vec2(0, 0)),
                                0.0f, kPacked);
        // Each corner gets its own vertex, so the index is the vertex count before the push.
        mesh.idx.push_back(static_cast<uint16_t>(mesh.verts.size()));
        mesh.verts.push_back(v);
      }
      // The next triangle starts one step further on, which strings them together like a stroke.
      at = glm::clamp(at + step, 0.0f, kPacked);
    }
    return std::make_shared<spatial::RTree>(
        OptimizedMesh(Textured, mesh, rect(0, 0, kPacked, kPacked)));
  };
  // Mesh coordinates run up to kPacked, so dividing by it turns size into world units: roughly 10
  // to 210 for every fifth element and 1 to 21 for the others. Scaling applies first, then the
  // turn, then the move.
  auto place = [&](int i) {
    const glm::vec2 at(1000 * unit(rng) - 500, 800 * unit(rng) - 400);
    const float size = (i % 5 == 0 ? 200.0f : 20.0f) * (0.05f + unit(rng)) / kPacked;
    glm::mat4 m = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(at, 0)),
                    i % 3 == 0 ? 0.0f : 6.3f * unit(rng), glm::vec3(0, 0, 1)),
        glm::vec3(i % 7 == 0 ? -size : size, size * (0.5f + unit(rng)), 1));
    if (i % 11 == 0) m[1][0] = 3 * m[0][0];  // Skewed.
    // This entry feeds x into the w component: at x = 4095, w is 1 + 0.4095. The mapping is then
    // no longer affine, a case that shortcuts based on bounds must also get right.
    if (i % 29 == 0) m[0][3] = 1e-4f;        // Out of the page plane.
    return m;
  };
  std::vector<ElementId> ids;
  int serial = 0;
  auto add = [&] {
    const int i = serial++;
    const std::string uuid = "e" + std::to_string(i);
    const ElementId id = Reserve(uuid);
    // The empty check also keeps the modulo from dividing by zero. Ids of removed elements stay in
    // the list, so in later rounds the chosen one may no longer be in the scene.
    const ElementId below = !ids.empty() && i % 4 == 0 ? ids[rng() % ids.size()] : ElementId();
    if (i % 23 == 0) {
      graph_->AddShapeless(id, place(i), testing::MakeSerialized(uuid, id), below);
    } else {
      AddReserved(id, uuid, rect(0, 0, 1, 1), place(i), below);
      // Replaces the index that came with the add, so the bounds used by listings must follow a
      // later index change as well.
      graph_->SetSpatialIndex(id, stroke_index(i % 3));
    }
    ids.push_back(id);
    if (i % 13 == 0) graph_->SetElementVisibility(id, kVisibilityNone);
    // For multiples of both 13 and 17, such as 221, this second call wins and the element ends as
    // kVisibilityManipulated.
    if (i % 17 == 0) graph_->SetElementVisibility(id, kVisibilityManipulated);
  };
  for (int i = 0; i < 600; ++i) add();

  // Draws new random windows on each call, so every round tests other regions.
  auto queries = [&] {
    std::vector<std::pair<std::string, RegionQuery>> out;
    Camera camera;
    out.emplace_back("view window", RegionQuery::ViewWindow(camera));
    RegionQuery window;
    window.region = rect(-300 + 100 * unit(rng), -200, 250, 100 + 100 * unit(rng));
    out.emplace_back("part of the scene", window);
    RegionQuery turned = window;
    turned.region = rect(-200, -100, 200, 100);
    turned.transform = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(40, -30, 0)),
                                   6.3f * unit(rng), glm::vec3(0, 0, 1));
    out.emplace_back("turned", turned);
    RegionQuery scaled = window;
    // The mirrored scale turns this into x from -50 - 180 = -230 to -50 + 270 = 220, and y from 20
    // - 220 = -200 to 20 + 110 = 130.
    scaled.region = rect(-2, -1, 3, 2);
    scaled.transform = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-50, 20, 0)),
                                  glm::vec3(90, -110, 1));
    out.emplace_back("scaled and mirrored", scaled);
    out.emplace_back("small", RegionQuery::Around(glm::vec2(200 * unit(rng), 100 * unit(rng)), 30));
    out.emplace_back("point", PointQuery(glm::vec2(100 * unit(rng), 100 * unit(rng))));
    out.emplace_back("along a segment", RegionQuery::AlongSegment(glm::vec2(-400, -300),
                                                                   glm::vec2(300, 350), 60));
    return out;
  };
  auto expect_exact = [&](const std::string& when) {
    for (auto [name, query] : queries()) {
      for (ElementVisibility visibility : {kVisibilityAll, kVisibilityRenderer}) {
        for (bool filtered : {false, true}) {
          query.visibility = visibility;
          query.filter = nullptr;
          if (filtered) query.filter = [](ElementId id) { return id.Serial() % 5 != 1; };
          std::vector<ElementId> exact;
          // The walk leaves out only hidden elements. The narrower visibility and the filter
          // travel in the query, so IsElementInRegion has to apply both for the lists to match.
          for (const ElementId& id : Ids(kVisibilityAll)) {
            if (graph_->IsElementInRegion(id, query)) exact.push_back(id);
          }
          const std::string what = when + ", " + name + ", visibility " +
                                   std::to_string(visibility) + (filtered ? ", filtered" : "");
          std::vector<ElementId> listed;
          graph_->ElementsInRegion(query, &listed);
          // A failed ASSERT leaves only this lambda; the rounds that follow still run. The text in
          // what tells the failing combination apart.
          ASSERT_EQ(listed, exact) << what;
          ElementId top;
          const bool found = graph_->TopElementInRegion(query, &top);
          ASSERT_EQ(found, !exact.empty()) << what;
          // Listings run from bottom to top, so the topmost element is the last one. The guard
          // avoids reading the back of an empty list.
          if (found) ASSERT_EQ(top, exact.back()) << what;
        }
      }
    }
  };
  expect_exact("loaded");
  for (int round = 0; round < 4; ++round) {
    std::vector<ElementId> moved, gone;
    std::vector<glm::mat4> matrices;
    for (const ElementId& id : ids) {
      if (!graph_->IsElementInScene(id)) continue;
      // One draw decides both fates, so no id is moved and removed in the same round: about a
      // tenth move and a twentieth go.
      const float u = unit(rng);
      if (u < 0.1f) {
        moved.push_back(id);
        matrices.push_back(place(static_cast<int>(id.Serial())));
      } else if (u < 0.15f) {
        gone.push_back(id);
      }
    }
    // Changes wait until the loop is done and are sent as batches. The comparison after them fails
    // if moving, removing or adding leaves stale bounds or a stale z-order behind.
    graph_->TransformElements(moved, matrices, SourceDetails::FromEngine());
    graph_->RemoveElements(gone, SourceDetails::FromEngine());
    for (int i = 0; i < 40; ++i) add();
    expect_exact("round " + std::to_string(round));
  }
}

TEST_F(SceneGraphQueryTest, CoverageIsTheShareOfTheViewWidth) {
  Camera camera;  // Its world window is 1000 units wide.
  ASSERT_FLOAT_EQ(camera.WorldWindow().Width(), 1000.0f);
  const struct {
    float width;
    float coverage;
  } cases[] = {{1000, 1.0f}, {2000, 1.0f}, {500, 0.5f}, {1e-6f, 1e-7f}};
  // Coverage is width / 1000 held between 1e-7 and 1: width 2000 gives 1, and 1e-6 would give 1e-9
  // but is raised to 1e-7.
  for (const auto& c : cases) {
    const ElementId id = Add("w" + std::to_string(c.width), rect(0, 0, c.width, 1));
    EXPECT_NEAR(graph_->GetCoverage(camera, id), c.coverage, 1e-6f) << c.width;
    // The tolerance above is wider than the lower limit itself, so the limit needs its own check.
    EXPECT_GE(graph_->GetCoverage(camera, id), 1e-7f);
  }
}

TEST_F(SceneGraphQueryTest, MeshCarriesTheLevelTransformAndColour) {
  Camera camera;
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(20, 0, 0));
  // Levels red 0.1 up to coverage 0.3, red 0.2 above.
  const ElementId narrow = Reserve("narrow");
  // Width 100 of 1000 is coverage 0.1, within the first level's 0.3. The wide element has 0.5 and
  // gets the second level.
  AddReserved(narrow, "narrow", rect(0, 0, 100, 1), t, ElementId(), {0.3f, 1.0f});
  const ElementId wide = Reserve("wide");
  AddReserved(wide, "wide", rect(0, 0, 500, 1), glm::mat4(1.0f), ElementId(), {0.3f, 1.0f});

  OptimizedMesh* mesh = nullptr;
  ASSERT_TRUE(graph_->GetMesh(narrow, camera, &mesh));
  EXPECT_FLOAT_EQ(mesh->color.r, 0.1f);
  EXPECT_EQ(mesh->object_matrix, t);
  EXPECT_EQ(mesh->mul_color_modifier, glm::vec4(1, 1, 1, 1));
  ASSERT_TRUE(graph_->GetMesh(wide, camera, &mesh));
  EXPECT_FLOAT_EQ(mesh->color.r, 0.2f);

  graph_->SetColor(wide, glm::vec4(0, 0.5f, 0, 0.5f), SourceDetails::FromEngine());
  ASSERT_TRUE(graph_->GetMesh(wide, camera, &mesh));
  // A set colour replaces the mesh colour through the modifiers: multiplier 0 and the colour as
  // addend. The level's own colour is not needed any more.
  EXPECT_EQ(mesh->mul_color_modifier, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(mesh->add_color_modifier, glm::vec4(0, 0.5f, 0, 0.5f));

  LogCapture log;
  OptimizedMesh* untouched = mesh;
  EXPECT_FALSE(graph_->GetMesh(Reserve("pending"), camera, &untouched));
  // A failed call leaves the caller's pointer alone. The pending element is id 3, after narrow and
  // wide.
  EXPECT_EQ(untouched, mesh);
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            Strings{"attempted operation on id 3, but it was not found"});
}

TEST_F(SceneGraphQueryTest, Bounds) {
  EXPECT_EQ(graph_->GetSceneBounds(), rect());
  const ElementId a = Add("a", rect(0, 0, 1, 1), glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  EXPECT_EQ(graph_->GetSceneBounds(), rect(10, 0, 11, 1));
  const ElementId b = Add("b", rect(-2, -3, 0, 0));
  // The union of x 10 to 11, y 0 to 1 and x -2 to 0, y -3 to 0. Hiding b then takes it out of the
  // scene bounds.
  EXPECT_EQ(graph_->GetBounds({a, b}), rect(-2, -3, 11, 1));
  graph_->SetElementVisibility(b, kVisibilityNone);
  EXPECT_EQ(graph_->GetSceneBounds(), rect(10, 0, 11, 1));
}

TEST_F(SceneGraphQueryTest, ElementsNotInTheSceneAreSkippedNotDereferenced) {
  const ElementId a = Add("a", rect(0, 0, 4, 4));
  const ElementId pending = Reserve("pending");
  const ElementId unknown(ElementId::kPoly, 42);
  LogCapture log;
  EXPECT_EQ(graph_->GetBounds({pending, a, unknown}), rect(0, 0, 4, 4));
  EXPECT_EQ(graph_->GetBounds({pending}), rect());
  EXPECT_FALSE(graph_->IsElementInRegion(pending, PointQuery(glm::vec2(0.5f, 0.5f))));
  EXPECT_FALSE(graph_->IsElementInRegion(unknown, PointQuery(glm::vec2(0.5f, 0.5f))));
  EXPECT_FLOAT_EQ(graph_->GetCoverage(Camera(), pending), 1e-7f);
  // In call order: two from the first GetBounds, one from the second, one from each region test
  // and one from GetCoverage, which falls back to the smallest coverage. The pending element is id
  // 2.
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            (Strings{"attempted operation on id 2, but it was not found",
                     "attempted operation on id 42, but it was not found",
                     "attempted operation on id 2, but it was not found",
                     "attempted operation on id 2, but it was not found",
                     "attempted operation on id 42, but it was not found",
                     "attempted operation on id 2, but it was not found"}));
}

// Draws nothing; the test compares only the pointers.
class NullDrawable : public IDrawable {
 public:
  void Draw(const Camera&, double) override {}
};

TEST_F(SceneGraphQueryTest, Drawables) {
  auto first = std::make_shared<NullDrawable>();
  auto second = std::make_shared<NullDrawable>();
  LogCapture log;
  graph_->AddDrawable(first);
  graph_->AddDrawable(second);
  // A repeated add is refused with an error and keeps the first position in the list.
  graph_->AddDrawable(first);
  EXPECT_EQ(log.Messages(orel::base::kError).size(), 1u);
  EXPECT_NE(log.Messages(orel::base::kError)[0].find(
                "to the scene, but it's already been added!"),
            std::string::npos);
  EXPECT_EQ(graph_->GetDrawables(),
            (std::vector<std::shared_ptr<IDrawable>>{first, second}));
  NullDrawable absent;
  // Removal goes by address, and an object that was never added changes nothing.
  graph_->RemoveDrawable(&absent);
  graph_->RemoveDrawable(first.get());
  EXPECT_EQ(graph_->GetDrawables(), std::vector<std::shared_ptr<IDrawable>>{second});
  graph_->RemoveDrawable(second.get());
  EXPECT_TRUE(graph_->GetDrawables().empty());
}

// Counts its calls, so a listener joined twice would show as 2 after one update.
class CountingUpdateListener : public UpdateListener {
 public:
  void Update(const Camera&) override { ++updates; }
  int updates = 0;
};

TEST_F(SceneGraphQueryTest, ListenersJoinOnce) {
  graph_->AddListener(&recorder_);  // Already joined by the fixture.
  Add("a");
  // A recorder that had joined twice would write its own lines twice and make the list longer.
  EXPECT_EQ(log_.size(), 4u);  // Pre, index, added, notifier: each once.

  graph_->Update(Camera());  // Nobody listens yet.
  CountingUpdateListener updatable;
  graph_->AddUpdateListener(&updatable);
  graph_->AddUpdateListener(&updatable);
  graph_->Update(Camera());
  EXPECT_EQ(updatable.updates, 1);

  graph_->RemoveListener(&recorder_);
  log_.clear();
  Add("b");
  // These two lines do not come from the recorder, so they remain after it leaves.
  EXPECT_EQ(log_, (Strings{"CreateIndex 2", "ElementAdded b"}));
}

}  // namespace
}  // namespace corvane
