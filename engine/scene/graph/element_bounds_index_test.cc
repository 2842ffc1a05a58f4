// The bounds index on its own: which transforms it files in its trees, that the exact
// test's answers stay among its candidates, and that the elements set since its last
// query, filed all at once, answer as an index queried after every change.
#include "engine/scene/graph/element_bounds_index.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/spatial/rtree.h"
#include "engine/scene/graph/region_query.h"
#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "proto/elements.pb.h"
#include "test_support/fake_spatial_index.h"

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

constexpr float kPacked = 4095.0f;  // The packed square's side.

glm::mat4 MoveTurnScale(glm::vec2 at, float turn, glm::vec2 scale) {
  return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(at, 0)), turn,
                                glm::vec3(0, 0, 1)),
                    glm::vec3(scale, 1));
}

// The transform a drawn stroke whose points span `bounds` gets: the unpacking of its
// packed positions.
glm::mat4 DrawnStroke(const rect& bounds) {
  Mesh mesh;
  for (glm::vec2 p : {bounds.Leftbottom(), bounds.Righttop(), bounds.Lefttop()}) {
    vertex v(p);
    v.color = glm::vec4(1, 1, 1, 1);
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2};
  return OptimizedMesh(SolidColored, mesh).object_matrix;
}

// The transform a load gives a stored stroke: its stored transform times the unpacking
// of its stored positions, which span `packed`.
glm::mat4 StoredStroke(glm::vec2 at, float turn, glm::vec2 scale, const rect& packed) {
  proto::AffineTransform stored;
  stored.set_tx(at.x);
  stored.set_ty(at.y);
  stored.set_scale_x(scale.x);
  stored.set_scale_y(scale.y);
  stored.set_rotation(turn);
  glm::mat4 m(1.0f);
  EXPECT_TRUE(util::ReadFromProto(stored, &m));
  const std::vector<glm::vec2> positions = {packed.Leftbottom(), packed.Righttop(),
                                            packed.Lefttop()};
  const float color[4] = {1, 1, 1, 1};
  return OptimizedMesh(VertexColored, positions, packed, color, 0, {0, 1, 2}, m).object_matrix;
}

std::string Describe(const glm::mat4& m) {
  std::string text;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) text += " " + std::to_string(m[c][r]);
  }
  return text;
}

TEST(ElementBoundsIndexTest, TransformsThatKeepThePagePlaneAreIndexedAndOthersWalked) {
  std::mt19937 rng(20260412);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto place = [&]() {
    return glm::vec2((unit(rng) * 2 - 1) * 60000.0f, (unit(rng) * 2 - 1) * 60000.0f);
  };
  auto packed = [&]() {
    const glm::vec2 lo(unit(rng) * 100, unit(rng) * 100);
    return rect(lo, glm::vec2(kPacked - unit(rng) * 100, kPacked - unit(rng) * 100));
  };
  const float turns[] = {0.3f, 1.5707964f, 2.0f, 3.1415927f, 4.1f, 5.5f};
  auto turn = [&]() { return turns[rng() % 6]; };
  glm::mat4 perspective = MoveTurnScale({3, 4}, 0.5f, {2, 2});
  perspective[0][3] = 0.01f;
  glm::mat4 into_z = MoveTurnScale({3, 4}, 0.5f, {2, 2});
  into_z[0][2] = 0.5f;
  glm::mat4 squashed(1.0f);
  squashed[1][1] = 0.0f;
  squashed[2][1] = 1.0f;  // Invertible as a whole, but squashes the plane onto a line.
  glm::mat4 w_of_two = MoveTurnScale({3, 4}, 0.5f, {2, 2});
  w_of_two[3][3] = 2.0f;
  glm::mat4 not_finite = MoveTurnScale({3, 4}, 0.5f, {2, 2});
  not_finite[3][0] = std::numeric_limits<float>::quiet_NaN();
  const glm::mat4 some = MoveTurnScale({3, 4}, 0.5f, {2, 2});
  glm::mat4 inverse_not_finite = glm::inverse(some);
  inverse_not_finite[2][0] = std::numeric_limits<float>::infinity();

  const struct {
    const char* what;
    std::function<glm::mat4()> transform;
    bool in_packed_space;  // The index's bounds are a packed square's, else 10 by 10.
    bool indexed;
    std::function<glm::mat4(const glm::mat4&)> inverse = nullptr;  // Else glm::inverse.
  } cases[] = {
      {"moved, scaled by 0.02", [&] { return MoveTurnScale(place(), 0, {0.02f, 0.02f}); }, false,
       true},
      {"moved, scaled by 0.3", [&] { return MoveTurnScale(place(), 0, {0.3f, 0.3f}); }, false,
       true},
      {"moved, scaled by 7", [&] { return MoveTurnScale(place(), 0, {7, 7}); }, false, true},
      {"moved, scaled by 0.3 and 7", [&] { return MoveTurnScale(place(), 0, {0.3f, 7}); }, false,
       true},
      {"moved, turned, scaled by 0.02",
       [&] { return MoveTurnScale(place(), turn(), {0.02f, 0.02f}); }, false, true},
      {"moved, turned, scaled by 7", [&] { return MoveTurnScale(place(), turn(), {7, 7}); }, false,
       true},
      {"a drawn stroke's unpacking",
       [&] {
         const glm::vec2 at = place();
         return DrawnStroke(rect(at, at + glm::vec2(1 + 500 * unit(rng), 1 + 500 * unit(rng))));
       },
       true, true},
      {"a stored stroke's unpacking",
       [&] { return StoredStroke(place(), 0, {0.01f + unit(rng), 0.01f + unit(rng)}, packed()); },
       true, true},
      {"a stored stroke's unpacking, turned and mirrored",
       [&] { return StoredStroke(place(), turn(), {-0.05f, 0.3f}, packed()); }, true, true},
      {"a drawn stroke moved, turned and scaled as a whole",
       [&] {
         const glm::vec2 at = place();
         return MoveTurnScale(place(), turn(), {0.3f, 0.3f}) *
                DrawnStroke(rect(at, at + glm::vec2(1 + 500 * unit(rng), 1 + 500 * unit(rng))));
       },
       true, true},
      {"a stored stroke stretched after a turn",
       [&] {
         return MoveTurnScale(place(), 0, {40, 1}) * MoveTurnScale({0, 0}, turn(), {1, 1}) *
                StoredStroke({0, 0}, 0, {0.1f, 0.1f}, packed());
       },
       true, true},
      {"stretched a thousandfold after a turn",
       [&] {
         return MoveTurnScale(place(), 0, {1000, 1}) * MoveTurnScale({0, 0}, 0.7f, {0.01f, 0.01f});
       },
       false, true},
      // What the exact test reads is the inverse: one that does not quite undo the
      // transform is indexed where the inverse puts the element.
      {"an inverse that moves the element by 0.05",
       [] { return MoveTurnScale({100, 50}, 0, {3, 3}); }, false, true,
       [](const glm::mat4& m) {
         return glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(0.05f, 0, 0)) * m);
       }},
      {"an inverse that turns the element by 0.001",
       [] { return MoveTurnScale({100, 50}, 0, {3, 3}); }, false, true,
       [](const glm::mat4& m) {
         return glm::inverse(glm::rotate(m, 0.001f, glm::vec3(0, 0, 1)));
       }},
      {"perspective", [&] { return perspective; }, false, false},
      {"x into z", [&] { return into_z; }, false, false},
      {"plane squashed", [&] { return squashed; }, false, false},
      {"w of 2", [&] { return w_of_two; }, false, false},
      {"not finite", [&] { return not_finite; }, false, false},
      {"an inverse not finite", [&] { return some; }, false, false,
       [&](const glm::mat4&) { return inverse_not_finite; }},
      {"an inverse of another transform", [&] { return some; }, false, false,
       [](const glm::mat4& m) { return glm::inverse(glm::rotate(m, 0.3f, glm::vec3(0, 0, 1))); }},
      {"stretched a millionfold after a turn",
       [&] { return MoveTurnScale(place(), 0, {1e6f, 1}) * MoveTurnScale({0, 0}, 0.7f, {1, 1}); },
       false, false},
  };
  const ElementId id(ElementId::kPoly, 1);
  for (const auto& c : cases) {
    // Each case stops at its first wrong answer.
    bool wrong = false;
    for (int i = 0; i < (c.indexed ? 40 : 1) && !wrong; ++i) {
      const glm::mat4 m = c.transform();
      const glm::mat4 inverse = c.inverse ? c.inverse(m) : glm::inverse(m);
      const rect shape = c.in_packed_space ? rect(0, 0, kPacked, kPacked) : rect(0, 0, 10, 10);
      const testing::RectIndex exact(shape);
      const rect world = shape.Transform(m);
      const std::string what = std::string(c.what) + Describe(m);
      ElementBoundsIndex index;
      index.Set(id, shape, world, m, inverse, exact.HitsOnlyOnShape());
      // A point far from the element (beyond the margins of rounding, which grow with
      // the distance from the origin): a candidate only when walked.
      const float reach = std::max(std::max(std::fabs(world.Left()), std::fabs(world.Right())),
                                   std::max(std::fabs(world.Bottom()), std::fabs(world.Top())));
      const float away = world.Width() + world.Height() + 1 + 0.01f * reach;
      std::vector<ElementId> got;
      const rect far = rect::CreateAtPoint(world.Righttop() + glm::vec2(away, away), 0, 0);
      index.Query(far, true, &got);
      EXPECT_EQ(got.size(), c.indexed ? 0u : 1u) << what;
      wrong = got.size() != (c.indexed ? 0u : 1u);
      // Near its corners and edges, as the inverse places them, and anywhere on it:
      // whatever the exact test finds is a candidate.
      const glm::mat4 placed = glm::inverse(inverse);
      for (int q = 0; q < 24 && !wrong; ++q) {
        const glm::vec2 on(shape.Left() + shape.Width() * (q % 3 == 0 ? unit(rng) : q % 2),
                           shape.Bottom() + shape.Height() * (q % 3 == 1 ? unit(rng) : q / 2 % 2));
        const glm::vec2 at = glm::vec2(placed * glm::vec4(on, 0, 1)) +
                             (unit(rng) - 0.5f) * 2e-3f * glm::vec2(world.Width(), world.Height());
        const float size = q % 4 == 0 ? 0.0f : 1e-3f * world.Width() * unit(rng);
        const rect region = rect::CreateAtPoint(at, size, size);
        if (!exact.Intersects(region, inverse)) continue;
        got.clear();
        const rect grown = ElementBoundsIndex::Grow(region);  // As the scene asks.
        index.Query(grown, ElementBoundsIndex::HasClearArea(region, grown), &got);
        EXPECT_EQ(got, std::vector<ElementId>{id}) << what << " query " << region.ToString();
        wrong = got != std::vector<ElementId>{id};
      }
    }
  }
}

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
    switch (rng() % 5) {
      case 0:
        return m;  // Unturned.
      case 1:
        return glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1));  // Turned.
      case 2:  // Turned and scaled: the inverse's w is often rounded.
        return glm::scale(glm::rotate(m, unit(rng) * 6.3f, glm::vec3(0, 0, 1)), glm::vec3(7, 7, 1));
      case 3:  // Skewed more: stretched after a turn.
        return glm::rotate(glm::scale(m, glm::vec3(1 + 500 * unit(rng), 1, 1)), unit(rng) * 6.3f,
                           glm::vec3(0, 0, 1));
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

// Elements stacked over each other, removed in batches between two queries: many next to
// their tree (packed again from those that stay) or few (taken out one by one), some of
// them set again before the query, others moved away. A query over the stack finds
// exactly the elements in it, each once.
TEST(ElementBoundsIndexTest, BatchesOfRemovalsFromAStackAnswerAsTheElementsLeft) {
  ElementBoundsIndex index;
  const rect unit(0, 0, 1, 1);
  auto put = [&](ElementId id, glm::vec2 at) {
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(at, 0));
    index.Set(id, unit, unit.Transform(m), m, glm::inverse(m), id.Serial() % 2 == 0);
  };
  std::vector<ElementId> stack, far;
  uint32_t serial = 1;
  for (int i = 0; i < 400; ++i) {
    stack.emplace_back(ElementId::kPoly, serial++);
    put(stack.back(), glm::vec2(i * 1e-3f, i * 2e-3f));
  }
  for (int i = 0; i < 100; ++i) {
    far.emplace_back(ElementId::kPoly, serial++);
    put(far.back(), glm::vec2(100.0f + 3.0f * i, 100.0f));
  }
  auto expect_answers = [&](const std::string& what) {
    for (bool clear_area : {true, false}) {
      for (const auto& [region, expected] : {std::make_pair(rect(0.5f, 0.5f, 1.5f, 1.5f), stack),
                                             std::make_pair(rect(90, 90, 500, 110), far)}) {
        std::vector<ElementId> got;
        index.Query(region, clear_area, &got);
        EXPECT_EQ(Sorted(got), Sorted(expected)) << what << (clear_area ? ", clear area" : "");
      }
    }
    EXPECT_EQ(index.size(), stack.size() + far.size()) << what;
  };
  expect_answers("filed");

  const struct {
    const char* what;
    size_t removed;    // From the top of the stack.
    size_t set_again;  // Of those removed, set again in the stack before the query.
    size_t moved;      // Of those left, set again far away.
  } batches[] = {
      {"most of the stack", 350, 20, 5},
      {"a few of the stack", 8, 3, 2},
      {"one, set again", 1, 1, 0},
      {"the rest of the stack", 1000, 0, 0},
  };
  for (const auto& batch : batches) {
    const size_t removed = std::min(batch.removed, stack.size());
    std::vector<ElementId> gone(stack.end() - static_cast<long>(removed), stack.end());
    stack.resize(stack.size() - removed);
    for (ElementId id : gone) index.Remove(id);
    for (size_t i = 0; i < batch.set_again; ++i) {
      put(gone[i], glm::vec2(0.5f, 0.25f));
      stack.push_back(gone[i]);
    }
    for (size_t i = 0; i < batch.moved; ++i) {
      put(stack[i], glm::vec2(200.0f + i, 101.0f));
      far.push_back(stack[i]);
    }
    stack.erase(stack.begin(), stack.begin() + static_cast<long>(batch.moved));
    expect_answers(batch.what);
  }
  EXPECT_TRUE(stack.empty());
}

// An element as the index is told of it.
struct Filed {
  rect bounds;
  glm::mat4 transform;
  bool on_shape;
};

void SetAll(ElementBoundsIndex* index, const std::map<uint32_t, Filed>& elements) {
  for (const auto& [serial, e] : elements) {
    index->Set(ElementId(ElementId::kPoly, serial), e.bounds, e.bounds.Transform(e.transform),
               e.transform, glm::inverse(e.transform), e.on_shape, serial % 3 != 0);
  }
}

// A pile (one box many times over, unturned and turned) beside a spread of elements,
// losing parts of every size in one batch, some elements set again or added in the same
// batch: every query answers (candidates and enclosed ones alike) as an index built
// afresh from the elements that stay.
TEST(ElementBoundsIndexTest, PartialRemovalsFromAPileAnswerAsAnIndexBuiltFromWhatStays) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1);
  std::map<uint32_t, Filed> elements;
  uint32_t serial = 1;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const float u = unit(rng);
      Filed e{rect(0, 0, 2, 1), MoveTurnScale({3, 4}, 0, {1, 1}), serial % 2 == 0};
      if (u < 0.2f) {
        e.transform = MoveTurnScale({3, 4}, 0.6f, {1, 1});
      } else if (u > 0.7f) {
        e.transform = MoveTurnScale({200 * unit(rng), 200 * unit(rng)}, u > 0.9f ? u : 0,
                                    {1 + unit(rng), 1 + unit(rng)});
      }
      elements[serial++] = e;
    }
  };
  add(3000);
  ElementBoundsIndex index;
  SetAll(&index, elements);
  const rect regions[] = {rect(2.5f, 3.5f, 5.5f, 5.5f), rect(3.2f, 4.2f, 3.3f, 4.3f),
                          rect(-10, -10, 300, 300), rect(50, 50, 120, 90),
                          rect::CreateAtPoint(glm::vec2(4, 4.5f), 0, 0)};
  auto expect_answers = [&](const std::string& what) {
    ElementBoundsIndex fresh;
    SetAll(&fresh, elements);
    for (const rect& region : regions) {
      const rect grown = ElementBoundsIndex::Grow(region);
      const bool clear_area = ElementBoundsIndex::HasClearArea(region, grown);
      for (const glm::mat4& turn : {glm::mat4(1.0f), MoveTurnScale({0, 0}, 0.3f, {1, 1})}) {
        const ElementBoundsIndex::Enclosure enclosure = ElementBoundsIndex::Enclosure::Of(region, turn);
        std::vector<ElementId> got, got_enclosed, expected, expected_enclosed;
        index.Query(grown, clear_area, &enclosure, &got, &got_enclosed);
        fresh.Query(grown, clear_area, &enclosure, &expected, &expected_enclosed);
        ASSERT_EQ(Sorted(got), Sorted(expected)) << what << " " << region.ToString();
        ASSERT_EQ(Sorted(got_enclosed), Sorted(expected_enclosed)) << what << " " << region.ToString();
      }
    }
    ASSERT_EQ(index.size(), elements.size()) << what;
  };
  expect_answers("filed");
  const struct {
    const char* what;
    float share;    // Of the elements held, removed.
    bool pile;      // Only from the pile.
    int set_again;  // Of those removed, set again in the same batch.
    int added;
  } batches[] = {
      {"one of the pile", 0, true, 0, 0},   {"a hundredth of the pile", 0.01f, true, 0, 0},
      {"a tenth of the pile", 0.1f, true, 5, 0},  {"a tenth anywhere", 0.1f, false, 0, 30},
      {"just under a quarter", 0.24f, true, 0, 0}, {"just over a quarter", 0.26f, false, 10, 10},
      {"a tenth, then more added", 0.1f, true, 0, 900}, {"most", 0.6f, false, 0, 0},
      {"a tenth of what is left", 0.1f, true, 3, 0},
  };
  for (const auto& batch : batches) {
    std::vector<uint32_t> held;
    for (const auto& [s, e] : elements) {
      if (!batch.pile || e.transform[3][0] == 3.0f) held.push_back(s);
    }
    std::shuffle(held.begin(), held.end(), rng);
    const size_t n = std::max<size_t>(1, static_cast<size_t>(batch.share * elements.size()));
    held.resize(std::min(n, held.size()));
    for (uint32_t s : held) index.Remove(ElementId(ElementId::kPoly, s));
    for (int i = 0; i < batch.set_again && i < static_cast<int>(held.size()); ++i) {
      const Filed& e = elements.at(held[i]);
      index.Set(ElementId(ElementId::kPoly, held[i]), e.bounds, e.bounds.Transform(e.transform),
                e.transform, glm::inverse(e.transform), e.on_shape, held[i] % 3 != 0);
    }
    for (size_t i = static_cast<size_t>(std::max(batch.set_again, 0)); i < held.size(); ++i) {
      elements.erase(held[i]);
    }
    const uint32_t first_added = serial;
    add(batch.added);
    for (uint32_t s = first_added; s < serial; ++s) {
      const Filed& e = elements.at(s);
      index.Set(ElementId(ElementId::kPoly, s), e.bounds, e.bounds.Transform(e.transform),
                e.transform, glm::inverse(e.transform), e.on_shape, s % 3 != 0);
    }
    expect_answers(batch.what);
  }
}

// Meshes of small triangles (some of them bare points or slivers) under transforms of
// the first two tiers, from near the origin to far from it, and query regions that are
// view windows, turned rectangles and scaled frames, some with elements laid along the
// diagonal that splits them: every element a query encloses is in the region as the
// exact test answers, and every element in it is a candidate or enclosed.
TEST(ElementBoundsIndexTest, EnclosedElementsAreInTheRegionAsTheExactTestSays) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0, 1);
  auto mesh_near = [&](glm::vec2 at, float spread, int kind) {
    Mesh mesh;
    const int triangles = 1 + static_cast<int>(unit(rng) * 6);
    for (int t = 0; t < triangles; ++t) {
      const glm::vec2 c = at + spread * glm::vec2(unit(rng), unit(rng));
      for (int k = 0; k < 3; ++k) {
        glm::vec2 p = c;
        if (kind == 1) p += 40.0f * glm::vec2(unit(rng), unit(rng));  // Triangles.
        if (kind == 2) p += glm::vec2(30.0f * k, 30.0f * k);        // A sliver.
        vertex v;
        v.position = glm::clamp(p, 0.0f, kPacked);
        mesh.idx.push_back(static_cast<uint16_t>(mesh.verts.size()));
        mesh.verts.push_back(v);
      }
    }
    return std::make_unique<spatial::RTree>(OptimizedMesh(Textured, mesh, rect(0, 0, kPacked, kPacked)));
  };
  const struct {
    const char* what;
    glm::vec2 centre;  // Of the scene and the queries.
    float size;        // Of the scene.
  } scenes[] = {{"near the origin", {0, 0}, 800}, {"far out", {3e5f, -2e5f}, 800},
                {"small", {1, 1}, 0.02f}};
  size_t enclosed_total = 0;
  for (const auto& scene : scenes) {
    for (int round = 0; round < 6; ++round) {
      const float turn = round % 3 == 0 ? 0.0f : 6.3f * unit(rng);
      const glm::vec2 half = scene.size * glm::vec2(0.2f + 0.3f * unit(rng), 0.2f + 0.3f * unit(rng));
      RegionQuery query;
      query.region = rect(-half, half);
      query.transform = MoveTurnScale(scene.centre, turn, round % 2 == 0 ? glm::vec2(1, 1)
                                                                           : glm::vec2(2, 0.5f));
      if (round == 0) {
        query.region = rect(scene.centre - half, scene.centre + half);
        query.transform = glm::mat4(1.0f);
      }
      const glm::vec2 lt = glm::vec2(query.transform * glm::vec4(query.region.Lefttop(), 0, 1));
      const glm::vec2 rb = glm::vec2(query.transform * glm::vec4(query.region.Rightbottom(), 0, 1));
      std::vector<std::unique_ptr<spatial::RTree>> trees;
      std::vector<glm::mat4> transforms;
      ElementBoundsIndex index;
      for (int i = 0; i < 300; ++i) {
        const int kind = static_cast<int>(unit(rng) * 3);
        const float size = scene.size * (i % 2 == 0 ? 0.001f : 0.03f) * (0.1f + unit(rng));
        glm::vec2 at = scene.centre + scene.size * (glm::vec2(unit(rng), unit(rng)) - 0.5f);
        // A third along the diagonal, a little to one side or the other.
        if (i % 3 == 0) {
          const glm::vec2 d = lt - rb;
          const glm::vec2 normal = glm::normalize(glm::vec2(-d.y, d.x));
          at = rb + unit(rng) * d + normal * (unit(rng) - 0.5f) * 4e-3f * scene.size;
        }
        const float scale = size / kPacked;
        const glm::vec2 stretch(unit(rng) < 0.2f ? -scale : scale, scale * (0.5f + unit(rng)));
        const glm::mat4 m = MoveTurnScale(at, i % 4 == 0 ? 0.0f : 6.3f * unit(rng), stretch);
        trees.push_back(mesh_near(glm::vec2(0, 0), kPacked * unit(rng), kind));
        transforms.push_back(m);
        const ElementId id(ElementId::kPoly, static_cast<uint32_t>(i + 1));
        index.Set(id, trees.back()->Bounds(glm::mat4(1.0f)), trees.back()->Bounds(m), m,
                  glm::inverse(m), trees.back()->HitsOnlyOnShape(), trees.back()->HitsWhenCovered());
      }
      const rect world = ElementBoundsIndex::Grow(query.region.Transform(query.transform));
      const ElementBoundsIndex::Enclosure enclosure =
          ElementBoundsIndex::Enclosure::Of(query.region, query.transform);
      std::vector<ElementId> tested, enclosed;
      index.Query(world, ElementBoundsIndex::HasClearArea(query.region, world), &enclosure,
                  &tested, &enclosed);
      const std::string what = std::string(scene.what) + ", round " + std::to_string(round);
      for (const ElementId& id : enclosed) {
        const size_t i = id.Serial() - 1;
        EXPECT_TRUE(trees[i]->Intersects(query.region, glm::inverse(transforms[i]) * query.transform))
            << what << ": element " << i << Describe(transforms[i]);
      }
      std::vector<ElementId> found = tested;
      found.insert(found.end(), enclosed.begin(), enclosed.end());
      found = Sorted(found);
      for (size_t i = 0; i < trees.size(); ++i) {
        const ElementId id(ElementId::kPoly, static_cast<uint32_t>(i + 1));
        if (!trees[i]->Intersects(query.region, glm::inverse(transforms[i]) * query.transform)) continue;
        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), id,
                                       [](ElementId a, ElementId b) { return a.Word() < b.Word(); }))
            << what << ": element " << i;
      }
      enclosed_total += enclosed.size();
    }
  }
  // The test means something: most elements within the windows are enclosed.
  EXPECT_GT(enclosed_total, 500u);
}

}  // namespace
}  // namespace corvane
