/*
 * Drives the tessellator through its public calls and checks the resulting mesh against answers
 * worked out independently: hand-computed areas and colours, the shoelace formula, and a
 * point-by-point fill test. Small helpers build outlines, `ExpectWellFormed` checks the structure
 * of a mesh, and `ExpectCoverageMatchesFillRule` compares its triangles with the winding number of
 * the outline. Fixed cases come first, then refusals and limits, then stroke outlines, and last
 * random outlines from fixed seeds. Results accumulate in an instance until `Clear`, so a test
 * that reuses one either clears it between outlines or is checking that very accumulation.
 */
#include "engine/geometry/tess/tessellator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Contour = std::vector<vertex>;

vertex V(float x, float y, glm::vec4 color = glm::vec4(1, 1, 1, 1)) {
  vertex v(x, y);
  v.color = color;
  return v;
}

// The points are taken as a ring whose last point joins the first, so the starting point must not
// be repeated at the end; a repeat would be a coincident pair and would bring in a merged vertex.
Contour Polygon(const std::vector<std::pair<float, float>>& points) {
  Contour out;
  for (const auto& p : points) out.push_back(V(p.first, p.second));
  return out;
}

// The result is positive for a counter-clockwise triangle and negative for a clockwise one.
// Widening to double before subtracting keeps nearby float positions from losing the small
// differences that decide the sign.
double DoubledArea(const Mesh& mesh, size_t t) {
  const glm::vec2 a = mesh.verts[mesh.idx[3 * t]].position;
  const glm::vec2 b = mesh.verts[mesh.idx[3 * t + 1]].position;
  const glm::vec2 c = mesh.verts[mesh.idx[3 * t + 2]].position;
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// The sum is signed and overlaps count twice, so a flipped or doubled triangle shifts the total
// instead of going unnoticed.
double MeshArea(const Mesh& mesh) {
  double sum = 0;
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t) sum += DoubledArea(mesh, t);
  return sum / 2;
}

// The sign follows the direction of the outline, so callers that do not know the direction take
// the absolute value. The modulo closes the ring, and an empty contour gives 0 because the loop
// body never runs. For an outline that crosses itself this is not the filled area: the figure
// eight further down sums to 0 although both lobes are filled.
double ShoelaceArea(const Contour& c) {
  double sum = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const glm::vec2 a = c[i].position, b = c[(i + 1) % c.size()].position;
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2;
}

// What every result must satisfy: whole triangles of valid indices, counter-clockwise,
// pairwise distinct positions, and `combined_idx` valid, increasing and unique.
void ExpectWellFormed(const Mesh& mesh, double scale) {
  // The size and range checks are fatal because the later loops index `verts` through `idx`. A
  // fatal failure leaves just this helper, and the calling test carries on.
  ASSERT_EQ(mesh.idx.size() % 3, 0u);
  for (uint16_t i : mesh.idx) ASSERT_LT(i, mesh.verts.size());
  std::set<std::pair<float, float>> positions;
  for (const vertex& v : mesh.verts) {
    // The set orders pairs with float `<`, under which 0 and -0 are equivalent, so two vertices
    // that differ only in the sign of a zero are reported as a repeat too.
    EXPECT_TRUE(positions.insert({v.position.x, v.position.y}).second)
        << "repeated position " << v.position.x << ", " << v.position.y;
  }
  for (size_t t = 0; t < mesh.idx.size() / 3; ++t) {
    // Rounding a crossing point to float can turn a sliver slightly the wrong way. The allowance
    // grows with the square of `scale` because it bounds an area: a scale of 100 tolerates -0.01,
    // a scale of 1 only -0.000001.
    EXPECT_GE(DoubledArea(mesh, t), -1e-6 * scale * scale) << "triangle " << t;
  }
  for (size_t i = 0; i < mesh.combined_idx.size(); ++i) {
    ASSERT_LT(mesh.combined_idx[i], mesh.verts.size());
    if (i > 0) {
      // Strictly less proves order and uniqueness together. It holds because an index is listed at
      // the moment its vertex is appended, and vertex indices only grow.
      EXPECT_LT(mesh.combined_idx[i - 1], mesh.combined_idx[i]);
    }
  }
}

TEST(TessellatorTest, SquareGivesTwoCounterClockwiseTriangles) {
  Tessellator tess;
  for (const bool clockwise : {false, true}) {
    Contour square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Reversing the square turns its winding number from 1 to -1, which is still non-zero, and the
    // normal fixed at (0, 0, 1) keeps the output triangles counter-clockwise.
    if (clockwise) std::reverse(square.begin(), square.end());
    tess.Clear();
    ASSERT_TRUE(tess.Tessellate(square));
    const Mesh& mesh = tess.mesh();
    EXPECT_EQ(mesh.verts.size(), 4u);
    EXPECT_EQ(mesh.idx.size(), 6u);
    EXPECT_THAT(mesh.combined_idx, IsEmpty());
    for (size_t t = 0; t < 2; ++t) EXPECT_DOUBLE_EQ(DoubledArea(mesh, t), 1.0);
    ExpectWellFormed(mesh, 1);
  }
}

// An outline without area counts as a success with no triangles, not as an error. Vertices are
// stored when the sweep emits them, so input points that end up in no triangle leave `verts` empty
// as well.
TEST(TessellatorTest, DegenerateInputsGiveAnEmptyResult) {
  Tessellator tess;
  const std::vector<Contour> contours = {
      {}, Polygon({{1, 1}}), Polygon({{1, 1}, {2, 3}}), Polygon({{0, 0}, {1, 1}, {2, 2}})};
  for (const Contour& c : contours) {
    EXPECT_TRUE(tess.Tessellate(c)) << c.size();
    EXPECT_THAT(tess.mesh().idx, IsEmpty()) << c.size();
    tess.Clear();
  }
  EXPECT_TRUE(tess.Tessellate(std::vector<Contour>{}));
  EXPECT_TRUE(tess.Tessellate(std::vector<Contour>{{}, {}}));
  EXPECT_THAT(tess.mesh().idx, IsEmpty());
  EXPECT_THAT(tess.mesh().verts, IsEmpty());
}

TEST(TessellatorTest, CoincidentVerticesMergeIntoTheirMean) {
  Contour c = {V(0, 0), V(4, 0, glm::vec4(1, 0, 0, 1)), V(4, 0, glm::vec4(0, 0, 1, 0.5f)), V(4, 4),
               V(0, 4)};
  // Each attribute is set on one vertex of the coincident pair, so the mean with the other's zero
  // is half of it: (1, 2) becomes (0.5, 1) and (6, 8) becomes (3, 4). Alpha is 0.5 * 1 + 0.5 * 0.5
  // = 0.75.
  c[1].texture_coords = glm::vec2(1, 2);
  c[2].position_timings = glm::vec2(6, 8);
  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(c));
  const Mesh& mesh = tess.mesh();
  ExpectWellFormed(mesh, 4);
  EXPECT_EQ(mesh.verts.size(), 4u);
  ASSERT_EQ(mesh.combined_idx.size(), 1u);
  const vertex& merged = mesh.verts[mesh.combined_idx[0]];
  EXPECT_EQ(merged.position, glm::vec2(4, 0));
  EXPECT_EQ(merged.color, glm::vec4(0.5f, 0, 0.5f, 0.75f));
  EXPECT_EQ(merged.texture_coords, glm::vec2(0.5f, 1));
  EXPECT_EQ(merged.position_timings, glm::vec2(3, 4));
  EXPECT_DOUBLE_EQ(MeshArea(mesh), 16);
}

// The edges (0, 0)-(2, 2) and (2, 0)-(0, 2) cross at (1, 1), giving four corners plus one made
// vertex and one triangle per lobe. The lobes wind in opposite directions and have area 1 each, so
// a total of 2 shows that neither was dropped or emitted clockwise.
TEST(TessellatorTest, FigureEightGetsAnInterpolatedCrossingVertex) {
  const Contour c = {V(0, 0, {1, 0, 0, 1}), V(2, 2, {0, 1, 0, 1}), V(2, 0, {0, 0, 1, 1}),
                     V(0, 2, {1, 1, 1, 0})};
  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(c));
  const Mesh& mesh = tess.mesh();
  ExpectWellFormed(mesh, 2);
  EXPECT_EQ(mesh.verts.size(), 5u);
  EXPECT_EQ(mesh.idx.size(), 6u);
  ASSERT_EQ(mesh.combined_idx.size(), 1u);
  const vertex& crossing = mesh.verts[mesh.combined_idx[0]];
  EXPECT_EQ(crossing.position, glm::vec2(1, 1));
  // Each end of the two crossing edges weighs a quarter.
  EXPECT_EQ(crossing.color, glm::vec4(0.5f, 0.5f, 0.5f, 0.75f));
  // Both lobes are filled (non-zero winding).
  EXPECT_DOUBLE_EQ(MeshArea(mesh), 2);
}

TEST(TessellatorTest, ContourListFillsByOddWinding) {
  const Contour outer = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  Contour inner = Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  for (const bool reversed : {false, true}) {
    // The hole must not depend on direction. Inside the inner square the winding number is 2 when
    // both contours run the same way and 0 when they are opposed; both are even, so 16 - 4 = 12
    // remains either way.
    if (reversed) std::reverse(inner.begin(), inner.end());
    Tessellator tess;
    ASSERT_TRUE(tess.Tessellate(std::vector<Contour>{outer, inner}));
    ExpectWellFormed(tess.mesh(), 4);
    EXPECT_DOUBLE_EQ(MeshArea(tess.mesh()), 12) << reversed;
    EXPECT_EQ(tess.mesh().verts.size(), 8u);
  }
}

// A pentagram: its inner pentagon is wound twice.
Contour Pentagram() {
  Contour c;
  for (int k = 0; k < 5; ++k) {
    // Each step turns by 144 degrees, so the outline visits every second corner of a regular
    // pentagon and crosses itself, going round the centre twice before it closes.
    const double a = M_PI / 2 + k * 4 * M_PI / 5;
    c.push_back(V(static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))));
  }
  return c;
}

TEST(TessellatorTest, WindingRuleIsSetOnEveryCall) {
  Tessellator fresh;
  ASSERT_TRUE(fresh.Tessellate(Pentagram()));
  const double filled = MeshArea(fresh.mesh());

  Tessellator reused;
  ASSERT_TRUE(reused.Tessellate(std::vector<Contour>{Pentagram()}));
  const double with_hole = MeshArea(reused.mesh());
  // With radius 10 the whole star covers about 112 and its inner pentagon about 35. Odd winding
  // leaves the pentagon out, so roughly 78 remains, well under the bound of about 101.
  EXPECT_LT(with_hole, filled * 0.9);
  reused.Clear();
  // A single contour after a contour list is filled by the non-zero rule again.
  ASSERT_TRUE(reused.Tessellate(Pentagram()));
  EXPECT_NEAR(MeshArea(reused.mesh()), filled, 1e-4 * filled);
  reused.Clear();
  ASSERT_TRUE(reused.Tessellate(std::vector<Contour>{Pentagram()}));
  // Going back to the contour list checks the switch in the other direction, since a rule left
  // over from the previous call would fill the pentagon.
  EXPECT_NEAR(MeshArea(reused.mesh()), with_hole, 1e-4 * filled);
}

// The first square takes indices 0 to 3. The second finds (1, 0) and (1, 1) already numbered and
// adds two vertices, hence 6 vertices but 12 indices.
TEST(TessellatorTest, CallsWithoutClearShareVerticesByPosition) {
  const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
  const Contour left = {V(0, 0, red), V(1, 0, red), V(1, 1, red), V(0, 1, red)};
  const Contour right = {V(1, 0, blue), V(2, 0, blue), V(2, 1, blue), V(1, 1, blue)};
  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(left));
  const size_t first_indices = tess.mesh().idx.size();
  ASSERT_TRUE(tess.Tessellate(right));
  const Mesh& mesh = tess.mesh();
  ExpectWellFormed(mesh, 2);
  EXPECT_EQ(mesh.verts.size(), 6u);
  EXPECT_EQ(mesh.idx.size(), 12u);
  // Indices are appended call after call, so what lies beyond the size noted earlier belongs to
  // the second square.
  std::set<uint16_t> second(mesh.idx.begin() + first_indices, mesh.idx.end());
  for (uint16_t i : second) {
    const vertex& v = mesh.verts[i];
    // The shared edge keeps the first call's vertices and colours.
    if (v.position.x == 1) {
      EXPECT_LT(i, 4);
      EXPECT_EQ(v.color, red);
    } else {
      EXPECT_EQ(v.color, blue);
    }
  }
  EXPECT_DOUBLE_EQ(MeshArea(mesh), 2);
}

TEST(TessellatorTest, RefusedCallFailsOnlyItself) {
  testing::LogCapture capture;
  Tessellator tess;
  Contour bad = Polygon({{0, 0}, {1, 0}, {1, 1}});
  bad[1].position.x = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(tess.Tessellate(bad));
  EXPECT_TRUE(capture.Contains("tessellation error: infinite coordinate"));
  // The refusal happens before anything is added, and the failure flag is reset when the next call
  // begins, so the instance needs no rebuilding.
  tess.Clear();
  EXPECT_TRUE(tess.Tessellate(Polygon({{0, 0}, {1, 0}, {1, 1}})));
  EXPECT_EQ(tess.mesh().idx.size(), 3u);
}

TEST(TessellatorTest, NonFiniteCoordinatesAreRefusedBeforeTheSweep) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    testing::LogCapture capture;
    Tessellator tess;
    ASSERT_TRUE(tess.Tessellate(Polygon({{0, 0}, {1, 0}, {1, 1}})));
    // The bad value moves through each of the five vertices and alternates between x and y, so a
    // check that looked at one coordinate or at the first vertex alone would be caught.
    for (int i = 0; i < 5; ++i) {
      Contour c = Polygon({{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}});
      (i % 2 ? c[i].position.y : c[i].position.x) = bad;
      EXPECT_FALSE(tess.Tessellate(c)) << bad << " " << i;
      // The good contour comes first, yet it must not be tessellated: the whole list is classified
      // before the polygon is opened. Its three positions match those already stored, so a leak
      // would show in the index count (6 instead of 3) and not in the vertex count.
      EXPECT_FALSE(tess.Tessellate(std::vector<Contour>{Polygon({{0, 0}, {1, 0}, {1, 1}}), c}));
    }
    EXPECT_TRUE(capture.Contains(std::isnan(bad) ? "tessellation error: NaN coordinate"
                                                 : "tessellation error: infinite coordinate"))
        << bad;
    // The earlier result is untouched.
    EXPECT_EQ(tess.mesh().verts.size(), 3u);
    EXPECT_EQ(tess.mesh().idx.size(), 3u);
  }
}

TEST(TessellatorTest, StoredOutlineWithAnInfinityFailsAtOnce) {
  // A long stored outline with one infinite coordinate is refused before the sweep, so
  // no vertex that is not a number can pile up in the position table.
  testing::LogCapture capture;
  Contour outline;
  for (int i = 0; i < 20000; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 20000.0f;
    outline.push_back(V(1000.0f * std::cos(a), 1000.0f * std::sin(a)));
  }
  outline[777].position.x = std::numeric_limits<float>::infinity();
  Tessellator tess;
  EXPECT_FALSE(tess.Tessellate(outline));
  // The contour-list overload runs its own classification loop, so it is exercised separately from
  // the single-contour one.
  EXPECT_FALSE(tess.Tessellate(std::vector<Contour>{outline}));
  EXPECT_TRUE(tess.mesh().verts.empty());
  EXPECT_TRUE(capture.Contains("tessellation error: infinite coordinate"));
}

TEST(TessellatorTest, StrokesOfHugeRadiusKeepOnlyFiniteVertices) {
  // Radius 3e38: near the origin the outline stays finite; 1e38 further on its far side
  // overflows to infinity. Either way no vertex that is not finite is kept, and a failed
  // call says why.
  for (float offset : {0.0f, 1e38f}) {
    // The largest float is about 3.4e38. With no offset 3e38 still fits, while 1e38 + 3e38 = 4e38
    // becomes infinite. Success is therefore left open for the first offset, and refusal is
    // required for the second.
    testing::LogCapture capture;
    FatLine line(glm::vec2(3e38f, 3e38f), 20, 1);
    line.set_min_dist(0.0f);
    for (int i = 0; i < 200; ++i) {
      line.Extrude(
          vertex(offset + static_cast<float>(i) * 10.0f, static_cast<float>(i % 7) * 10.0f),
          0.01 * i, true, false);
    }
    line.BuildEndCap();
    Tessellator tess;
    const bool ok = tess.Tessellate(line, true);
    if (offset != 0.0f) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(capture.Contains("tessellation error: infinite coordinate") ||
                  capture.Contains("tessellation error: NaN coordinate"));
    }
    if (!ok) {
      EXPECT_FALSE(capture.Messages().empty()) << offset;
    }
    for (const vertex& v : tess.mesh().verts) {
      EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y)) << offset;
    }
    // The instance is still good for the next outline.
    tess.Clear();
    EXPECT_TRUE(tess.Tessellate(Polygon({{0, 0}, {1, 0}, {1, 1}})));
    EXPECT_EQ(tess.mesh().idx.size(), 3u);
  }
}

TEST(TessellatorTest, ZeroSignsAreOneKeyAndNoPositionIsRepeated) {
  const Tessellator::PositionHash hash;
  EXPECT_EQ(hash({0.0f, 0.0f}), 0u);
  EXPECT_EQ(hash({-0.0f, 0.0f}), 0u);
  EXPECT_EQ(hash({1.0f, 0.0f}), 0x3f800000u);
  // The bit pattern of 1.0f is 0x3f800000, and the hash adds the two coordinates: 0x3f800000 +
  // 0x3f800000 = 0x7f000000.
  EXPECT_EQ(hash({1.0f, 1.0f}), 0x7f000000u);
  EXPECT_TRUE(Tessellator::PositionEqual()({-0.0f, 0.0f}, {0.0f, -0.0f}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Tessellator::PositionEqual()({nan, 0.0f}, {nan, 0.0f}));

  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(Polygon({{-0.0f, 0}, {1, 0}, {1, 1}})));
  // The triangles share (0, 0), written with different zero signs, and (1, 1). Only (0, 1) is new,
  // so 3 + 1 = 4 vertices; treating -0 as a separate key would give 5.
  ASSERT_TRUE(tess.Tessellate(Polygon({{0, -0.0f}, {1, 1}, {0, 1}})));
  EXPECT_EQ(tess.mesh().verts.size(), 4u);
}

// A convex polygon of n distinct positions.
Contour Circle(int n, float radius) {
  Contour c;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    // The radius must be large enough for neighbours to stay distinct after rounding to float. For
    // 65536 points at radius 30000 they lie about 2.9 apart, while floats of that size are about
    // 0.002 apart.
    c.push_back(
        V(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))));
  }
  return c;
}

TEST(TessellatorTest, MoreThan65536PositionsFailInsteadOfWrapping) {
  testing::LogCapture capture;
  Tessellator tess;
  // Exactly at the limit the call must still succeed: the last vertex gets index 65535, the
  // largest that 16 bits hold.
  ASSERT_TRUE(tess.Tessellate(Circle(65536, 30000)));
  EXPECT_EQ(tess.mesh().verts.size(), 65536u);
  EXPECT_TRUE(capture.Messages().empty());

  // One more distinct position, in a later call without Clear.
  EXPECT_FALSE(tess.Tessellate(Polygon({{0, 0}, {1, 0}, {0.5f, 0.25f}})));
  EXPECT_TRUE(capture.Contains("tessellation error: more than 65536 distinct positions"));
  const Mesh& mesh = tess.mesh();
  EXPECT_EQ(mesh.verts.size(), 65536u);
  // The failing call may stop in the middle of a triangle, and the indices are then cut back to a
  // multiple of three. A wrapped index would pass the range check below, so the failed return and
  // the log message are what prove the limit was noticed.
  EXPECT_EQ(mesh.idx.size() % 3, 0u);
  for (uint16_t i : mesh.idx) ASSERT_LT(i, mesh.verts.size());

  tess.Clear();
  EXPECT_TRUE(tess.Tessellate(Polygon({{0, 0}, {1, 0}, {0.5f, 0.25f}})));
}

TEST(TessellatorTest, FatLineOutlineRunsForwardThenBack) {
  FatLine line(glm::vec2(5, 5), 16, 1);
  for (int i = 0; i < 6; ++i) line.Extrude(vertex(10.0f * i, 0.5f * i * i), i * 0.01, false, false);
  line.BuildEndCap();
  // Without these guards an empty end cap would make the two rings identical, and the comparison
  // of areas with and without the cap would mean nothing.
  ASSERT_FALSE(line.fwd().empty());
  ASSERT_FALSE(line.end_cap().empty());
  Contour ring(line.start_cap());
  ring.insert(ring.end(), line.fwd().begin(), line.fwd().end());
  // The copy is taken before the end cap is appended, so both rings share the same start and
  // differ only by the cap. The backward side is joined in reverse, in the same order in which the
  // tessellator submits it.
  Contour open_ring = ring;
  ring.insert(ring.end(), line.end_cap().begin(), line.end_cap().end());
  ring.insert(ring.end(), line.back().rbegin(), line.back().rend());
  open_ring.insert(open_ring.end(), line.back().rbegin(), line.back().rend());

  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(line, true));
  ExpectWellFormed(tess.mesh(), 60);
  EXPECT_NEAR(MeshArea(tess.mesh()), std::fabs(ShoelaceArea(ring)), 1e-3);
  tess.Clear();
  ASSERT_TRUE(tess.Tessellate(line, false));
  EXPECT_NEAR(MeshArea(tess.mesh()), std::fabs(ShoelaceArea(open_ring)), 1e-3);
  EXPECT_LT(MeshArea(tess.mesh()), std::fabs(ShoelaceArea(ring)));
}

TEST(TessellatorTest, SinglePointFatLineIsADiscOnlyWithItsEndCap) {
  FatLine line(glm::vec2(3, 3), 24, 1);
  ASSERT_TRUE(line.Extrude(vertex(7, 9), 0, true, false));
  line.BuildEndCap();
  ASSERT_GE(line.end_cap().size(), 3u);
  Tessellator tess;
  ASSERT_TRUE(tess.Tessellate(line, true));
  EXPECT_NEAR(MeshArea(tess.mesh()), std::fabs(ShoelaceArea(line.end_cap())), 1e-4);
  // A disc of radius 3 has area 9 * pi, about 28.3. A polygon approximating it from inside covers
  // a little less, so about 25.4 is enough to tell a disc from a fragment.
  EXPECT_GT(MeshArea(tess.mesh()), 0.9 * M_PI * 9);
  tess.Clear();
  ASSERT_TRUE(tess.Tessellate(line, false));
  EXPECT_THAT(tess.mesh().idx, IsEmpty());
}

// --- Properties on random and adversarial outlines ---------------------------------

// Winding number of the closed contours around p.
int Winding(const std::vector<Contour>& contours, double px, double py) {
  // Casts a ray from p towards positive x: an upward edge to its right adds one, a downward edge
  // subtracts one. The half-open comparison on y counts a corner at exactly p's height once and
  // skips horizontal edges. For a counter-clockwise square from (0, 0) to (4, 4) and p = (1, 1),
  // the right edge gives cross = 12 and adds 1; the left edge gives 4, which is not negative, so
  // the result is 1.
  int w = 0;
  for (const Contour& c : contours) {
    for (size_t i = 0; i < c.size(); ++i) {
      const glm::vec2 a = c[i].position, b = c[(i + 1) % c.size()].position;
      const double cross = (double(b.x) - a.x) * (py - a.y) - (px - a.x) * (double(b.y) - a.y);
      if (a.y <= py && b.y > py && cross > 0) ++w;
      if (a.y > py && b.y <= py && cross < 0) --w;
    }
  }
  return w;
}

double DistanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 ab = b - a;
  const double len2 = glm::dot(ab, ab);
  // Clamping keeps the nearest point on the segment: for p = (5, 4) and the segment (0, 0)-(2, 0),
  // 10 / 4 = 2.5 becomes 1 and the distance is 5, measured to the end point. Repeated points give
  // a zero length, and the guard then measures to that point instead of dividing by zero.
  const double t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return glm::length(p - (a + t * ab));
}

// Samples a grid over the outline's box: a sample well away from every edge must be
// covered by exactly one triangle when the fill rule says inside, by none otherwise.
void ExpectCoverageMatchesFillRule(const Mesh& mesh, const std::vector<Contour>& contours, bool odd,
                                   float box) {
  const int n = 40;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // The uneven offsets keep samples off round coordinates. With a box of 100 the step is 2.5
      // and the first sample is (1.28075, 1.10425), so no sample shares an x or y with a multiple
      // of 12.5, the grid used by the self-crossing test.
      const glm::dvec2 p((i + 0.5123) * box / n, (j + 0.4417) * box / n);
      bool near_edge = false;
      for (const Contour& c : contours) {
        for (size_t k = 0; k < c.size() && !near_edge; ++k) {
          near_edge = DistanceToSegment(p, c[k].position, c[(k + 1) % c.size()].position) < 1e-3;
        }
      }
      if (near_edge) continue;
      const int w = Winding(contours, p.x, p.y);
      // The remainder is compared with zero, not with 1, because a clockwise region gives -1 % 2 =
      // -1 and must count as odd too.
      const bool inside = odd ? (w % 2 != 0) : (w != 0);
      int covered = 0;
      for (size_t t = 0; t < mesh.idx.size() / 3; ++t) {
        const glm::dvec2 a = mesh.verts[mesh.idx[3 * t]].position;
        const glm::dvec2 b = mesh.verts[mesh.idx[3 * t + 1]].position;
        const glm::dvec2 c = mesh.verts[mesh.idx[3 * t + 2]].position;
        auto side = [&p](glm::dvec2 u, glm::dvec2 v) {
          return (v.x - u.x) * (p.y - u.y) - (p.x - u.x) * (v.y - u.y);
        };
        // The three strict tests hold together only for a counter-clockwise triangle, so a flipped
        // one covers nothing and shows up as a gap, while overlapping triangles give a count of 2.
        if (side(a, b) > 0 && side(b, c) > 0 && side(c, a) > 0) ++covered;
      }
      ASSERT_EQ(covered, inside ? 1 : 0) << "sample " << p.x << ", " << p.y << " winding " << w;
    }
  }
}

TEST(TessellatorPropertyTest, StarShapedPolygonsKeepTheirArea) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0, 1);
  Tessellator tess;
  for (int round = 0; round < 30; ++round) {
    const int n = 3 + round * 4;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(2 * M_PI * unit(rng));
    // Sorting makes the outline travel round (50, 50) in one direction. In random order it would
    // jump back and forth across itself, and the shoelace sum would no longer equal the filled
    // area.
    std::sort(angles.begin(), angles.end());
    Contour c;
    for (double a : angles) {
      const double r = 10 + 40 * unit(rng);
      c.push_back(
          V(static_cast<float>(50 + r * std::cos(a)), static_cast<float>(50 + r * std::sin(a))));
    }
    if (round % 2) std::reverse(c.begin(), c.end());
    tess.Clear();
    ASSERT_TRUE(tess.Tessellate(c));
    SCOPED_TRACE(round);
    ExpectWellFormed(tess.mesh(), 100);
    const double area = std::fabs(ShoelaceArea(c));
    EXPECT_NEAR(MeshArea(tess.mesh()), area, 1e-5 * area);
  }
}

TEST(TessellatorPropertyTest, SelfCrossingOutlinesFillByNonZeroWinding) {
  std::mt19937 rng(29);
  Tessellator tess;
  for (int round = 0; round < 24; ++round) {
    // Odd rounds snap to a coarse grid: coincident points, collinear overlaps.
    const bool grid = round % 2;
    std::uniform_int_distribution<int> coordinate(0, grid ? 8 : 100000);
    // Both kinds of round span 0 to 100: 8 * 12.5 or 100000 * 0.001. Multiples of 12.5 are exact
    // in float, so points on the same grid node coincide exactly and not just nearly.
    const float unit = grid ? 12.5f : 0.001f;
    Contour c;
    const int n = 4 + round % 9;
    for (int i = 0; i < n; ++i) c.push_back(V(coordinate(rng) * unit, coordinate(rng) * unit));
    tess.Clear();
    ASSERT_TRUE(tess.Tessellate(c));
    SCOPED_TRACE(round);
    ExpectWellFormed(tess.mesh(), 100);
    ExpectCoverageMatchesFillRule(tess.mesh(), {c}, false, 100);
  }
}

TEST(TessellatorPropertyTest, ContourListsFillByOddWinding) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> coordinate(0, 1000);
  std::uniform_int_distribution<int> sizes(3, 7);
  Tessellator tess;
  for (int round = 0; round < 16; ++round) {
    // Rounds cycle through one, two and three contours, which may cross themselves and each other.
    // The expected fill comes from the parity of their summed winding numbers, so overlapping two
    // singly wound areas leaves a hole.
    std::vector<Contour> contours(1 + round % 3);
    for (Contour& c : contours) {
      const int n = sizes(rng);
      for (int i = 0; i < n; ++i) c.push_back(V(coordinate(rng) * 0.1f, coordinate(rng) * 0.1f));
    }
    tess.Clear();
    ASSERT_TRUE(tess.Tessellate(contours));
    SCOPED_TRACE(round);
    ExpectWellFormed(tess.mesh(), 100);
    ExpectCoverageMatchesFillRule(tess.mesh(), contours, true, 100);
  }
}

}  // namespace
}  // namespace corvane
