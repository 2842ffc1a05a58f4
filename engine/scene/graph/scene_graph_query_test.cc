#include <cmath>
#include <memory>
#include <string>
#include <vector>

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
  const float length = glm::length(d) + width;
  query.region = rect(-length / 2, -width / 2, length / 2, width / 2);
  const glm::vec2 mid = (a + b) * 0.5f;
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
  ElementId x_, y_, z_;
};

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
  RegionQuery filtered = PointQuery(glm::vec2(0.5f, 0.5f));
  filtered.filter = [this](ElementId id) { return id != y_; };
  ASSERT_TRUE(graph_->TopElementInRegion(filtered, &top));
  EXPECT_EQ(top, x_);

  // A miss leaves `out` as it was.
  ElementId untouched = sentinel;
  EXPECT_FALSE(graph_->TopElementInRegion(PointQuery(glm::vec2(5, 5)), &untouched));
  EXPECT_EQ(untouched, sentinel);
}

TEST_F(SceneGraphQueryTest, VisibilityThenFilterThenIndex) {
  AddXYZ();
  graph_->SetElementVisibility(y_, kVisibilityNone);
  std::vector<ElementId> filtered_ids;
  RegionQuery query = PointQuery(glm::vec2(5, 5));  // Hits nothing.
  query.filter = [&filtered_ids](ElementId id) {
    filtered_ids.push_back(id);
    return id != ElementId();
  };
  std::vector<ElementId> out;
  graph_->ElementsInRegion(query, &out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(filtered_ids, (std::vector<ElementId>{x_, z_}));
}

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
  EXPECT_NEAR(graph_->GetBounds({bar}).Width(), 1.0f, 1e-5f);
  EXPECT_NEAR(graph_->GetBounds({bar}).Height(), 10.0f, 1e-5f);
}

TEST_F(SceneGraphQueryTest, CoverageIsTheShareOfTheViewWidth) {
  Camera camera;  // Its world window is 1000 units wide.
  ASSERT_FLOAT_EQ(camera.WorldWindow().Width(), 1000.0f);
  const struct {
    float width;
    float coverage;
  } cases[] = {{1000, 1.0f}, {2000, 1.0f}, {500, 0.5f}, {1e-6f, 1e-7f}};
  for (const auto& c : cases) {
    const ElementId id = Add("w" + std::to_string(c.width), rect(0, 0, c.width, 1));
    EXPECT_NEAR(graph_->GetCoverage(camera, id), c.coverage, 1e-6f) << c.width;
    EXPECT_GE(graph_->GetCoverage(camera, id), 1e-7f);
  }
}

TEST_F(SceneGraphQueryTest, MeshCarriesTheLevelTransformAndColour) {
  Camera camera;
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(20, 0, 0));
  // Levels red 0.1 up to coverage 0.3, red 0.2 above.
  const ElementId narrow = Reserve("narrow");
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
  EXPECT_EQ(mesh->mul_color_modifier, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(mesh->add_color_modifier, glm::vec4(0, 0.5f, 0, 0.5f));

  LogCapture log;
  OptimizedMesh* untouched = mesh;
  EXPECT_FALSE(graph_->GetMesh(Reserve("pending"), camera, &untouched));
  EXPECT_EQ(untouched, mesh);
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            Strings{"attempted operation on id 3, but it was not found"});
}

TEST_F(SceneGraphQueryTest, Bounds) {
  EXPECT_EQ(graph_->GetSceneBounds(), rect());
  const ElementId a = Add("a", rect(0, 0, 1, 1), glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  EXPECT_EQ(graph_->GetSceneBounds(), rect(10, 0, 11, 1));
  const ElementId b = Add("b", rect(-2, -3, 0, 0));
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
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            (Strings{"attempted operation on id 2, but it was not found",
                     "attempted operation on id 42, but it was not found",
                     "attempted operation on id 2, but it was not found",
                     "attempted operation on id 2, but it was not found",
                     "attempted operation on id 42, but it was not found",
                     "attempted operation on id 2, but it was not found"}));
}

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
  graph_->AddDrawable(first);
  EXPECT_EQ(log.Messages(orel::base::kError).size(), 1u);
  EXPECT_NE(log.Messages(orel::base::kError)[0].find(
                "to the scene, but it's already been added!"),
            std::string::npos);
  EXPECT_EQ(graph_->GetDrawables(),
            (std::vector<std::shared_ptr<IDrawable>>{first, second}));
  NullDrawable absent;
  graph_->RemoveDrawable(&absent);
  graph_->RemoveDrawable(first.get());
  EXPECT_EQ(graph_->GetDrawables(), std::vector<std::shared_ptr<IDrawable>>{second});
  graph_->RemoveDrawable(second.get());
  EXPECT_TRUE(graph_->GetDrawables().empty());
}

class CountingUpdateListener : public UpdateListener {
 public:
  void Update(const Camera&) override { ++updates; }
  int updates = 0;
};

TEST_F(SceneGraphQueryTest, ListenersJoinOnce) {
  graph_->AddListener(&recorder_);  // Already joined by the fixture.
  Add("a");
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
  EXPECT_EQ(log_, (Strings{"CreateIndex 2", "ElementAdded b"}));
}

}  // namespace
}  // namespace corvane
