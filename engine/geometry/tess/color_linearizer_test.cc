#include "engine/geometry/tess/color_linearizer.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "engine/colors/colors.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

vertex At(float x, float y, float hue) {
  vertex v;
  v.position = glm::vec2(x, y);
  v.color = HSVtoRGB(glm::vec4(hue, 1.0f, 1.0f, 1.0f));
  return v;
}

float Hue(const vertex& v) { return RGBtoHSV(v.color).x; }

TEST(SeededShuffleTest, OrdersAreFixedPassAfterPass) {
  std::vector<uint16_t> five = {0, 1, 2, 3, 4};
  SeededShuffle(&five);
  EXPECT_THAT(five, ElementsAre(4, 3, 0, 2, 1));
  SeededShuffle(&five);
  EXPECT_THAT(five, ElementsAre(1, 2, 4, 0, 3));
  SeededShuffle(&five);
  EXPECT_THAT(five, ElementsAre(3, 0, 1, 4, 2));

  std::vector<uint16_t> eight = {0, 1, 2, 3, 4, 5, 6, 7};
  SeededShuffle(&eight);
  EXPECT_THAT(eight, ElementsAre(4, 7, 3, 1, 2, 6, 0, 5));
  SeededShuffle(&eight);
  EXPECT_THAT(eight, ElementsAre(2, 5, 1, 7, 3, 0, 4, 6));

  std::vector<uint16_t> one = {9};
  SeededShuffle(&one);
  EXPECT_THAT(one, ElementsAre(9));
  std::vector<uint16_t> none;
  SeededShuffle(&none);
  EXPECT_TRUE(none.empty());
}

// The shuffle as first written: a fresh generator per call.
void ReferenceShuffle(std::vector<uint16_t>* list) {
  const size_t n = list->size();
  if (n < 2) return;
  std::mt19937 generator(5489u);
  for (size_t i = 0; i + 1 < n; ++i) {
    const uint32_t range = static_cast<uint32_t>(n - i);
    uint32_t mask = 1;
    while (mask < range) mask <<= 1;
    --mask;
    uint32_t j;
    do {
      j = static_cast<uint32_t>(generator()) & mask;
    } while (j >= range);
    if (j != 0) std::swap((*list)[i], (*list)[i + j]);
  }
}

// Short lists first, then ever longer ones (the generated sequence is extended
// mid-shuffle), then short ones again; on this thread and on a fresh one.
TEST(SeededShuffleTest, EveryLengthGivesTheOrderOfAFreshGenerator) {
  const std::vector<size_t> sizes = {2, 3, 7, 64, 65, 1000, 4097, 30000, 65536, 5, 1000};
  auto check_all = [&sizes]() {
    for (const size_t n : sizes) {
      SCOPED_TRACE(n);
      std::vector<uint16_t> list(n);
      for (size_t i = 0; i < n; ++i) list[i] = static_cast<uint16_t>(i * 7919 % n);
      std::vector<uint16_t> expected = list;
      for (int pass = 0; pass < 2; ++pass) {
        SeededShuffle(&list);
        ReferenceShuffle(&expected);
        ASSERT_EQ(list, expected);
      }
    }
  };
  check_all();
  std::thread other(check_all);
  other.join();
}

TEST(ColorLinearizerTest, LinearizeListedKeepsTheLastShuffledOrder) {
  Mesh mesh;
  for (int i = 0; i < 5; ++i) mesh.verts.push_back(At(i, 0, 0.1f * i));
  mesh.combined_idx = {0, 1, 2, 3, 4};
  ColorLinearizer linearizer(&mesh);
  linearizer.LinearizeListed();
  EXPECT_THAT(mesh.combined_idx, ElementsAre(3, 0, 1, 4, 2));
  // No triangles: no neighbours, no colour changes.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(Hue(mesh.verts[i]), 0.1f * i, 1e-6f);
}

// A centre vertex 0 with neighbours around it, every neighbour of one hue.
Mesh Star(float centre_hue, float neighbour_hue) {
  Mesh mesh;
  mesh.verts.push_back(At(0, 0, centre_hue));
  mesh.verts.push_back(At(1, 0, neighbour_hue));
  mesh.verts.push_back(At(0, 2, neighbour_hue));
  mesh.verts.push_back(At(-3, 0, neighbour_hue));
  mesh.idx = {0, 1, 2, 0, 2, 3};
  return mesh;
}

TEST(ColorLinearizerTest, HueMovesByTheFactorAlongTheShorterArc) {
  struct Case {
    float centre, neighbours, factor, expected;
  } cases[] = {
      {0.3f, 0.6f, 0.1f, 0.33f},
      {0.6f, 0.3f, 0.35f, 0.495f},
      // Across red: the hue stays red instead of passing through green and blue.
      {0.95f, 0.05f, 0.1f, 0.96f},
      {0.99f, 0.0f, 0.35f, 0.9935f},
      {0.02f, 0.9f, 0.5f, 0.96f},
  };
  for (const Case& c : cases) {
    Mesh mesh = Star(c.centre, c.neighbours);
    ColorLinearizer linearizer(&mesh);
    linearizer.SmoothPass({0}, c.factor);
    EXPECT_NEAR(Hue(mesh.verts[0]), c.expected, 1e-5f) << c.centre << " among " << c.neighbours;
    EXPECT_NEAR(Hue(mesh.verts[1]), c.neighbours, 1e-6f);
  }
}

TEST(ColorLinearizerTest, NeighboursWeighByEdgeLengthAndSharedEdgesCountTwice) {
  // Vertex 0's entries: 1 (distance 1), 2 (distance 2, interior edge: twice), 3
  // (distance 3). Weights 1/8, 2/8, 2/8, 3/8; saturation and value move alike.
  Mesh mesh;
  mesh.verts.push_back(At(0, 0, 0.5f));
  mesh.verts.push_back(At(1, 0, 0.5f));
  mesh.verts.push_back(At(0, 2, 0.5f));
  mesh.verts.push_back(At(-3, 0, 0.5f));
  mesh.verts[1].color = HSVtoRGB(glm::vec4(0.5f, 1.0f, 0.2f, 1.0f));
  mesh.verts[2].color = HSVtoRGB(glm::vec4(0.5f, 1.0f, 0.6f, 1.0f));
  mesh.verts[3].color = HSVtoRGB(glm::vec4(0.5f, 1.0f, 1.0f, 0.5f));
  mesh.idx = {0, 1, 2, 0, 2, 3};
  ColorLinearizer linearizer(&mesh);
  linearizer.SmoothPass({0}, 0.5f);
  const glm::vec4 hsv = RGBtoHSV(mesh.verts[0].color);
  const float mean_value = (0.2f * 1 + 0.6f * 4 + 1.0f * 3) / 8;
  const float mean_alpha = (1.0f * 5 + 0.5f * 3) / 8;
  EXPECT_NEAR(hsv.z, 0.5f * 1.0f + 0.5f * mean_value, 1e-5f);
  EXPECT_NEAR(hsv.w, 0.5f * 1.0f + 0.5f * mean_alpha, 1e-5f);
}

TEST(ColorLinearizerTest, VerticesWithoutUsableNeighboursKeepTheirColour) {
  Mesh mesh;
  mesh.verts.push_back(At(0, 0, 0.2f));  // only in a triangle with a repeated index
  mesh.verts.push_back(At(1, 0, 0.7f));
  mesh.verts.push_back(At(5, 5, 0.4f));  // its neighbours all sit at its own position
  mesh.verts.push_back(At(5, 5, 0.9f));
  mesh.verts.push_back(At(5, 5, 0.9f));
  mesh.idx = {0, 0, 1, 2, 3, 4};
  const Mesh before = mesh;
  ColorLinearizer linearizer(&mesh);
  linearizer.LinearizeAll();
  EXPECT_EQ(mesh.verts[0].color, before.verts[0].color);
  EXPECT_EQ(mesh.verts[1].color, before.verts[1].color);
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(mesh.verts[i].color, before.verts[i].color) << i;
  }
}

TEST(ColorLinearizerTest, PassesWorkInPlaceInTheShuffledOrder) {
  // A strip of triangles: the result depends on the visiting order, and the same mesh
  // always gives the same colours.
  Mesh mesh;
  for (int i = 0; i < 8; ++i) mesh.verts.push_back(At(i, i % 2, 0.1f * i));
  for (uint16_t i = 0; i + 2 < 8; ++i) {
    if (i % 2 == 0) {
      mesh.idx.insert(mesh.idx.end(),
                      {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    } else {
      mesh.idx.insert(mesh.idx.end(),
                      {static_cast<uint16_t>(i + 1), i, static_cast<uint16_t>(i + 2)});
    }
  }
  Mesh again = mesh;
  Mesh by_hand = mesh;
  ColorLinearizer(&mesh).LinearizeAll();
  ColorLinearizer(&again).LinearizeAll();
  ColorLinearizer manual(&by_hand);
  manual.SmoothPass({4, 7, 3, 1, 2, 6, 0, 5}, 0.35f);
  manual.SmoothPass({2, 5, 1, 7, 3, 0, 4, 6}, 0.35f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mesh.verts[i].color, again.verts[i].color) << i;
    EXPECT_EQ(mesh.verts[i].color, by_hand.verts[i].color) << i;
  }
  // A vertex listed twice in one pass is smoothed twice, from its new colour the
  // second time, and its neighbours after it read that colour.
  Mesh twice = by_hand;
  Mesh two_passes = by_hand;
  ColorLinearizer(&twice).SmoothPass({3, 3, 2}, 0.35f);
  ColorLinearizer split(&two_passes);
  split.SmoothPass({3}, 0.35f);
  split.SmoothPass({3}, 0.35f);
  split.SmoothPass({2}, 0.35f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(twice.verts[i].color, two_passes.verts[i].color) << i;
  EXPECT_NE(twice.verts[3].color, by_hand.verts[3].color);
  // Smoothing moved the interior hues.
  EXPECT_GT(Hue(mesh.verts[0]), 0.02f);
  EXPECT_LT(Hue(mesh.verts[7]), 0.68f);
}

TEST(ColorLinearizerDeathTest, PartialTriangleIsFatal) {
  Mesh mesh;
  mesh.verts.push_back(At(0, 0, 0));
  mesh.idx = {0, 0};
  EXPECT_EXPECT_FAILS(ColorLinearizer linearizer(&mesh),
                      "mesh_->idx.size() % 3 == 0 in ColorLinearizer at color_linearizer.cc:19");
}

}  // namespace
}  // namespace corvane
