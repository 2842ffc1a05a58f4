#include "engine/geometry/spatial/rtree.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/geometry/mesh/mesh_triangle_view.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"

namespace corvane {
namespace spatial {
namespace {

constexpr float kMax = 4095;

// A textured mesh packed over the square (0, 0)-(4095, 4095), so the packed coordinates
// equal the positions given.
OptimizedMesh Packed(const std::vector<glm::vec2>& positions, const std::vector<uint16_t>& idx) {
  Mesh mesh;
  for (glm::vec2 p : positions) {
    vertex v;
    v.position = p;
    mesh.verts.push_back(v);
  }
  mesh.idx = idx;
  return OptimizedMesh(Textured, mesh, rect(0, 0, kMax, kMax));
}

OptimizedMesh RandomMesh(std::mt19937* rng, int ntris) {
  std::uniform_real_distribution<float> pos(0, kMax), size(-60, 60);
  std::vector<glm::vec2> positions;
  std::vector<uint16_t> idx;
  for (int i = 0; i < ntris; ++i) {
    const glm::vec2 c(pos(*rng), pos(*rng));
    for (int k = 0; k < 3; ++k) {
      idx.push_back(static_cast<uint16_t>(positions.size()));
      positions.push_back(glm::clamp(c + glm::vec2(size(*rng), size(*rng)), 0.0f, kMax));
    }
  }
  // Corners pin the packing bounds to the whole square.
  positions.push_back({0, 0});
  positions.push_back({kMax, kMax});
  return Packed(positions, idx);
}

bool BruteForce(const OptimizedMesh& packed, const rect& query, const glm::mat4& m) {
  const Mesh mesh(packed);
  const MeshTriangleView view(mesh);
  auto map = [&m](glm::vec2 p) {
    glm::vec4 q = m * glm::vec4(p, 0, 1);
    return glm::vec2(q.x, q.y);
  };
  const glm::vec2 lb = map(query.Leftbottom()), rb = map(query.Rightbottom()),
                  rt = map(query.Righttop()), lt = map(query.Lefttop());
  const geometry::Triangle a(lb, rb, lt), b(rb, rt, lt);
  for (uint32_t i = 0; i < view.size(); ++i) {
    const geometry::Triangle t(view.Vertex(i, 0).position, view.Vertex(i, 1).position,
                               view.Vertex(i, 2).position);
    if (geometry::TrianglesIntersect(a, t) || geometry::TrianglesIntersect(b, t)) return true;
  }
  return false;
}

TEST(RTreeTest, QueriesEqualABruteForceScan) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-200, kMax + 200), ext(0, 120), angle(0, 6.3f);
  for (int ntris : {1, 5, 40, 300}) {
    const OptimizedMesh packed = RandomMesh(&rng, ntris);
    RTree tree(packed);
    ASSERT_EQ(tree.size(), static_cast<size_t>(ntris));
    int hits = 0;
    for (int q = 0; q < 300; ++q) {
      const glm::vec2 c(pos(rng), pos(rng));
      const rect query = rect::CreateAtPoint(glm::vec2(0), ext(rng), ext(rng));
      // A rotated query placed at c, as the eraser's segment queries are.
      glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(c, 0));
      m = glm::rotate(m, angle(rng), glm::vec3(0, 0, 1));
      const bool expected = BruteForce(packed, query, m);
      hits += expected;
      ASSERT_EQ(tree.Intersects(query, m), expected)
          << ntris << " triangles, query " << q << " at " << c.x << ", " << c.y;
    }
    if (ntris >= 40) {
      EXPECT_GT(hits, 0) << "the table should exercise hits too";
    }
  }
}

TEST(RTreeTest, TouchingAndContainment) {
  // One triangle (100, 100), (200, 100), (100, 200).
  RTree tree(Packed({{100, 100}, {200, 100}, {100, 200}, {0, 0}, {kMax, kMax}}, {0, 1, 2}));
  const glm::mat4 id(1);
  struct Case {
    const char* name;
    rect query;
    bool hit;
  } cases[] = {
      {"query box touches the triangle's box along an edge, at its corner",
       rect(200, 100, 250, 150), true},
      {"query box touches the box but not the triangle", rect(160, 160, 250, 250), false},
      {"query edge ends on the hypotenuse", rect(150, 150, 250, 250), true},
      {"query inside the triangle", rect(110, 110, 120, 120), true},
      {"triangle inside the query", rect(0, 0, 500, 500), true},
      {"apart", rect(300, 300, 400, 400), false},
  };
  for (const Case& c : cases) EXPECT_EQ(tree.Intersects(c.query, id), c.hit) << c.name;
  // The matrix maps query coordinates into index space: a world query at (0.15, 0.15)
  // scaled by 1000 lands inside the triangle.
  EXPECT_TRUE(tree.Intersects(rect(0.11f, 0.11f, 0.12f, 0.12f),
                              glm::scale(glm::mat4(1), glm::vec3(1000, 1000, 1))));
}

TEST(RTreeTest, BoundsOfARectangleAreExactAndCached) {
  RTree tree(Packed({{0, 0}, {kMax, 0}, {kMax, kMax}, {0, kMax}}, {0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(tree.hull_tolerance(), 0.0f) << "simplification removes no corner";
  EXPECT_EQ(tree.Bounds(glm::mat4(1)), rect(0, 0, kMax, kMax));

  glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), glm::vec3(10, 20, 0)), glm::vec3(0.5f));
  const rect first = tree.Bounds(m);
  EXPECT_EQ(first, rect(10, 20, 10 + kMax / 2, 20 + kMax / 2));
  EXPECT_EQ(tree.Bounds(m), first);
  m[3][0] = 30;  // One element changed: recomputed.
  EXPECT_EQ(tree.Bounds(m), rect(30, 20, 30 + kMax / 2, 20 + kMax / 2));
}

// A circle of many vertices: the simplified hull loses points, so Bounds adds the
// tolerance mapped through the matrix, and must still hold every vertex under rotation.
TEST(RTreeTest, BoundsMarginHoldsTheMeshUnderRotation) {
  std::vector<glm::vec2> positions;
  std::vector<uint16_t> idx;
  positions.push_back({2000, 2000});
  const int n = 720;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    positions.push_back(glm::vec2(2000 + 2000 * std::cos(a), 2000 + 2000 * std::sin(a)));
  }
  for (int i = 0; i < n; ++i) {
    idx.insert(idx.end(), {0, static_cast<uint16_t>(1 + i), static_cast<uint16_t>(1 + (i + 1) % n)});
  }
  const OptimizedMesh packed = Packed(positions, idx);
  RTree tree(packed);
  ASSERT_GT(tree.hull_tolerance(), 0.0f);
  EXPECT_LT(tree.hull().size(), static_cast<size_t>(n));

  const Mesh unpacked(packed);
  for (int degrees = 0; degrees < 90; degrees += 3) {
    const glm::mat4 m = glm::rotate(glm::mat4(1), glm::radians(static_cast<float>(degrees)),
                                    glm::vec3(0, 0, 1));
    const rect bounds = tree.Bounds(m);
    for (const vertex& v : unpacked.verts) {
      const glm::vec4 p = m * glm::vec4(v.position, 0, 1);
      ASSERT_TRUE(bounds.Contains(glm::vec2(p.x, p.y))) << degrees << " degrees";
    }
  }
}

// A hull edge along (1, 1) with a vertex bulging 36 units out of it, less than the
// simplification distance of 40: the vertex is dropped from the hull. Rotated by 45
// degrees the bulge points straight along x, so the margin must be the whole distance
// (the norm of the matrix's row), not its larger element.
TEST(RTreeTest, BoundsMarginCoversADroppedHullPointAtFortyFiveDegrees) {
  const float d = 36 / std::sqrt(2.0f);
  const std::vector<glm::vec2> positions = {
      {1000, 0}, {2500 + d, 1500 - d}, {4000, 3000}, {0, 4000}, {0, 1000}};
  const OptimizedMesh packed = Packed(positions, {0, 1, 2, 0, 2, 3, 0, 3, 4});
  RTree tree(packed);
  ASSERT_EQ(tree.hull_tolerance(), 40.0f);
  const glm::mat4 m = glm::rotate(glm::mat4(1), glm::radians(45.0f), glm::vec3(0, 0, 1));
  const rect bounds = tree.Bounds(m);
  for (glm::vec2 v : positions) {
    const glm::vec4 p = m * glm::vec4(v, 0, 1);
    EXPECT_TRUE(bounds.Contains(glm::vec2(p.x, p.y))) << v.x << ", " << v.y;
  }
}

// Only a tree of well-shaped triangles promises that a query hits it only on its shape:
// a point or a sliver triangle also counts points on (or near) its line as inside.
TEST(RTreeTest, HitsOnlyOnShapeWithoutDegenerateTriangles) {
  const struct {
    const char* what;
    std::vector<glm::vec2> positions;
    std::vector<uint16_t> idx;
    bool on_shape;
  } cases[] = {
      {"two halves of a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 1, 2, 0, 2, 3}, true},
      {"a long thin but clear triangle", {{0, 0}, {100, 0}, {100, 1}}, {0, 1, 2}, true},
      {"one triangle is a point", {{0, 0}, {10, 0}, {10, 10}, {5, 5}}, {0, 1, 2, 3, 3, 3}, false},
      {"one triangle is a segment", {{0, 0}, {10, 0}, {10, 10}, {20, 20}}, {0, 1, 2, 0, 2, 3},
       false},
      {"a sliver", {{0, 0}, {2000, 0}, {4000, 1}}, {0, 1, 2}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RTree(Packed(c.positions, c.idx)).HitsOnlyOnShape(), c.on_shape) << c.what;
  }
}

TEST(RTreeTest, DebugMeshHasThreeVerticesPerTriangle) {
  std::mt19937 rng(7);
  RTree tree(RandomMesh(&rng, 25));
  const Mesh mesh = tree.DebugMesh();
  ASSERT_EQ(mesh.verts.size(), 75u);
  ASSERT_EQ(mesh.idx.size(), 75u);
  for (size_t i = 0; i < mesh.idx.size(); ++i) EXPECT_EQ(mesh.idx[i], i);
  EXPECT_EQ(mesh.verts[0].color, glm::vec4(1, 0, 0, 0.5f));
  EXPECT_EQ(mesh.object_matrix, glm::mat4(1));
}

}  // namespace
}  // namespace spatial
}  // namespace corvane
