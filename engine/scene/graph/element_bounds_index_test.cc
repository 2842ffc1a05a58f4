// The bounds index on its own: which query regions count as clearly positive in area,
// and that the elements set since its last query, filed all at once, answer as an index
// queried after every change.
#include "engine/scene/graph/element_bounds_index.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"

namespace corvane {
namespace {

std::vector<ElementId> Sorted(std::vector<ElementId> ids) {
  std::sort(ids.begin(), ids.end(),
            [](ElementId a, ElementId b) { return a.Word() < b.Word(); });
  return ids;
}

class Pair {
 public:
  void Set(ElementId id, const rect& bounds, const glm::mat4& m, bool on_shape) {
    const glm::mat4 inverse = glm::inverse(m);
    const rect world = bounds.Transform(m);
    for (ElementBoundsIndex* index : {&bursty_, &eager_}) {
      index->Set(id, bounds, world, m, inverse, on_shape);
    }
    Settle();
  }
  void SetApart(ElementId id) {
    bursty_.SetApart(id);
    eager_.SetApart(id);
    Settle();
  }
  void Remove(ElementId id) {
    bursty_.Remove(id);
    eager_.Remove(id);
    Settle();
  }
  void ExpectSameAnswers(const rect& region, bool clear_area, const std::string& what) {
    std::vector<ElementId> got, expected;
    bursty_.Query(region, clear_area, &got);
    eager_.Query(region, clear_area, &expected);
    const std::vector<ElementId> unique_got = Sorted(got);
    ASSERT_TRUE(std::adjacent_find(unique_got.begin(), unique_got.end()) == unique_got.end())
        << what << ": each candidate once";
    ASSERT_EQ(unique_got, Sorted(expected)) << what;
    ASSERT_EQ(bursty_.size(), eager_.size()) << what;
  }

 private:
  // The eager index files every change at once: a query of nothing reads every tree.
  void Settle() {
    std::vector<ElementId> none;
    eager_.Query(rect(1e30f, 1e30f, 1e30f, 1e30f), true, &none);
  }

  ElementBoundsIndex bursty_;
  ElementBoundsIndex eager_;
};

TEST(ElementBoundsIndexTest, OnlyRegionsClearlyAboveRoundingHaveAClearArea) {
  const struct {
    const char* what;
    rect region;
    bool clear;
  } cases[] = {
      {"a square", rect::CreateAtPoint({100, 50}, 1, 1), true},
      {"a small square near the origin", rect::CreateAtPoint({0.5f, 0.5f}, 1e-3f, 1e-3f), true},
      {"a bare point", rect::CreateAtPoint({100, 50}, 0, 0), false},
      {"a bare point at the origin", rect::CreateAtPoint({0, 0}, 0, 0), false},
      {"a segment", rect::CreateAtPoint({100, 50}, 10, 0), false},
      {"a thin strip", rect::CreateAtPoint({100, 50}, 100, 0.5f), false},
      {"a square small next to its distance from the origin",
       rect::CreateAtPoint({1e5f, 1e5f}, 1, 1), false},
  };
  for (const auto& c : cases) {
    // As the scene asks: the world box grown by the rounding margin.
    EXPECT_EQ(ElementBoundsIndex::HasClearArea(c.region, ElementBoundsIndex::Grow(c.region)),
              c.clear)
        << c.what;
  }
}

TEST(ElementBoundsIndexTest, BurstsOfChangesBetweenQueriesAnswerAsChangesFiledAtOnce) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto coord = [&](float range) { return (unit(rng) * 2.0f - 1.0f) * range; };
  auto transform = [&]() {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(coord(200), coord(200), 0));
    switch (rng() % 3) {
      case 0:
        return m;  // Unturned.
      case 1:
        return glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1));  // Turned.
      default:  // Skewed.
        return glm::scale(glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1)),
                          glm::vec3(0.3f + unit(rng), 0.3f + 2 * unit(rng), 1));
    }
  };
  Pair pair;
  std::vector<ElementId> held;
  uint32_t serial = 1;
#if defined(__i386__)
  const int kBursts = 40;  // Emulated: keep it quick.
#else
  const int kBursts = 150;
#endif
  for (int burst = 0; burst < kBursts; ++burst) {
    // Long bursts (a load) and short ones (a stroke drawn, moved or erased).
    const int changes = static_cast<int>(rng() % (burst % 5 == 0 ? 400 : 12));
    for (int c = 0; c < changes; ++c) {
      const uint32_t kind = rng() % 10;
      if (kind < 5 || held.empty()) {
        const ElementId id(ElementId::kPoly, serial++);
        pair.Set(id, rect(0, 0, 1 + 5 * unit(rng), 1 + 5 * unit(rng)), transform(),
                 rng() % 2 == 0);
        held.push_back(id);
        continue;
      }
      const size_t i = rng() % held.size();
      const ElementId id = held[i];
      if (kind < 7) {  // Moved or given a new index: set again.
        pair.Set(id, rect(0, 0, 1 + 5 * unit(rng), 1 + 5 * unit(rng)), transform(),
                 rng() % 2 == 0);
      } else if (kind < 8) {
        pair.SetApart(id);
      } else {
        pair.Remove(id);
        held.erase(held.begin() + static_cast<long>(i));
      }
    }
    const std::string what = "burst " + std::to_string(burst);
    for (int q = 0; q < 3; ++q) {
      const glm::vec2 at(coord(220), coord(220));
      const float size = q == 0 ? 0.0f : 40 * unit(rng);
      pair.ExpectSameAnswers(rect(at, at + glm::vec2(size, size)), q == 2, what);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace corvane
