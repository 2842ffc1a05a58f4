// Extrusion of fixed pen paths with each tip, checked by geometric invariants.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/pen_paths.h"

namespace corvane {
namespace {

using testing::PenPath;
using testing::PenPaths;
using testing::PenSample;

constexpr float kMinDist = 1.0f;

void Feed(FatLine* line, const PenSample& s) {
  line->set_radius(glm::vec2(s.radius, s.corner));
  line->set_orientation(s.orientation);
  line->Extrude(vertex(s.x, s.y), s.time, false, true);
}

FatLine NewLine(int tip) {
  FatLine line(glm::vec2(30, 30), 20, tip);
  line.set_min_dist(kMinDist);
  return line;
}

// How far from the centre line a tip's outline may reach at a point.
float Reach(int tip, const FatLinePoint& p) {
  switch (tip) {
    case 1:
      return p.radius.x;
    case 2:
      return p.radius.x * std::sqrt(2.0f);
    default:
      return 2 * p.radius.x + p.radius.y;
  }
}

double DistanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 d = b - a;
  const double l2 = glm::dot(d, d);
  const double t = l2 > 0 ? std::clamp(glm::dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
  return glm::length(p - (a + d * t));
}

double DistanceToPath(glm::vec2 p, const std::vector<FatLinePoint>& pts) {
  if (pts.size() == 1) return glm::length(glm::dvec2(p) - glm::dvec2(pts[0].position()));
  double best = 1e300;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    best = std::min(best, DistanceToSegment(p, pts[i].position(), pts[i + 1].position()));
  }
  return best;
}

// Winding number of the closed ring around p.
int Winding(const std::vector<glm::vec2>& ring, glm::vec2 p) {
  int w = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const glm::dvec2 a = ring[i] - p;
    const glm::dvec2 b = ring[(i + 1) % ring.size()] - p;
    const double cross = a.x * b.y - a.y * b.x;
    if (a.y <= 0) {
      if (b.y > 0 && cross > 0) ++w;
    } else {
      if (b.y <= 0 && cross < 0) --w;
    }
  }
  return w;
}

// The ring of lists as the tessellator reads it, in the line's own plane.
std::vector<vertex> Ring(const FatLine& line) {
  std::vector<vertex> ring = line.start_cap();
  ring.insert(ring.end(), line.fwd().begin(), line.fwd().end());
  ring.insert(ring.end(), line.end_cap().begin(), line.end_cap().end());
  ring.insert(ring.end(), line.back().rbegin(), line.back().rend());
  return ring;
}

std::vector<glm::vec2> ToWorld(const Camera& camera, const std::vector<FatLinePoint>& pts) {
  std::vector<glm::vec2> out;
  for (const auto& p : pts) {
    out.push_back(
        camera.ConvertPoint(p.position(), CoordType::kScreenPosition, CoordType::kWorldPosition));
  }
  return out;
}

class PenPathTest : public ::testing::TestWithParam<int> {};

// Every outline vertex lies within the tip's reach of the accepted path, and carries
// nothing but its position.
TEST_P(PenPathTest, OutlineStaysWithinReachOfThePath) {
  const int tip = GetParam();
  for (const PenPath& path : PenPaths()) {
    FatLine line = NewLine(tip);
    for (const PenSample& s : path.samples) Feed(&line, s);
    line.BuildEndCap();
    ASSERT_GE(line.pts().size(), 2u) << path.name;
    float reach = 0;
    for (const auto& p : line.pts()) reach = std::max(reach, Reach(tip, p));
    const std::vector<vertex> ring = Ring(line);
    ASSERT_FALSE(ring.empty()) << path.name;
    for (size_t i = 0; i < ring.size(); ++i) {
      EXPECT_LE(DistanceToPath(ring[i].position, line.pts()), reach * 1.001 + 1e-3)
          << path.name << " ring vertex " << i;
      EXPECT_TRUE(testing::OnlyPositionSet(ring[i])) << path.name << " ring vertex " << i;
    }
  }
}

// The accepted points are at least the minimum distance apart; slow drawing drops
// most of its samples.
TEST_P(PenPathTest, AcceptedPointsKeepTheMinimumDistance) {
  const int tip = GetParam();
  for (const PenPath& path : PenPaths()) {
    FatLine line = NewLine(tip);
    for (const PenSample& s : path.samples) Feed(&line, s);
    for (size_t i = 1; i < line.pts().size(); ++i) {
      EXPECT_GE(glm::length(line.pts()[i].position() - line.pts()[i - 1].position()),
                kMinDist * 0.9999f)
          << path.name << " point " << i;
    }
    if (std::string(path.name) == "slow") {
      EXPECT_LT(line.pts().size(), path.samples.size() / 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tips, PenPathTest, ::testing::Values(1, 2, 3));

// Round and square outlines are closed rings that enclose the whole path: the world
// outline of LinesToOutline winds around every accepted point, for one line and for
// the same path split into two pieces, the second continuing the first's back.
class ClosedOutlineTest : public ::testing::TestWithParam<int> {};

TEST_P(ClosedOutlineTest, OutlineWindsAroundEveryAcceptedPoint) {
  const int tip = GetParam();
  for (const PenPath& path : PenPaths()) {
    Camera camera;
    camera.Translate(glm::vec2(13, -7));
    FatLine whole = NewLine(tip);
    whole.set_camera(camera);
    for (const PenSample& s : path.samples) Feed(&whole, s);
    whole.BuildEndCap();

    const size_t half = path.samples.size() / 2;
    std::vector<FatLine> pieces(2, NewLine(tip));
    pieces[0].set_camera(camera);
    for (size_t i = 0; i < half; ++i) Feed(&pieces[0], path.samples[i]);
    pieces[1].ClearSides();
    ASSERT_TRUE(pieces[1].SetStartCapToLineBack(pieces[0])) << path.name;
    for (size_t i = half; i < path.samples.size(); ++i) Feed(&pieces[1], path.samples[i]);
    pieces[1].BuildEndCap();

    struct Chain {
      const char* name;
      std::vector<FatLine> lines;
    } chains[] = {{"whole", {whole}}, {"two pieces", pieces}};
    for (const Chain& chain : chains) {
      const std::vector<glm::vec2> outline = LinesToOutline(chain.lines, glm::mat4(1));
      size_t ring_size = chain.lines.front().start_cap().size() +
                         chain.lines.back().end_cap().size();
      for (const FatLine& l : chain.lines) ring_size += l.fwd().size() + l.back().size();
      ASSERT_EQ(outline.size(), ring_size) << path.name << " " << chain.name;
      for (const FatLine& l : chain.lines) {
        const std::vector<glm::vec2> points = ToWorld(camera, l.pts());
        for (size_t i = 0; i < points.size(); ++i) {
          EXPECT_NE(Winding(outline, points[i]), 0)
              << path.name << " " << chain.name << " point " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RoundAndSquare, ClosedOutlineTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace corvane
