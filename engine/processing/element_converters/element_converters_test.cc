/*
 * Runs the mesh, line, path and bundle converters on small hand-made inputs and judges the
 * elements and the ERROR records they leave. Helpers build lines, paths and stored bundles; most
 * results are then mapped through the level's matrix, so that expectations can be written in world
 * or path units instead of packed ones. Refusals are tested by the null result together with the
 * captured messages, whose order shows which check fired. The bundle tests build on the path
 * tests: they take the path's own frame as given and check when a stored transform replaces it.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_model.h"
#include "engine/processing/element_converters/bezier_path_converter.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/processing/element_converters/line_converter.h"
#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

const ElementId kId(ElementId::kPoly, 7);

// A straight segment of `n` points from `from`, 10 units apart along x, radius 5.
FatLine Segment(glm::vec2 from, int n, glm::vec4 color = glm::vec4(1, 0, 0, 1)) {
  FatLine line(glm::vec2(5, 5), 20, kRoundTip);
  // The colour is captured by value because the line is returned and outlives this call.
  line.set_vertex_modifier([color](const vertex&, float, double, float, vertex* v,
                                   std::vector<vertex>*) { v->color = color; });
  for (int i = 0; i < n; ++i) {
    // Odd points are raised by 2, so five points run through y = 0, 2, 0, 2, 0.
    line.Extrude(vertex(from.x + 10.0f * static_cast<float>(i), from.y + 2.0f * (i % 2)), 0.01 * i,
                 false, false);
  }
  line.BuildEndCap();
  return line;
}

// Neighbours share an end: the segments run over x = 0 to 40, 40 to 80 and 80 to 120.
std::vector<FatLine> ThreeSegments() {
  return {Segment({0, 0}, 5), Segment({40, 0}, 5), Segment({80, 0}, 5)};
}

// The w of 1 makes the matrix's translation count.
glm::vec2 Map(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0, 1)); }

std::unique_ptr<ProcessedLine> ConvertLines(const std::vector<FatLine>& lines,
                                            LineConversionFlags flags,
                                            const glm::mat4& matrix = glm::mat4(1.0f),
                                            std::unique_ptr<InputPoints> points = nullptr) {
  // The converter takes ownership of the points, so each call without any gets a new empty set.
  if (points == nullptr) points = std::make_unique<InputPoints>();
  LineConverter converter(lines, matrix, std::move(points), VertexColored, flags);
  return converter.Convert(kId);
}

// ---------------------------------------------------------------------------------------
// Mesh converter

TEST(MeshConverterTest, MeshBecomesTheOneLevelWithTheGivenTypeAndAttributes) {
  const Mesh mesh = testing::Ribbon(8);
  ElementAttributes attributes;
  attributes.selectable = false;
  attributes.pushable_b = true;
  MeshConverter converter(Textured, mesh, attributes);
  // The second pass shows that Convert leaves the converter's mesh and attributes intact and can
  // be called again.
  for (int pass = 0; pass < 2; ++pass) {
    std::unique_ptr<ProcessedLine> line = converter.Convert(kId);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->id, kId);
    ASSERT_EQ(line->meshes.size(), 1u);
    EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(1.0f));
    EXPECT_EQ(line->meshes[0]->type, Textured);
    EXPECT_EQ(line->meshes[0]->idx, mesh.idx);
    EXPECT_EQ(line->attributes, attributes);
  }
}

// The constructor itself fails, before any Convert. Callers such as the path fill therefore have
// to refuse an empty mesh first.
TEST(MeshConverterDeathTest, MeshWithoutVerticesIsABrokenInvariant) {
  EXPECT_EXPECT_FAILS(MeshConverter(SolidColored, Mesh(), ElementAttributes()),
                      "!mesh_.verts.empty()");
}

// ---------------------------------------------------------------------------------------
// Line converter

TEST(LineConverterTest, ThreeSegmentsBecomeOneLevelWithPointsAndOutlineInPackedSpace) {
  const std::vector<FatLine> lines = ThreeSegments();
  // The stroke's mesh lives in a frame scaled by 2 and moved by (100, 50) from world.
  const glm::mat4 matrix =
      glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(100, 50, 0)), glm::vec3(2, 2, 1));
  auto points = std::make_unique<InputPoints>();
  for (int i = 0; i < 12; ++i) {
    points->AddInputSample(glm::vec2(10.0f * i, 1.0f), 0.01 * i);
    points->AddModelerOutput(glm::vec2(10.0f * i, 1.0f), 0.01 * i, 5.0f);
  }
  // Copied before the points are moved into the converter, which rewrites them in packed space.
  const InputPoints original = *points;
  std::unique_ptr<ProcessedLine> line = ConvertLines(lines, {}, matrix, std::move(points));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->id, kId);
  ASSERT_EQ(line->meshes.size(), 1u);
  EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(1.0f));
  EXPECT_EQ(line->meshes[0]->type, VertexColored);
  // Points, outline and mesh share one packed space, so this one matrix leads back from all of
  // them.
  EXPECT_EQ(line->transform, line->meshes[0]->object_matrix);
  EXPECT_EQ(line->attributes, ElementAttributes());

  // The mesh covers all three segments: mapped to world it spans x from about -5 to 125
  // (segment frame) carried by the matrix.
  const std::vector<glm::vec2> world = testing::WorldPositions(*line->meshes[0]);
  float min_x = 1e9f, max_x = -1e9f;
  for (const glm::vec2& p : world) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
  }
  // The points reach from x = 0 to 120 and the radius adds 5 on both sides, giving -5 to 125.
  // Scaled by 2 and moved by 100, that is 90 to 350. The tolerance leaves room for the rounding of
  // caps into straight edges.
  EXPECT_NEAR(min_x, 100 + 2 * -5.0f, 0.5f);
  EXPECT_NEAR(max_x, 100 + 2 * 125.0f, 0.5f);

  // Input points and outline mapped through the level's matrix give back their source.
  const glm::mat4 lod = line->meshes[0]->object_matrix;
  // The samples are already in world coordinates, so they are compared as given, without the
  // stroke's matrix. The sizes are asserted first because the loop indexes both lists.
  ASSERT_EQ(line->input_points.modeled_points.size(), original.modeled_points.size());
  for (size_t i = 0; i < original.modeled_points.size(); ++i) {
    const glm::vec2 back = Map(lod, line->input_points.modeled_points[i]);
    EXPECT_NEAR(back.x, original.modeled_points[i].x, 1e-2f) << i;
    EXPECT_NEAR(back.y, original.modeled_points[i].y, 1e-2f) << i;
  }
  // The outline is the lines' own (world through their camera), kept in packed space.
  const std::vector<glm::vec2> outline = LinesToOutline(lines, glm::mat4(1.0f));
  ASSERT_EQ(line->outline.size(), outline.size());
  for (size_t i = 0; i < outline.size(); ++i) {
    const glm::vec2 back = Map(lod, line->outline[i]);
    EXPECT_NEAR(back.x, outline[i].x, 1e-2f) << i;
    EXPECT_NEAR(back.y, outline[i].y, 1e-2f) << i;
  }
}

TEST(LineConverterTest, EndCapOnEveryLineCapsEachSegment) {
  // Only the last segment is capped by default; the flag caps all three, which adds the
  // vertices of two more caps.
  std::unique_ptr<ProcessedLine> last_only = ConvertLines(ThreeSegments(), {});
  std::unique_ptr<ProcessedLine> every = ConvertLines(ThreeSegments(), {false, false, true});
  ASSERT_NE(last_only, nullptr);
  ASSERT_NE(every, nullptr);
  // Only growth is tested, so the number of vertices in a cap is free to change.
  EXPECT_GT(every->meshes[0]->verts.size(), last_only->meshes[0]->verts.size());
  EXPECT_GT(every->meshes[0]->idx.size(), last_only->meshes[0]->idx.size());
  // A single segment is capped either way.
  std::unique_ptr<ProcessedLine> one = ConvertLines({Segment({0, 0}, 5)}, {});
  std::unique_ptr<ProcessedLine> one_every =
      ConvertLines({Segment({0, 0}, 5)}, {false, false, true});
  // A lone segment is also the last one, so the flag has nothing to add.
  EXPECT_EQ(one->meshes[0]->verts.size(), one_every->meshes[0]->verts.size());
}

TEST(LineConverterTest, FailingSegmentsFailTheWholeStroke) {
  FatLine broken = Segment({40, 0}, 5);
  {
    // An outline vertex that is not a number is refused by the tessellator.
    FatLine copy = broken;
    std::vector<FatLine> lines = {Segment({0, 0}, 5), copy, Segment({80, 0}, 5)};
    // The middle slot is rebuilt by hand with a second point whose x is NaN. Its good neighbours
    // on both sides must not save the stroke.
    lines[1] = FatLine(glm::vec2(5, 5), 20, kRoundTip);
    lines[1].Extrude(vertex(0, 0), 0, false, false);
    lines[1].Extrude(vertex(std::numeric_limits<float>::quiet_NaN(), 0), 0.01, true, false);
    lines[1].BuildEndCap();
    LogCapture capture;
    EXPECT_EQ(ConvertLines(lines, {}), nullptr);
    // Two records in this order: the tessellator names the cause, then the converter gives up.
    EXPECT_EQ(capture.Messages(orel::base::kError),
              (Strings{"tessellation error: NaN coordinate", "could not tesselate"}));
  }
  {
    // A one-point segment without its end cap has no triangles.
    FatLine dot(glm::vec2(5, 5), 20, kRoundTip);
    // BuildEndCap is left out on purpose, and the dot is not the last line, so the converter does
    // not cap it either.
    dot.Extrude(vertex(0, 0), 0, false, false);
    LogCapture capture;
    EXPECT_EQ(ConvertLines({dot, Segment({80, 0}, 5)}, {}), nullptr);
    EXPECT_EQ(capture.Messages(orel::base::kError), (Strings{"Degenerate mesh"}));
  }
  {
    LogCapture capture;
    // No lines at all end the same way as a line without triangles.
    EXPECT_EQ(ConvertLines({}, {}), nullptr);
    EXPECT_EQ(capture.Messages(orel::base::kError), (Strings{"Degenerate mesh"}));
  }
}

TEST(LineConverterTest, SmoothingFlagsChangeOnlyColours) {
  std::vector<FatLine> lines = {Segment({0, 0}, 6, glm::vec4(1, 0, 0, 1)),
                                Segment({50, 0}, 6, glm::vec4(0, 0, 1, 1))};
  std::unique_ptr<ProcessedLine> plain = ConvertLines(lines, {});
  std::unique_ptr<ProcessedLine> smooth = ConvertLines(lines, {true, true, false});
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(smooth, nullptr);
  // Equal indices and equal vertex counts show that smoothing neither adds nor drops a vertex or a
  // triangle.
  EXPECT_EQ(plain->meshes[0]->idx, smooth->meshes[0]->idx);
  EXPECT_EQ(plain->meshes[0]->verts.size(), smooth->meshes[0]->verts.size());
}

// ---------------------------------------------------------------------------------------
// Bezier path converter

proto::Path MakePath(const std::vector<int>& types, const std::vector<uint32_t>& counts,
                     const std::vector<double>& args) {
  // The tests write segment types as numbers: 1 is a move, 2 a line, 3 a cubic, 4 a quadratic and
  // 5 a close.
  proto::Path path;
  // The cast also lets a test store a value that is no segment type, such as 0.
  for (int t : types) path.add_segment_types(static_cast<proto::Path::SegmentType>(t));
  for (uint32_t c : counts) path.add_segment_counts(c);
  for (double a : args) path.add_segment_args(a);
  return path;
}

proto::Path Stroked(proto::Path path, double radius = 2.0) {
  // Setting the colour is what makes Convert stroke the path; the radius alone would not. The
  // radius is in path units.
  path.set_stroke_rgba(0xff0000ffu);
  path.set_radius(radius);
  return path;
}

// No radius is set, because a fill does not read one.
proto::Path Filled(proto::Path path) {
  path.set_fill_rgba(0x00ff00ffu);
  return path;
}

// Points advance along x while y cycles through 0, 1 and 2 spacings: (0, 0), (10, 10), (20, 20),
// (30, 0). The first three lie on one line, which is enough for a stroke.
std::vector<double> Args(int pairs, double spacing = 10.0) {
  std::vector<double> out;
  for (int i = 0; i < pairs; ++i) {
    out.push_back(spacing * i);
    out.push_back(spacing * (i % 3));
  }
  return out;
}

struct PathCase {
  std::string name;
  proto::Path path;
  Strings errors;  // Exact ERROR records, in order; the result is null.
};

// Convert checks in a fixed order and stops at the first failure, so a case has to pass everything
// ahead of the check it is named for. Moving a check can change which message a case yields.
TEST(BezierPathConverterTest, MalformedPathsAreRefusedWithTheirMessage) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The case of 20001 types has only 20000 counts, so its message also shows that the size limit
  // is tested before the two lists are compared. In the case with count 2^31 the move takes one
  // point and the line's negative count takes none, which leaves a point unread. Like the other
  // two cases of missing or spare points, it is refused without an ERROR record.
  std::vector<PathCase> cases = {
      {"no arguments",
       Stroked(MakePath({1}, {1}, {})),
       {"Path proto did not specify anything to add."}},
      {"no colour",
       MakePath({1, 2}, {1, 1}, {0, 0, 10, 10}),
       {"Path proto did not specify anything to add."}},
      {"20002 arguments",
       Stroked(MakePath({}, {}, Args(10001))),
       {"Invalid path: suspiciously large"}},
      {"20001 types",
       Stroked(MakePath(std::vector<int>(20001, 2), std::vector<uint32_t>(20000, 1), Args(2))),
       {"Invalid path: suspiciously large"}},
      {"20001 counts",
       Stroked(MakePath(std::vector<int>(20000, 2), std::vector<uint32_t>(20001, 1), Args(2))),
       {"Invalid path: suspiciously large"}},
      {"odd arguments",
       Stroked(MakePath({}, {}, {1, 2, 3})),
       {"Invalid path: Odd number of segment arguments."}},
      {"size mismatch",
       Stroked(MakePath({1, 2}, {1}, Args(2))),
       {"Invalid path: Segment types size does not match segment counts size"}},
      {"type 0 with count 0",
       Stroked(MakePath({1, 0, 2}, {1, 0, 1}, Args(2))),
       {"Invalid path: Unknown path segment type"}},
      {"1e36", Stroked(MakePath({}, {}, {0, 0, 1e36, 0})), {"Invalid path: bad coordinate"}},
      {"infinity", Stroked(MakePath({}, {}, {0, 0, 1, inf})), {"Invalid path: bad coordinate"}},
      {"NaN", Stroked(MakePath({}, {}, {nan, 0, 1, 1})), {"Invalid path: bad coordinate"}},
      {"double beyond float",
       Stroked(MakePath({}, {}, {0, 0, -1e300, 1})),
       {"Invalid path: bad coordinate"}},
      {"line lacks its point", Stroked(MakePath({1, 2}, {1, 2}, Args(2))), {}},
      {"unread point", Stroked(MakePath({1}, {1}, Args(2))), {}},
      {"count 2^31 reads nothing", Stroked(MakePath({1, 2}, {1, 0x80000000u}, Args(2))), {}},
      {"radius 0", Stroked(MakePath({}, {}, Args(3)), 0.0), {"Illegal radius"}},
      {"radius -1", Stroked(MakePath({}, {}, Args(3)), -1.0), {"Illegal radius"}},
      {"radius NaN", Stroked(MakePath({}, {}, Args(3)), nan), {"Illegal radius"}},
      {"radius 1e300", Stroked(MakePath({}, {}, Args(3)), 1e300), {"Illegal radius"}},
      {"radius too large to pack",
       Stroked(MakePath({}, {}, Args(3)), 1e25),
       {"mesh too large to pack"}},
      {"only single-point sub-paths",
       Stroked(MakePath({1, 1}, {1, 1}, {0, 0, 50, 50})),
       {"Attempted to stroke with <2 vertices", "Attempted to stroke with <2 vertices",
        "Degenerate path"}},
      {"all points coincide",
       Stroked(MakePath({}, {}, {3, 4, 3, 4, 3, 4})),
       {"Invalid path: all points coincide"}},
      {"collinear fill",
       Filled(MakePath({}, {}, {0, 0, 10, 10, 20, 20})),
       {"attempted to build a fill with no vertices, skipping."}},
      {"close repeated 10^9 times",
       Stroked(MakePath({1, 2, 5}, {1, 1, 1000000000u}, Args(2))),
       {"Invalid path: more than 65535 points after flattening"}},
      {"5000 quadratics fill",
       Filled(MakePath({1, 4}, {1, 4999}, Args(9999))),
       {"Invalid path: more than 65535 points after flattening"}},
  };
  // The limits behind some cases: 4999 quadratics need 1 + 2 * 4999 = 9999 points, which the list
  // limit allows, but flatten to 1 + 4999 * 20 = 99981. A radius of 1e25 over a square 20 wide
  // scales by 204.75 to about 2e27, which BuildLine accepts, so the refusal comes later, when the
  // mesh is packed. A radius of 1e300 is clamped to the float maximum and refused at once.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so records of an earlier case cannot count here.
    LogCapture capture;
    BezierPathConverter converter(c.path);
    EXPECT_EQ(converter.Convert(kId), nullptr);
    // The whole list must match: an extra record fails the case as much as a missing one.
    EXPECT_EQ(capture.Messages(orel::base::kError), c.errors);
  }
}

TEST(BezierPathConverterTest, LimitsAreInclusive) {
  // 20000 arguments, coordinates of ±3.4e35, a count of 2^31 - 1 reading nothing more.
  std::vector<double> args = Args(10000, 1.0);
  // Index 0 is the x of the first point and index 3 the y of the second, so the bounding square is
  // about 3.4e35 wide. The remaining points fall on practically one spot of the normalised frame,
  // and all but the first of them are skipped as too near. The scale is about 1.2e-32, which turns
  // the radius of 1e30 into about 0.012, still positive. The square of such a scale would
  // underflow a float, so this also exercises the lengths taken in double.
  args[0] = -3.4e35;
  args[3] = 3.4e35;
  LogCapture capture;
  std::unique_ptr<ProcessedLine> line =
      BezierPathConverter(Stroked(MakePath({}, {}, args), 1e30)).Convert(kId);
  EXPECT_NE(line, nullptr);
  EXPECT_THAT(capture.Messages(orel::base::kError), ::testing::IsEmpty());
}

// Whether (x, y) (path units) lies in one of the line's triangles.
bool Covers(const ProcessedLine& line, glm::vec2 p) {
  const OptimizedMesh& mesh = *line.meshes[0];
  // Maps the packed vertices through the mesh's matrix, so that p can be given in path units.
  const std::vector<glm::vec2> world = testing::WorldPositions(mesh);
  for (size_t t = 0; t + 2 < mesh.idx.size(); t += 3) {
    const glm::vec2 a = world[mesh.idx[t]], b = world[mesh.idx[t + 1]], c = world[mesh.idx[t + 2]];
    // The sign tells on which side of the line from u to v the point lies; 0 means on the line.
    // For the triangle (0, 0), (10, 0), (0, 10) the point (2, 2) gives 20, 60 and 20, all positive
    // and so inside, while (10, 10) gives 100 for the first edge and -100 for the second.
    auto side = [&](glm::vec2 u, glm::vec2 v) {
      return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
    };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Only mixed signs put the point outside. This works for triangles of either winding and
    // counts points on an edge as covered.
    if (!(neg && pos)) return true;
  }
  return false;
}

TEST(BezierPathConverterTest, SquareWithAnInnerSquareFillsWithAHole) {
  // A square is a move, three lines and a close, which reads four points; the second starts where
  // the first one's four points end.
  proto::Path path = Filled(MakePath({1, 2, 5, 1, 2, 5}, {1, 3, 1, 1, 3, 1},
                                     {0, 0, 100, 0, 100, 100, 0, 100,  //
                                      25, 25, 75, 25, 75, 75, 25, 75}));
  path.set_stroke_rgba(0xffffffffu);  // Ignored: the fill wins.
  LogCapture capture;
  std::unique_ptr<ProcessedLine> line = BezierPathConverter(path).Convert(kId);
  ASSERT_NE(line, nullptr);
  EXPECT_THAT(capture.Messages(orel::base::kError), ::testing::IsEmpty());
  ASSERT_EQ(line->meshes.size(), 1u);
  EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(1.0f));
  EXPECT_EQ(line->meshes[0]->type, SolidColored);
  EXPECT_EQ(line->attributes, ElementAttributes());
  // This point and the next lie in the ring between the squares, near a corner and beside the
  // right edge.
  EXPECT_TRUE(Covers(*line, {10, 10}));
  EXPECT_TRUE(Covers(*line, {90, 50}));
  EXPECT_FALSE(Covers(*line, {50, 50}));  // The hole.
  EXPECT_FALSE(Covers(*line, {110, 50}));
  // The colour is the premultiplied fill colour.
  EXPECT_NEAR(line->meshes[0]->color.g, 1.0f, 1e-2f);
  // The stroke colour set above is white, so a red of 0 also shows that it was not used.
  EXPECT_NEAR(line->meshes[0]->color.r, 0.0f, 1e-2f);
}

TEST(BezierPathConverterTest, CurvesFlattenIntoTwentySamples) {
  // A move and one cubic: the move point and 20 samples, a convex outline of 21 points.
  std::unique_ptr<ProcessedLine> line =
      BezierPathConverter(Filled(MakePath({1, 3}, {1, 1}, {0, 0, 0, 100, 100, 100, 100, 0})))
          .Convert(kId);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->meshes[0]->verts.size(), 21u);
  // A convex outline of n points splits into n - 2 triangles: 21 points give 19, with three
  // indices each.
  EXPECT_EQ(line->meshes[0]->idx.size(), 3u * 19u);
  // A first curve starts at the origin of the normalised frame, which is not one of its
  // points: 20 samples only.
  line = BezierPathConverter(Filled(MakePath({4}, {1}, {50, 100, 100, 0}))).Convert(kId);
  ASSERT_NE(line, nullptr);
  // Had the origin been taken as the curve's start, there would be 21.
  EXPECT_EQ(line->meshes[0]->verts.size(), 20u);
}

TEST(BezierPathConverterTest, StrokeFollowsThePathInItsOwnUnits) {
  // Two sub-paths, the second a cubic curve, in units far from the origin.
  proto::Path path = Stroked(MakePath({1, 2, 1, 3}, {1, 1, 1, 1},
                                      {1000, 1000, 1200, 1000,  //
                                       1000, 1100, 1050, 1150, 1150, 1150, 1200, 1100}),
                             4.0);
  LogCapture capture;
  std::unique_ptr<ProcessedLine> line = BezierPathConverter(path).Convert(kId);
  ASSERT_NE(line, nullptr);
  EXPECT_THAT(capture.Messages(orel::base::kError), ::testing::IsEmpty());
  ASSERT_EQ(line->meshes.size(), 1u);
  EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(1.0f));
  EXPECT_EQ(line->meshes[0]->type, SolidColored);
  // The first sub-path runs along y = 1000 with a radius of 4, so an offset of 2 is covered and
  // one of 10 is not. That holds only if the radius was scaled into the normalised frame and the
  // matrix scaled it back.
  EXPECT_TRUE(Covers(*line, {1100, 1000}));
  EXPECT_TRUE(Covers(*line, {1100, 1002}));
  EXPECT_FALSE(Covers(*line, {1100, 1010}));
  // At x = 1100 the curve is at y = 1100 + 0.75 * 50 = 1137.5, so this point is far from both
  // strokes.
  EXPECT_FALSE(Covers(*line, {1100, 1050}));  // Between the two sub-paths.
  // The curve's two ends: the first is the point of its move, the second the cubic's last point.
  EXPECT_TRUE(Covers(*line, {1000, 1100}));
  EXPECT_TRUE(Covers(*line, {1200, 1100}));
  EXPECT_TRUE(line->input_points.points.empty());
}

// ---------------------------------------------------------------------------------------
// Bundle converter

proto::ElementBundle StrokeBundle(const std::string& uuid, const ElementAttributes& attributes) {
  // The stroke goes through a real conversion and serialisation, so the bundle has the form
  // Serialize writes instead of one put together by hand.
  std::unique_ptr<ProcessedLine> line =
      MeshConverter(SolidColored, testing::Ribbon(6), attributes).Convert(kId);
  CallbackFlags flags;
  flags.any = flags.flag_1 = true;
  SerializedElement serialized(uuid, kId, SourceDetails::FromEngine(), flags);
  Serialize(&serialized, *line);
  EXPECT_NE(serialized.bundle, nullptr);
  return *serialized.bundle;
}

const char kUuid[] = "123e4567-e89b-12d3-a456-426614174000";

// Without segment types the three points form a single open polyline.
proto::Path GoodPath() { return Stroked(MakePath({}, {}, {0, 0, 100, 0, 100, 100})); }

TEST(BundleProtoConverterTest, StrokeFirstThenPath) {
  // These attributes have to differ from the default ones: a line that carries them came from the
  // stored stroke, a line with the defaults from the path.
  ElementAttributes custom;
  custom.erasable = false;
  custom.pushable_a = true;
  const proto::ElementBundle good = StrokeBundle(kUuid, custom);

  proto::ElementBundle good_with_path = good;
  *good_with_path.mutable_element()->mutable_path() = GoodPath();

  proto::ElementBundle bad_stroke_with_path = good_with_path;
  // Spoils the first level but leaves the stroke field present, so the converter tries the stroke,
  // fails and only then turns to the path.
  bad_stroke_with_path.mutable_element()->mutable_stroke()->mutable_lods(0)->set_ctm_blob("junk");

  proto::ElementBundle bad_stroke = good;
  bad_stroke.mutable_element()->mutable_stroke()->mutable_lods(0)->set_ctm_blob("junk");

  // The uuid is the document's to check: a stored element converts under any.
  proto::ElementBundle odd_uuid = good;
  odd_uuid.set_uuid("not a uuid");

  proto::ElementBundle no_transform = good;
  no_transform.clear_transform();

  // Finite fields whose matrix has no finite determinant: nothing can place the stroke.
  proto::ElementBundle unusable = good;
  // Each scale fits a float, but their product of 4e38 exceeds the float maximum of about 3.4e38.
  unusable.mutable_transform()->set_scale_x(2e19f);
  unusable.mutable_transform()->set_scale_y(2e19f);
  // The stroke fails on its transform. The path does not need it: when the transform is unusable,
  // the path is placed by its own frame.
  proto::ElementBundle unusable_with_path = good_with_path;
  *unusable_with_path.mutable_transform() = unusable.transform();

  // Starts from the broken stroke, since a good one would be returned before the path is looked
  // at.
  proto::ElementBundle rejected_path = bad_stroke;
  *rejected_path.mutable_element()->mutable_path() = MakePath({}, {}, {1, 2, 3});
  rejected_path.mutable_element()->mutable_path()->set_stroke_rgba(1);

  proto::ElementBundle neither = good;
  neither.mutable_element()->clear_stroke();

  struct Case {
    std::string name;
    proto::ElementBundle bundle;
    bool converts;
    bool from_path;
    // Only the tail is compared, as lower layers may log details of their own before it.
    Strings last_errors;  // The tail of the ERROR records.
  };
  const std::vector<Case> cases = {
      {"good stroke", good, true, false, {}},
      {"good stroke and a path", good_with_path, true, false, {}},
      {"bad stroke with a path", bad_stroke_with_path, true, true, {"couldn't deserialize mesh 0"}},
      {"bad stroke alone",
       bad_stroke,
       false,
       false,
       {"couldn't deserialize mesh 0", "Failed to deserialize bundle"}},
      {"odd uuid", odd_uuid, true, false, {}},
      {"no transform",
       no_transform,
       false,
       false,
       {"tried to read proto that was missing fields", "Failed to deserialize bundle"}},
      {"unusable transform",
       unusable,
       false,
       false,
       {"Transform from bundle cannot be read or is invalid.", "Failed to deserialize bundle"}},
      {"unusable transform with a path", unusable_with_path, true, true,
       {"Transform from bundle cannot be read or is invalid."}},
      {"rejected path",
       rejected_path,
       false,
       false,
       {"Invalid path: Odd number of segment arguments.",
        "Failed to create processed line from path"}},
      {"neither stroke nor path", neither, false, false, {"Failed to deserialize bundle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    std::unique_ptr<ProcessedLine> line = BundleProtoConverter(c.bundle).Convert(kId);
    const Strings errors = capture.Messages(orel::base::kError);
    // Must hold before the subtraction below, which would otherwise step back past the start of
    // the list.
    ASSERT_GE(errors.size(), c.last_errors.size());
    EXPECT_EQ(
        Strings(errors.end() - static_cast<std::ptrdiff_t>(c.last_errors.size()), errors.end()),
        c.last_errors);
    if (!c.converts) {
      EXPECT_EQ(line, nullptr);
      // A null result must come with at least one ERROR record.
      EXPECT_FALSE(errors.empty());
      continue;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->id, kId);
    ASSERT_EQ(line->meshes.size(), 1u);
    EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(1.0f));
    // A path element gets the default attributes; a stored stroke its own.
    EXPECT_EQ(line->attributes, c.from_path ? ElementAttributes() : custom);
  }
}

TEST(BundleProtoConverterTest, APathIsPlacedByItsStoredTransformOnceItHasOne) {
  // The shape is square, so its mesh fills the normalised frame and packing it again hardly
  // changes the matrix. That is why the level's matrix can be compared directly with the stored
  // one; a rectangle would bring in a further unpacking factor.
  const proto::Path path = Filled(MakePath({}, {}, {0, 0, 100, 0, 100, 100, 0, 100}));
  glm::mat4 own_frame(1.0f);
  ASSERT_TRUE(BezierPathConverter::ObjectMatrixOf(path, &own_frame));
  // Multiplied from the left, so the shift by (40, -5) is applied after the frame and is in path
  // units.
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(40, -5, 0)) * own_frame;

  struct Case {
    std::string name;
    glm::mat4 stored;
    glm::mat4 expected;
    // When not 0, both stored scales: fields no matrix writes, whose product has no float.
    float scales = 0.0f;
  };
  // The own frame is reached in two ways: the identity is readable but means that nothing was
  // moved, while the last two transforms are refused when read. A stored matrix equal to the own
  // frame counts as a placement and gives the same result.
  const std::vector<Case> cases = {
      {"identity: where the coordinates say", glm::mat4(1.0f), own_frame},
      {"its own frame", own_frame, own_frame},
      {"moved", moved, moved},
      {"not invertible: where the coordinates say",
       glm::scale(glm::mat4(1.0f), glm::vec3(0, 1, 1)), own_frame},
      {"no finite determinant: where the coordinates say", glm::mat4(1.0f), own_frame, 2e19f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proto::ElementBundle bundle;
    bundle.set_uuid(kUuid);
    *bundle.mutable_element()->mutable_path() = path;
    util::WriteToProto(bundle.mutable_transform(), c.stored);
    if (c.scales != 0.0f) {
      // Written over the identity's scales, directly into the message, since no matrix is written
      // with such values.
      bundle.mutable_transform()->set_scale_x(c.scales);
      bundle.mutable_transform()->set_scale_y(c.scales);
    }
    std::unique_ptr<ProcessedLine> line = BundleProtoConverter(bundle).Convert(kId);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->meshes.size(), 1u);
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        // The tolerance grows with the entry: 1e-4 around 0, about 0.005 for a translation of 50.
        EXPECT_NEAR(line->meshes[0]->object_matrix[col][row], c.expected[col][row],
                    1e-4f * (1 + std::abs(c.expected[col][row])));
      }
    }
  }
  // The page's bundles: only a path stored with the identity is given its own frame.
  proto::ElementBundle identity_path;
  identity_path.set_uuid(kUuid);
  *identity_path.mutable_element()->mutable_path() = path;
  util::WriteToProto(identity_path.mutable_transform(), glm::mat4(1.0f));
  proto::ElementBundle moved_path = identity_path;
  util::WriteToProto(moved_path.mutable_transform(), moved);
  proto::ElementBundle stroke = StrokeBundle(kUuid, ElementAttributes());
  // The stroke gets the identity too, so it can only be left alone for being a stroke, not for its
  // transform.
  util::WriteToProto(stroke.mutable_transform(), glm::mat4(1.0f));
  // Its two points coincide, so there is no frame to give, although the bundle otherwise
  // qualifies.
  proto::ElementBundle unconvertible = identity_path;
  *unconvertible.mutable_element()->mutable_path() = MakePath({}, {}, {1, 1, 1, 1});
  const struct {
    const char* name;
    proto::ElementBundle bundle;
    bool framed;
  } bundles[] = {{"identity path", identity_path, true},
                 {"moved path", moved_path, false},
                 {"stroke", stroke, false},
                 {"path that cannot be converted", unconvertible, false}};
  for (const auto& b : bundles) {
    SCOPED_TRACE(b.name);
    // Works on a copy, so the original remains for comparison.
    proto::ElementBundle given = b.bundle;
    BundleProtoConverter::GiveIdentityPathItsFrame(&given);
    if (!b.framed) {
      // Comparing the serialised bytes shows that no field was touched, not merely that the
      // transform stayed.
      EXPECT_EQ(given.SerializeAsString(), b.bundle.SerializeAsString());
      continue;
    }
    glm::mat4 stored(1.0f);
    ASSERT_TRUE(util::ReadFromProto(given.transform(), &stored));
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        EXPECT_NEAR(stored[col][row], own_frame[col][row], 1e-4f * (1 + std::abs(own_frame[col][row])));
      }
    }
  }

  // A path that cannot be converted has no frame.
  glm::mat4 none(1.0f);
  // Two coinciding points span no square; the empty path below already fails for having no
  // arguments.
  EXPECT_FALSE(BezierPathConverter::ObjectMatrixOf(MakePath({}, {}, {1, 1, 1, 1}), &none));
  EXPECT_FALSE(BezierPathConverter::ObjectMatrixOf(proto::Path(), &none));
}

// A path's line tells how the document's transforms read for it, exactly as a load of the
// same bundle places it: a stored transform T at T * stored_unpacking, the identity (or a
// transform that places nothing) at own_frame. A rectangle's mesh is packed again after
// the path is normalised, so neither is the identity. A stored stroke's mesh is packed
// again from its decoded bounds: its stored transform T places it at T times that packing
// undone, close to the identity but not it, and the stored identity at that unpacking.
TEST(BundleProtoConverterTest, ALineTellsHowStoredTransformsPlaceIt) {
  const struct {
    const char* name;
    proto::Path path;
  } paths[] = {{"filled", Filled(MakePath({}, {}, {0, 0, 200, 0, 200, 100, 0, 100}))},
               {"stroked", Stroked(MakePath({}, {}, {0, 0, 200, 0, 200, 100, 0, 100}))}};
  // Points are scaled by 0.1 first, then turned by half a radian, then moved. Using all three at
  // once makes a wrong order of factors show.
  const glm::mat4 moved = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(40, -5, 0)),
                                      0.5f, glm::vec3(0, 0, 1)) *
                          glm::scale(glm::mat4(1.0f), glm::vec3(0.1f, 0.1f, 1));
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    // A null pointer stands for the stored identity, that is, a path that has not been moved.
    auto convert = [&p](const glm::mat4* stored) {
      proto::ElementBundle bundle;
      bundle.set_uuid(kUuid);
      *bundle.mutable_element()->mutable_path() = p.path;
      util::WriteToProto(bundle.mutable_transform(), stored ? *stored : glm::mat4(1.0f));
      return BundleProtoConverter(bundle).Convert(kId);
    };
    const std::unique_ptr<ProcessedLine> at_identity = convert(nullptr);
    glm::mat4 stored_moved(1.0f);
    {
      // Sends the matrix through the message and back, so the expected values carry the same
      // rounding as those the converter reads. The exact comparisons below depend on it.
      proto::AffineTransform t;
      util::WriteToProto(&t, moved);
      ASSERT_TRUE(util::ReadFromProto(t, &stored_moved));
    }
    const std::unique_ptr<ProcessedLine> placed = convert(&stored_moved);
    ASSERT_NE(at_identity, nullptr);
    ASSERT_NE(placed, nullptr);
    // The shape is twice as wide as high and does not fill its square, so packing the mesh again
    // has a visible effect.
    EXPECT_NE(at_identity->stored_unpacking, glm::mat4(1.0f));
    EXPECT_EQ(at_identity->own_frame, at_identity->transform);
    // The own frame comes from the path alone and must be the same whatever transform was stored.
    EXPECT_EQ(placed->own_frame, at_identity->transform);
    // The mesh is built in normalised units before it is placed, so its packing does not depend on
    // the placement.
    EXPECT_EQ(placed->stored_unpacking, at_identity->stored_unpacking);
    // The unpacking stands on the right: it acts on the vertices before the stored transform does.
    EXPECT_EQ(placed->transform, stored_moved * placed->stored_unpacking);
  }
  const proto::ElementBundle stroke_bundle = StrokeBundle(kUuid, ElementAttributes());
  std::unique_ptr<ProcessedLine> stroke = BundleProtoConverter(stroke_bundle).Convert(kId);
  ASSERT_NE(stroke, nullptr);
  EXPECT_TRUE(stroke->reads_stored);
  // A path with an unusable transform is still drawn in its own frame, but a stored stroke is
  // refused, as the table of cases above shows.
  EXPECT_FALSE(stroke->unusable_in_own_frame);
  EXPECT_NE(stroke->stored_unpacking, glm::mat4(1.0f));
  // For a stroke the own frame is what a stored identity gives: the identity times the unpacking.
  EXPECT_EQ(stroke->own_frame, stroke->stored_unpacking);
  glm::mat4 stored(1.0f);
  ASSERT_TRUE(util::ReadUsableTransform(stroke_bundle.transform(), &stored));
  EXPECT_EQ(stroke->transform, stored * stroke->stored_unpacking);
  ASSERT_TRUE(stroke->has_stored_form);
  // The message itself is kept, byte for byte, and not one rebuilt from the matrix, which could
  // differ by rounding.
  EXPECT_EQ(stroke->stored_form.SerializeAsString(), stroke_bundle.transform().SerializeAsString());
}

}  // namespace
}  // namespace corvane
