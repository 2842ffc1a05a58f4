#include "engine/geometry/algorithms/simplify.h"

#include <cmath>
#include <random>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using ::testing::ElementsAreArray;

struct SimplifyCase {
  const char* name;
  std::vector<glm::vec2> in;
  float tolerance;
  std::vector<glm::vec2> out;
};

TEST(SimplifyPolylineTest, Cases) {
  const std::vector<SimplifyCase> cases = {
      {"empty", {}, 0.1f, {}},
      {"one point", {{1, 2}}, 0.1f, {{1, 2}}},
      {"two equal points stay", {{1, 2}, {1, 2}}, 0.1f, {{1, 2}, {1, 2}}},
      {"collinear middle goes", {{0, 0}, {1, 0}, {2, 0}}, 0.1f, {{0, 0}, {2, 0}}},
      {"exactly at the tolerance goes", {{0, 0}, {1, 0.5f}, {2, 0}}, 0.5f, {{0, 0}, {2, 0}}},
      {"just above the tolerance stays",
       {{0, 0}, {1, 0.5001f}, {2, 0}},
       0.5f,
       {{0, 0}, {1, 0.5001f}, {2, 0}}},
      // On the line through the ends but beyond the end: measured from that end.
      {"beyond the end is measured from the end",
       {{0, 0}, {12, 0}, {10, 0}},
       0.1f,
       {{0, 0}, {12, 0}, {10, 0}}},
      {"before the start is measured from the start",
       {{0, 0}, {-0.05f, 0}, {10, 0}},
       0.1f,
       {{0, 0}, {10, 0}}},
      // Degenerate range: both ends at the same place.
      {"closed loop measures from the start",
       {{0, 0}, {3, 0}, {3, 3}, {0, 0}},
       0.1f,
       {{0, 0}, {3, 0}, {3, 3}, {0, 0}}},
      // Two vertices at the same greatest distance: the earlier one splits, and the
      // later one then lies within the tolerance of the new segment.
      {"tie goes to the earlier vertex",
       {{0, 0}, {1, 1}, {2, 1}, {3, 0}},
       0.9f,
       {{0, 0}, {1, 1}, {3, 0}}},
      {"negative tolerance keeps all",
       {{0, 0}, {1, 0}, {2, 0}},
       -1.0f,
       {{0, 0}, {1, 0}, {2, 0}}},
      {"zig-zag above tolerance recurses",
       {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}},
       0.1f,
       {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(SimplifyPolyline(c.in, c.tolerance), ElementsAreArray(c.out)) << c.name;
  }
}

double SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::dvec2 pp(p), aa(a), bb(b);
  const glm::dvec2 d = bb - aa;
  const double l2 = glm::dot(d, d);
  const double t = l2 > 0 ? glm::clamp(glm::dot(pp - aa, d) / l2, 0.0, 1.0) : 0.0;
  return glm::length(pp - (aa + d * t));
}

// Random walks: the result is a subsequence keeping both ends, every dropped point
// lies within the tolerance of the kept segment that spans it, and a second pass
// changes nothing.
TEST(SimplifyPolylineTest, RandomWalkInvariants) {
  std::mt19937 rng(1234);
  std::normal_distribution<float> step(0.0f, 0.3f);
  const float tolerance = 0.25f;
  for (int walk = 0; walk < 40; ++walk) {
    std::vector<glm::vec2> pts;
    glm::vec2 p(0, 0);
    const int n = 3 + walk * 2;
    for (int i = 0; i < n; ++i) {
      p += glm::vec2(0.2f + step(rng), step(rng));
      pts.push_back(p);
    }
    const std::vector<glm::vec2> out = SimplifyPolyline(pts, tolerance);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), pts.front());
    EXPECT_EQ(out.back(), pts.back());
    // Walk the input alongside the kept points.
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (k < out.size() && pts[i] == out[k]) {
        ++k;
        continue;
      }
      ASSERT_GT(k, 0u);
      ASSERT_LT(k, out.size()) << "not a subsequence, walk " << walk;
      EXPECT_LE(SegmentDistance(pts[i], out[k - 1], out[k]), tolerance + 1e-6)
          << "walk " << walk << " point " << i;
    }
    EXPECT_EQ(k, out.size()) << "not a subsequence, walk " << walk;
    EXPECT_EQ(SimplifyPolyline(out, tolerance), out) << "walk " << walk;
  }
}

}  // namespace
}  // namespace corvane
