#include "engine/geometry/tess/cdrefinement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "engine/geometry/tess/robust_predicates.h"
#include "engine/geometry/tess/tessellator.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

Mesh MakeMesh(const std::vector<std::pair<float, float>>& points,
              const std::vector<uint16_t>& idx) {
  Mesh mesh;
  for (const auto& p : points) {
    vertex v;
    v.position = glm::vec2(p.first, p.second);
    mesh.verts.push_back(v);
  }
  mesh.idx = idx;
  return mesh;
}

std::vector<uint16_t> Refined(Mesh* mesh) {
  CDR cdr(mesh);
  cdr.Refine();
  return mesh->idx;
}

TEST(TriangleUtilitiesTest, SegmentsSameTriangleAndText) {
  const uint16_t tri[3] = {4, 9, 2};
  const uint16_t rotated[3] = {2, 4, 9};
  const uint16_t other[3] = {4, 9, 3};
  const uint16_t repeated[3] = {4, 4, 2};
  EXPECT_EQ(GetSeg(tri, 0).first, 4);
  EXPECT_EQ(GetSeg(tri, 0).second, 9);
  EXPECT_EQ(GetSeg(tri, 2).first, 2);
  EXPECT_EQ(GetSeg(tri, 2).second, 4);
  EXPECT_TRUE(SameTri(tri, rotated));
  EXPECT_FALSE(SameTri(tri, other));
  EXPECT_TRUE(IsValidTri(tri));
  EXPECT_FALSE(IsValidTri(repeated));
  int k = -1;
  EXPECT_TRUE(FindVertex(tri, 2, &k));
  EXPECT_EQ(k, 2);
  EXPECT_FALSE(FindVertex(tri, 7, &k));
  EXPECT_EQ(k, 3);
  EXPECT_EQ(TriToString(tri), "(4, 9, 2)");
  EXPECT_TRUE(SegEqual()(Seg{3, 8}, Seg{8, 3}));
  EXPECT_FALSE(SegEqual()(Seg{3, 8}, Seg{3, 7}));
  EXPECT_EQ(SegHash()(Seg{3, 8}), SegHash()(Seg{8, 3}));
  EXPECT_EQ(SegHash()(Seg{65535, 2}), 1u);
}

// Vertices 0 (0, 0), 1 (2, -1), 2 (4, 0), 3 (2, 1): the diamond whose 0-2 diagonal is
// not Delaunay, plus extra vertices for the cases that need them.
const std::vector<std::pair<float, float>> kDiamond = {{0, 0}, {2, -1}, {4, 0},
                                                       {2, 1}, {2, 2},  {2, 0.5f}};

TEST(CDRTest, FlipGoldens) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> points;
    std::vector<uint16_t> idx;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"diagonal flipped", kDiamond, {1, 2, 0, 0, 2, 3}, {1, 2, 3, 3, 0, 1}},
      {"cocircular square kept",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {0, 1, 2, 0, 2, 3},
       {0, 1, 2, 0, 2, 3}},
      {"single triangle", kDiamond, {1, 2, 0}, {1, 2, 0}},
      {"clockwise neighbour never registered", kDiamond, {1, 2, 0, 0, 3, 2}, {1, 2, 0, 0, 3, 2}},
      {"repeated index untouched and not counted",
       kDiamond,
       {1, 2, 0, 0, 0, 2, 0, 2, 3},
       {1, 2, 3, 0, 0, 2, 3, 0, 1}},
      {"third triangle on a segment left out",
       kDiamond,
       {1, 2, 0, 0, 2, 3, 0, 2, 4},
       {1, 2, 3, 3, 0, 1, 0, 2, 4}},
      // Here the last one is left out, and the first two make the pair that flips.
      {"third triangle is the last one",
       kDiamond,
       {0, 2, 4, 1, 2, 0, 0, 2, 3},
       {4, 0, 1, 1, 2, 4, 0, 2, 3}},
      // (0, 0), (1, 0), (2, 0.005) has a doubled area of 0.005: never registered, so the
      // segment it shares with (0, 2, 3) is never flipped although 1 lies inside that
      // triangle's circle.
      {"sliver never registered",
       {{0, 0}, {1, 0}, {2, 0.005f}, {1, 1}},
       {0, 1, 2, 0, 2, 3},
       {0, 1, 2, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    Mesh mesh = MakeMesh(c.points, c.idx);
    EXPECT_THAT(Refined(&mesh), ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(CDRTest, DuplicateTrianglesAreLoggedOnEachSegmentAndKept) {
  testing::LogCapture capture;
  Mesh mesh = MakeMesh({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2, 1, 2, 0});
  EXPECT_THAT(Refined(&mesh), ElementsAre(0, 1, 2, 1, 2, 0));
  const std::string line = "found duplicate tris (0, 1, 2), (1, 2, 0)\n";
  EXPECT_THAT(capture.Messages(orel::base::kError), ElementsAre(line, line, line));
}

// Two counter-clockwise triangles on the same side of their shared segment, one inside
// the other's circle: a flip could not change them, so none is made (and the segment is
// not examined again and again).
TEST(CDRTest, OverlappingPairIsLeftAlone) {
  testing::LogCapture capture;
  Mesh mesh = MakeMesh({{0, 0}, {4, 0}, {2, 3}, {2, 1}}, {0, 1, 2, 0, 1, 3});
  EXPECT_THAT(Refined(&mesh), ElementsAre(0, 1, 2, 0, 1, 3));
  EXPECT_TRUE(capture.Messages().empty());
}

TEST(CDRDeathTest, MeshWithoutWholeTrianglesIsFatal) {
  Mesh empty;
  EXPECT_EXPECT_FAILS(CDR cdr(&empty), "!mesh_->idx.empty() in CDR at cdrefinement.cc");
  Mesh partial = MakeMesh(kDiamond, {0, 1, 2, 3});
  EXPECT_EXPECT_FAILS(CDR cdr(&partial), "mesh_->idx.size() % 3 == 0 in CDR");
}

TEST(CDRTest, ConstructionInitialisesThePredicatesOnce) {
  Mesh a = MakeMesh(kDiamond, {1, 2, 0});
  Mesh b = MakeMesh(kDiamond, {1, 2, 0});
  CDR first(&a);
  CDR second(&b);
  EXPECT_EQ(RobustPredicates::exactinit_runs(), 1);
  EXPECT_EQ(RobustPredicates::constants().splitter, 4097.0f);
}

// --- Properties on random triangulations -------------------------------------------

using SegKey = std::pair<uint16_t, uint16_t>;

SegKey Key(uint16_t a, uint16_t b) { return a < b ? SegKey(a, b) : SegKey(b, a); }

// Undirected segment -> triangles using it.
std::map<SegKey, std::vector<int>> SegmentUse(const Mesh& mesh) {
  std::map<SegKey, std::vector<int>> use;
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t) {
    const uint16_t* tri = &mesh.idx[3 * t];
    for (int k = 0; k < 3; ++k) use[Key(tri[k], tri[(k + 1) % 3])].push_back(static_cast<int>(t));
  }
  return use;
}

std::vector<SegKey> Boundary(const Mesh& mesh) {
  std::vector<SegKey> out;
  for (const auto& [seg, tris] : SegmentUse(mesh)) {
    if (tris.size() == 1) out.push_back(seg);
  }
  return out;
}

double DoubledArea(const Mesh& mesh, const uint16_t* tri) {
  const glm::vec2 a = mesh.verts[tri[0]].position, b = mesh.verts[tri[1]].position,
                  c = mesh.verts[tri[2]].position;
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// With `slivers`, the mesh may hold triangles too thin to be registered: they stay as
// they are, and only pairs of registered triangles must end up locally Delaunay.
void ExpectDelaunayRefinementOf(Mesh mesh, bool slivers = false) {
  const Mesh before = mesh;
  double area_before = 0;
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t)
    area_before += DoubledArea(mesh, &mesh.idx[3 * t]);
  {
    CDR cdr(&mesh);
    cdr.Refine();
  }
  ASSERT_EQ(mesh.verts.size(), before.verts.size());
  ASSERT_EQ(mesh.idx.size(), before.idx.size());
  EXPECT_EQ(Boundary(mesh), Boundary(before));
  double area_after = 0;
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t) {
    const double area = DoubledArea(mesh, &mesh.idx[3 * t]);
    EXPECT_GT(area, slivers ? 0.0 : 0.01) << "triangle " << t;
    area_after += area;
  }
  EXPECT_NEAR(area_after, area_before, 1e-9 * area_before);
  auto registered = [&mesh](int t) { return DoubledArea(mesh, &mesh.idx[3 * t]) > 0.0101; };
  // Locally Delaunay: no far vertex strictly inside the neighbour's circle.
  for (const auto& [seg, tris] : SegmentUse(mesh)) {
    ASSERT_LE(tris.size(), 2u);
    if (tris.size() != 2 || !registered(tris[0]) || !registered(tris[1])) continue;
    for (int side = 0; side < 2; ++side) {
      const uint16_t* a = &mesh.idx[3 * tris[side]];
      const uint16_t* b = &mesh.idx[3 * tris[1 - side]];
      for (int i = 0; i < 3; ++i) {
        if (b[i] == seg.first || b[i] == seg.second) continue;
        const float* pd = &mesh.verts[b[i]].position.x;
        EXPECT_LE(
            RobustPredicates::incircle(&mesh.verts[a[0]].position.x, &mesh.verts[a[1]].position.x,
                                       &mesh.verts[a[2]].position.x, pd),
            0.0f)
            << "segment " << seg.first << "-" << seg.second;
      }
    }
  }
  // A refined mesh refines to itself.
  const std::vector<uint16_t> once = mesh.idx;
  EXPECT_EQ(Refined(&mesh), once);
}

// A jittered grid, each cell split by a random diagonal. Coordinates are multiples of
// 1/8, so many cells are exactly cocircular.
Mesh JitteredGrid(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> jitter(-2, 2);
  std::uniform_int_distribution<int> coin(0, 1);
  std::vector<std::pair<float, float>> points;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
      points.push_back({x + (edge ? 0 : jitter(rng) / 8.0f), y + (edge ? 0 : jitter(rng) / 8.0f)});
    }
  }
  std::vector<uint16_t> idx;
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const uint16_t a = y * n + x, b = a + 1, c = a + n + 1, d = a + n;
      if (coin(rng)) {
        idx.insert(idx.end(), {a, b, c, a, c, d});
      } else {
        idx.insert(idx.end(), {a, b, d, b, c, d});
      }
    }
  }
  return MakeMesh(points, idx);
}

// A fan over the rounded points of a circle: convex, nearly cocircular everywhere.
Mesh CircleFan(std::mt19937& rng, int n, float radius, float cx, float cy) {
  std::uniform_real_distribution<double> step(0.5, 1.5);
  std::vector<double> angles;
  double total = 0;
  for (int i = 0; i < n; ++i) angles.push_back(total += step(rng));
  std::vector<std::pair<float, float>> points;
  for (double t : angles) {
    const double a = 2 * M_PI * t / total;
    points.push_back({static_cast<float>(cx + radius * std::cos(a)),
                      static_cast<float>(cy + radius * std::sin(a))});
  }
  std::vector<uint16_t> idx;
  for (int i = 1; i + 1 < n; ++i) {
    idx.insert(idx.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
  }
  return MakeMesh(points, idx);
}

TEST(CDRPropertyTest, RandomGridsBecomeLocallyDelaunay) {
  std::mt19937 rng(3);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    ExpectDelaunayRefinementOf(JitteredGrid(rng, 6 + round * 2));
  }
}

TEST(CDRPropertyTest, NearlyCocircularFansBecomeLocallyDelaunay) {
  std::mt19937 rng(9);
  const struct {
    int n;
    float radius, cx, cy;
  } fans[] = {
      {12, 10, 0, 0}, {40, 100, 2048.5f, 1000.25f}, {80, 1000, 3000, 3000}, {25, 3, -7, 11}};
  for (const auto& f : fans) {
    SCOPED_TRACE(f.n);
    ExpectDelaunayRefinementOf(CircleFan(rng, f.n, f.radius, f.cx, f.cy));
  }
}

// What the tessellator hands over: fans and strips of long thin triangles, some too thin
// to register.
TEST(CDRPropertyTest, TessellatedOutlinesBecomeLocallyDelaunay) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> unit(0, 1);
  Tessellator tess;
  for (int round = 0; round < 12; ++round) {
    const int n = 8 + round * 16;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(2 * M_PI * unit(rng));
    std::sort(angles.begin(), angles.end());
    std::vector<vertex> outline;
    for (double a : angles) {
      const double r = 20 + 180 * unit(rng);
      outline.push_back(vertex(static_cast<float>(300 + r * std::cos(a)),
                               static_cast<float>(300 + r * std::sin(a))));
    }
    tess.Clear();
    ASSERT_TRUE(tess.Tessellate(outline));
    SCOPED_TRACE(round);
    ExpectDelaunayRefinementOf(tess.mesh(), true);
  }
}

// A fan over a long, flat ellipse needs far more than 500000 segment examinations: the
// run stops at the cap with one error and leaves a valid mesh with the flips made so far.
TEST(CDRPropertyTest, IterationCapEndsTheRunWithAValidMesh) {
  const int n = 2000;
  Mesh mesh;
  for (int i = 0; i < n; ++i) {
    const double t = M_PI + 2 * M_PI * i / n;
    mesh.verts.push_back(
        vertex(static_cast<float>(n * std::cos(t)), static_cast<float>(30 * std::sin(t))));
  }
  for (int i = 1; i + 1 < n; ++i) {
    mesh.idx.insert(mesh.idx.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
  }
  const Mesh before = mesh;
  testing::LogCapture capture;
  {
    CDR cdr(&mesh);
    cdr.Refine();
  }
  EXPECT_THAT(capture.Messages(orel::base::kError), ElementsAre("unbounded interations in CDR!"));
  EXPECT_NE(mesh.idx, before.idx);
  EXPECT_EQ(Boundary(mesh), Boundary(before));
  double area_before = 0, area_after = 0;
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t) {
    area_before += DoubledArea(before, &before.idx[3 * t]);
    const double area = DoubledArea(mesh, &mesh.idx[3 * t]);
    ASSERT_GT(area, 0.0) << "triangle " << t;
    area_after += area;
  }
  EXPECT_NEAR(area_after, area_before, 1e-9 * area_before);
}

}  // namespace
}  // namespace corvane
