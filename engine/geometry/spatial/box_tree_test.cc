#include "engine/geometry/spatial/box_tree.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace spatial {
namespace {

using Box = BoxTree::Box;

bool Meets(const Box& a, const Box& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

std::vector<uint32_t> Found(const BoxTree& tree, const Box& search) {
  std::vector<uint32_t> found;
  tree.Query(search, [&found](const Box&, uint32_t handle) { found.push_back(handle); });
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<uint32_t> Expected(const std::map<uint32_t, Box>& model, const Box& search) {
  std::vector<uint32_t> expected;
  for (const auto& [handle, box] : model) {
    if (Meets(box, search)) expected.push_back(handle);
  }
  return expected;
}

// Boxes of three kinds: one box many times over (a stack), boxes in a small cluster,
// and boxes spread over a wide square.
Box RandomBox(std::mt19937* rng, int kind) {
  std::uniform_real_distribution<float> unit(0, 1);
  if (kind == 0) return Box{10, 10, 11, 12};
  const float spread = kind == 1 ? 5 : 1000;
  const float x = spread * unit(*rng), y = spread * unit(*rng);
  return Box{x, y, x + 1 + 3 * unit(*rng), y + 1 + 3 * unit(*rng)};
}

// Insertions, removals, packings and renumberings in random batches, with the kinds of boxes mixed in
// different shares: every query finds exactly the boxes of a plain list that meet it,
// and the tree stays well formed.
TEST(BoxTreeTest, AnswersAsAPlainListThroughInsertionsRemovalsAndPacking) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  const struct {
    const char* what;
    float stacked;  // Shares of the kinds.
    float clustered;
  } mixes[] = {{"a stack", 1, 0}, {"a cluster", 0, 1}, {"spread", 0, 0}, {"mixed", 0.4f, 0.3f}};
  for (const auto& mix : mixes) {
    BoxTree tree;
    std::map<uint32_t, Box> model;
    uint32_t next = 0;
    std::vector<uint32_t> free_handles;
    auto new_box = [&] {
      const float u = unit(rng);
      return RandomBox(&rng, u < mix.stacked ? 0 : u < mix.stacked + mix.clustered ? 1 : 2);
    };
    auto new_handle = [&] {
      if (free_handles.empty()) return next++;
      const uint32_t handle = free_handles.back();
      free_handles.pop_back();
      return handle;
    };
    for (int round = 0; round < 40; ++round) {
      const int op = round == 0 ? 2 : static_cast<int>(unit(rng) * 4);
      const int n = 1 + static_cast<int>(unit(rng) * 400);
      if (op == 0) {
        for (int i = 0; i < n; ++i) {
          const uint32_t handle = new_handle();
          const Box box = new_box();
          tree.Insert(box, handle);
          model[handle] = box;
        }
      } else if (op == 1) {
        // A random share of what is held, up to all of it.
        const float share = unit(rng);
        std::vector<uint32_t> gone;
        for (const auto& entry : model) {
          if (unit(rng) < share) gone.push_back(entry.first);
        }
        std::shuffle(gone.begin(), gone.end(), rng);
        for (uint32_t handle : gone) {
          tree.Remove(handle);
          model.erase(handle);
          free_handles.push_back(handle);
        }
      } else if (op == 3) {
        std::vector<uint32_t> old;
        tree.Renumber(&old);
        ASSERT_EQ(old.size(), model.size());
        std::map<uint32_t, Box> renumbered;
        for (uint32_t h = 0; h < old.size(); ++h) renumbered[h] = model.at(old[h]);
        model.swap(renumbered);
        next = static_cast<uint32_t>(model.size());
        free_handles.clear();
      } else {
        for (int i = 0; i < n; ++i) {
          const uint32_t handle = new_handle();
          model[handle] = new_box();
        }
        std::vector<BoxTree::Value> values;
        for (const auto& [handle, box] : model) values.emplace_back(box, handle);
        std::shuffle(values.begin(), values.end(), rng);
        tree.Pack(values);
      }
      const std::string what = std::string(mix.what) + ", round " + std::to_string(round);
      ASSERT_TRUE(tree.Valid()) << what;
      ASSERT_EQ(tree.size(), model.size()) << what;
      for (const auto& [handle, box] : model) ASSERT_TRUE(tree.Contains(handle)) << what;
      for (uint32_t handle : free_handles) ASSERT_FALSE(tree.Contains(handle)) << what;
      for (int q = 0; q < 20; ++q) {
        Box search = RandomBox(&rng, q % 3);
        if (q % 4 == 3) search = Box{-1, -1, 2000, 2000};
        ASSERT_EQ(Found(tree, search), Expected(model, search)) << what << ", query " << q;
      }
    }
  }
}

// Taking a tenth of a packed stack out one by one, then the rest: the tree holds what is
// left at every step and ends empty, ready for more.
TEST(BoxTreeTest, RemovalsFromAStackLeaveTheRest) {
  BoxTree tree;
  std::vector<BoxTree::Value> values;
  const Box box{0, 0, 1, 1};
  for (uint32_t h = 0; h < 5000; ++h) values.emplace_back(box, h);
  tree.Pack(values);
  const int packed_height = tree.height();
  std::mt19937 rng(3);
  std::vector<uint32_t> order(5000);
  for (uint32_t h = 0; h < 5000; ++h) order[h] = h;
  std::shuffle(order.begin(), order.end(), rng);
  for (size_t i = 0; i < 500; ++i) tree.Remove(order[i]);
  ASSERT_TRUE(tree.Valid());
  EXPECT_EQ(Found(tree, box).size(), 4500u);
  EXPECT_LE(tree.height(), packed_height);
  for (size_t i = 500; i < order.size(); ++i) {
    tree.Remove(order[i]);
    if (i % 997 == 0) ASSERT_TRUE(tree.Valid()) << i;
  }
  EXPECT_TRUE(tree.empty());
  EXPECT_TRUE(tree.Valid());
  EXPECT_TRUE(Found(tree, box).empty());
  tree.Insert(box, 4999);
  EXPECT_EQ(Found(tree, box), std::vector<uint32_t>{4999});
}

}  // namespace
}  // namespace spatial
}  // namespace corvane
