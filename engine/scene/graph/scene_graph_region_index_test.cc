// Region queries go through the scene's bounds index; these tests compare every answer
// with a walk of the whole z-order that asks IsElementInRegion of each element.
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/mesh/vertex_types.h"
#include "engine/geometry/spatial/rtree.h"
#include "engine/scene/graph/element_bounds_index.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/scene_graph_fixture.h"

namespace corvane {
namespace {

using ::corvane::testing::RectIndex;
using ::corvane::testing::SceneGraphTest;

#if defined(__i386__)
constexpr int kSteps = 150;  // Emulated: keep it quick.
#else
constexpr int kSteps = 600;
#endif

class RegionIndexTest : public SceneGraphTest {
 protected:
  // The answer of a walk over the whole z-order, bottom first, and the ids the filter
  // heard on the way.
  std::vector<ElementId> Walk(const RegionQuery& query) {
    std::vector<ElementId> out;
    for (ElementId id : Ids()) {
      if (graph_->IsElementInRegion(id, query)) out.push_back(id);
    }
    return out;
  }
  bool WalkTop(const RegionQuery& query, ElementId* top) {
    const std::vector<ElementId> ids = Ids();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      if (graph_->IsElementInRegion(*it, query)) {
        *top = *it;
        return true;
      }
    }
    return false;
  }

  std::string Describe(const RegionQuery& q, const std::vector<ElementId>& ids) {
    std::string text = " region " + q.region.ToString() + " world " +
                       q.region.Transform(q.transform).ToString();
    for (ElementId id : ids) {
      text += "\n element " + id.ToString() + " bounds " + graph_->GetBounds({id}).ToString();
      const glm::mat4 m = graph_->GetElementMetadata(id).transform;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) text += " " + std::to_string(m[c][r]);
    }
    return text;
  }

  // Runs the query both ways, with the filter (if any) logging what it is asked.
  void ExpectSameAnswers(RegionQuery query, const std::string& what) {
    std::vector<ElementId> heard_walk, heard_graph;
    std::vector<ElementId>* heard = nullptr;
    if (query.filter) {
      auto filter = query.filter;
      query.filter = [filter, &heard](ElementId id) {
        heard->push_back(id);
        return filter(id);
      };
    }
    heard = &heard_walk;
    const std::vector<ElementId> expected = Walk(query);
    heard = &heard_graph;
    std::vector<ElementId> got;
    graph_->ElementsInRegion(query, &got);
    ASSERT_EQ(got, expected) << what << Describe(query, expected);
    ASSERT_EQ(heard_graph, heard_walk) << what << ": the filter hears the same ids";

    heard_walk.clear();
    heard_graph.clear();
    heard = &heard_walk;
    ElementId expected_top(ElementId::kPoly, 999999);
    const bool expected_found = WalkTop(query, &expected_top);
    heard = &heard_graph;
    ElementId top(ElementId::kPoly, 999999);
    ASSERT_EQ(graph_->TopElementInRegion(query, &top), expected_found) << what;
    ASSERT_EQ(top, expected_top) << what;
    ASSERT_EQ(heard_graph, heard_walk) << what << ": the filter hears the same ids (top)";
  }
};

// A shape of a few triangles in index space, for a real triangle tree. Some triangles
// are degenerate, as tessellated strokes can hold: the exact test then also answers
// for points near them that they do not cover, and the index must follow it there.
// `unpack` receives the matrix from the tree's packed space to the shape's.
std::shared_ptr<spatial::SpatialIndex> TriangleTree(std::mt19937* rng, glm::mat4* unpack) {
  std::uniform_real_distribution<float> coord(0.0f, 4.0f);
  Mesh mesh;
  const int triangles = 1 + static_cast<int>((*rng)() % 4);
  for (int t = 0; t < triangles; ++t) {
    const int kind = static_cast<int>((*rng)() % 3);  // Proper, a point, a segment.
    glm::vec2 corners[3];
    for (glm::vec2& p : corners) p = glm::vec2(coord(*rng), coord(*rng));
    if (kind == 1) corners[1] = corners[2] = corners[0];
    if (kind == 2) corners[2] = corners[1];
    for (const glm::vec2& p : corners) {
      vertex v;
      v.position = p;
      v.color = glm::vec4(1, 1, 1, 1);
      mesh.idx.push_back(static_cast<uint16_t>(mesh.verts.size()));
      mesh.verts.push_back(v);
    }
  }
  const OptimizedMesh packed(VertexColored, mesh);
  *unpack = packed.object_matrix;
  return std::make_shared<spatial::RTree>(packed);
}

TEST_F(RegionIndexTest, RandomScenesAnswerAsAWalkOfEveryElement) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  // Whole numbers half of the time, so that shapes and queries often touch exactly.
  auto coord = [&](float range) {
    const float v = (unit(rng) * 2.0f - 1.0f) * range;
    return rng() % 2 ? std::round(v) : v;
  };
  const float scales[] = {0.02f, 0.3f, 7.0f};
  auto transform = [&]() {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(coord(20), coord(20), 0));
    switch (rng() % 9) {
      case 0:
        return m;
      case 1:
        return glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1));
      case 2:
        return glm::scale(m, glm::vec3(0.2f + 3 * unit(rng), -0.5f - unit(rng), 1));
      case 3: {
        // Leaves the page plane: such elements are tested by every query.
        glm::mat4 skew = m;
        skew[0][2] = 0.5f;
        skew[2][0] = 0.25f;
        return skew;
      }
      case 4: {  // Scaled evenly, sometimes turned.
        const float s = scales[rng() % 3];
        if (rng() % 2) m = glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1));
        return glm::scale(m, glm::vec3(s, s, 1));
      }
      case 5: {
        // Packed and unpacked again, as a stored stroke's shape is: the product is
        // nearly the identity, its w often rounded below 1.
        const glm::vec2 lo(coord(500), coord(500));
        const rect bounds(lo, lo + glm::vec2(1 + std::fabs(coord(300)), 1 + std::fabs(coord(300))));
        const glm::mat4 packing = ComputePackingTransform(bounds, VertFormat::x12y12);
        return glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1)) * glm::inverse(packing) *
               packing;
      }
      case 6: {  // Stretched after a turn: skewed, a little or a lot.
        const float stretch[] = {3.0f, 40.0f, 300.0f};
        return glm::rotate(glm::scale(m, glm::vec3(stretch[rng() % 3], 0.5f + unit(rng), 1)),
                           unit(rng) * 6.3f, glm::vec3(0, 0, 1));
      }
      default:
        return glm::scale(glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1)),
                          glm::vec3(0.1f + unit(rng), 0.1f + 2 * unit(rng), 1));
    }
  };
  auto shape = [&]() {
    const glm::vec2 a(coord(3), coord(3));
    return rect(a, a + glm::vec2(0.1f + std::fabs(coord(4)), 0.1f + std::fabs(coord(4))));
  };
  auto query = [&]() {
    RegionQuery q;
    switch (rng() % 7) {
      case 6:  // A bare segment: a region without area, turned.
        q = RegionQuery::AlongSegment(glm::vec2(coord(25), coord(25)),
                                      glm::vec2(coord(25), coord(25)), 0.0f);
        break;
      case 0:
        q = RegionQuery::Around(glm::vec2(coord(25), coord(25)), 0.1f);
        break;
      case 1:
        q = RegionQuery::Around(glm::vec2(coord(25), coord(25)), 0.0f);  // A bare point.
        break;
      case 2:
        q = RegionQuery::AlongSegment(glm::vec2(coord(25), coord(25)),
                                      glm::vec2(coord(25), coord(25)), 0.5f);
        break;
      case 3:
        q.region = rect(glm::vec2(coord(30), coord(30)), glm::vec2(coord(30), coord(30)));
        break;
      case 4:
        q.region = rect(-100, -100, 100, 100);  // Most of the scene.
        break;
      default:
        q = RegionQuery::Around(glm::vec2(coord(25), coord(25)), 2.0f);
        q.transform = transform();  // Sometimes off the page plane too.
        break;
    }
    const ElementVisibility visibilities[] = {kVisibilityAll, kVisibilityRenderer,
                                              kVisibilityNone, kVisibilityManipulated};
    q.visibility = visibilities[rng() % 4];
    if (rng() % 4 == 0) {
      const uint32_t salt = rng();
      q.filter = [salt](ElementId id) { return ((id.ToString().size() + salt) % 3) != 0; };
    }
    return q;
  };

  std::vector<ElementId> live;
  std::vector<ElementId> pending;
  int serial = 0;
  for (int step = 0; step < kSteps; ++step) {
    const std::string at = "step " + std::to_string(step);
    switch (rng() % 9) {
      case 0:
      case 1:
      case 2: {  // Add, on top or below another.
        const ElementId below = live.empty() || rng() % 3 ? ElementId() : live[pick(live.size())];
        live.push_back(Add("e" + std::to_string(serial++), shape(), transform(), below));
        break;
      }
      case 3: {  // Reserve, move while pending, then add later.
        if (!pending.empty() && rng() % 2) {
          const ElementId id = pending.back();
          pending.pop_back();
          AddReserved(id, graph_->ElementIdToUuid(id), shape(), transform());
          live.push_back(id);
        } else {
          const ElementId id = Reserve("e" + std::to_string(serial++));
          graph_->TransformElements(std::vector<ElementId>{id}, std::vector<glm::mat4>{transform()},
                                    SourceDetails::FromEngine());
          pending.push_back(id);
        }
        break;
      }
      case 4: {  // Remove one or a few.
        if (live.empty()) break;
        std::vector<ElementId> gone;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n && !live.empty(); ++k) {
          const size_t i = pick(live.size());
          gone.push_back(live[i]);
          live.erase(live.begin() + static_cast<long>(i));
        }
        graph_->RemoveElements(gone, SourceDetails::FromEngine());
        break;
      }
      case 5: {  // Move a batch.
        std::vector<ElementId> ids;
        std::vector<glm::mat4> matrices;
        for (int k = 0; k < 4 && !live.empty(); ++k) {
          ids.push_back(live[pick(live.size())]);
          matrices.push_back(transform());
        }
        graph_->TransformElements(ids, matrices, SourceDetails::FromEngine());
        break;
      }
      case 6: {  // Visibility.
        if (live.empty()) break;
        const ElementVisibility v[] = {kVisibilityAll, kVisibilityNone, kVisibilityDrawable,
                                       kVisibilityManipulated};
        graph_->SetElementVisibility(live[pick(live.size())], v[rng() % 4]);
        break;
      }
      case 7: {  // A finished index replaces the one the element had.
        if (live.empty()) break;
        const ElementId id = live[pick(live.size())];
        if (rng() % 2) {
          graph_->SetSpatialIndex(id, std::make_shared<RectIndex>(shape()));
          break;
        }
        // A triangle tree answers in its packed space: the element's transform takes
        // the unpacking along, as a stored stroke's does.
        glm::mat4 unpack;
        graph_->SetSpatialIndex(id, TriangleTree(&rng, &unpack));
        graph_->TransformElements(std::vector<ElementId>{id},
                                  std::vector<glm::mat4>{transform() * unpack},
                                  SourceDetails::FromEngine());
        break;
      }
      default:
        break;
    }
    for (int k = 0; k < 4; ++k) ExpectSameAnswers(query(), at);
    if (HasFatalFailure()) return;
  }
  // Everything gone: nothing is found, and nothing stays in the index.
  graph_->RemoveAllElements(SourceDetails::FromEngine());
  ExpectSameAnswers(RegionQuery::Around(glm::vec2(0, 0), 1000), "empty scene");
}

TEST_F(RegionIndexTest, ABarePointFindsWhatTheTriangleTestFinds) {
  // One well-shaped triangle, turned an eighth: a bare point inside the triangle's box
  // but off the triangle is inside every triangle to the exact test (the query's own
  // triangles have no area), and off the world bounds of the shape.
  Mesh mesh;
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(10, 1), glm::vec2(1, 10)}) {
    vertex v(p);
    v.color = glm::vec4(1, 1, 1, 1);
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2};
  const OptimizedMesh packed(VertexColored, mesh);
  auto tree = std::make_shared<spatial::RTree>(packed);
  ASSERT_TRUE(tree->HitsOnlyOnShape());
  // Turned and scaled from the tree's packed space, by a matrix that inverts exactly.
  const glm::mat4 turn = glm::scale(
      glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(40, 30, 0)), 0.7853982f,
                  glm::vec3(0, 0, 1)),
      glm::vec3(0.01f, 0.01f, 1));
  const ElementId id = Add("e", rect(0, 0, 1, 1), turn);
  graph_->SetSpatialIndex(id, tree);
  const glm::vec2 off(turn * glm::inverse(packed.object_matrix) * glm::vec4(9, 9, 0, 1));
  ASSERT_FALSE(graph_->GetBounds({id}).Contains(off));
  const RegionQuery point = RegionQuery::Around(off, 0);
  ASSERT_TRUE(graph_->IsElementInRegion(id, point)) << "the case this test is about";
  ExpectSameAnswers(point, "a bare point");
  ExpectSameAnswers(RegionQuery::Around(off, 0.01f), "a small square");
}

TEST_F(RegionIndexTest, QueriesTouchingAnEdgeExactlyFindTheElement) {
  // Shapes far from the origin, scaled and turned, hit at exactly their corners.
  const glm::mat4 far = glm::translate(glm::mat4(1.0f), glm::vec3(12345.0f, -6789.0f, 0));
  const ElementId a = Add("a", rect(0, 0, 3, 1), far);
  const ElementId b = Add("b", rect(0, 0, 1, 1),
                          glm::rotate(far, 1.5707964f, glm::vec3(0, 0, 1)));
  // A quarter turn written exactly: its corners land exactly where they belong.
  glm::mat4 quarter(0.0f);
  quarter[0][1] = 1.0f;
  quarter[1][0] = -1.0f;
  quarter[2][2] = quarter[3][3] = 1.0f;
  quarter[3][0] = 20000.0f;
  quarter[3][1] = 5000.0f;
  const ElementId c = Add("c", rect(0, 0, 1, 1), quarter);
  const struct {
    const char* what;
    glm::vec2 at;
    std::optional<std::vector<ElementId>> found;  // Unset: what the walk finds.
  } cases[] = {
      {"a's far corner", {12348.0f, -6788.0f}, {{a}}},
      {"a's near corner, shared with b", {12345.0f, -6789.0f}, {{a, b}}},
      // The turn's sine and cosine are rounded, and so is where the corner lands: found
      // or not, the index answers as the walk.
      {"b's turned corner", {12344.0f, -6788.0f}, std::nullopt},
      {"c's turned corner", {19999.0f, 5001.0f}, {{c}}},
  };
  for (const auto& k : cases) {
    for (float size : {0.0f, 0.01f}) {
      const RegionQuery query = RegionQuery::Around(k.at, size);
      ExpectSameAnswers(query, k.what);
      std::vector<ElementId> got;
      graph_->ElementsInRegion(query, &got);
      if (size == 0 && k.found) {
        EXPECT_EQ(got, *k.found) << k.what;
      } else if (size == 0) {
        EXPECT_TRUE(got.empty() || got == std::vector<ElementId>{b})
            << k.what << ": only b is near";
      }
    }
  }
}

TEST(ElementBoundsIndexTest, KeepsPagePlane) {
  glm::mat4 perspective(1.0f);
  perspective[0][3] = 0.01f;
  glm::mat4 z_out(1.0f);
  z_out[1][2] = 1.0f;
  glm::mat4 flat(1.0f);
  flat[1][1] = 0.0f;
  flat[2][1] = 1.0f;  // Invertible as a whole, but squashes the plane onto a line.
  glm::mat4 rounded_w = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0));
  rounded_w[3][3] = 0.99999994f;  // As an inversion may leave it.
  glm::mat4 w_of_two(1.0f);
  w_of_two[3][3] = 2.0f;
  glm::mat4 not_finite(1.0f);
  not_finite[2][0] = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    glm::mat4 m;
    bool keeps;
  } cases[] = {
      {"identity", glm::mat4(1.0f), true},
      {"turned, scaled and moved",
       glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0)), 0.5f,
                              glm::vec3(0, 0, 1)),
                  glm::vec3(2, -3, 1)),
       true},
      {"moved along z keeps the plane's points off it", glm::translate(glm::mat4(1.0f),
                                                                       glm::vec3(0, 0, 1)),
       false},
      {"perspective", perspective, false},
      {"y into z", z_out, false},
      {"plane squashed", flat, false},
      {"w rounded by an inversion", rounded_w, true},
      {"a stored stroke's unpacking (its w rounded)",
       glm::translate(glm::mat4(1.0f), glm::vec3(-7.5f, 31.25f, 0)) *
           glm::inverse(ComputePackingTransform(rect(0, 0, 10, 10), VertFormat::x11a7r6y11g7b6)),
       true},
      {"w of 2", w_of_two, false},
      {"an entry not finite", not_finite, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElementBoundsIndex::KeepsPagePlane(c.m), c.keeps) << c.what;
  }
}

}  // namespace
}  // namespace corvane
