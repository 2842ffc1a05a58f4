#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_BOX_TREE_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_BOX_TREE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {
namespace spatial {

// An R-tree of axis-aligned boxes, each held under a handle: a small number the caller
// gives and keeps dense (the tree keeps an array as long as the largest handle).
//
// Each handle knows the leaf that holds it, so a removal goes straight to its leaf and
// mends the boxes on the way to the root only as far as they shrink: it costs the height
// of the tree, however many boxes lie over each other. An insertion descends by the least
// growth and splits a full node in halves along its longer spread. Packing (bulk
// loading) sorts the boxes into full leaves, slices across x then y. A tree whose leaves
// are left mostly empty by removals is packed again from what it holds, which the
// removals that emptied them pay for.
class BoxTree {
 public:
  struct Box {
    float min_x, min_y, max_x, max_y;
  };
  using Value = std::pair<Box, uint32_t>;

  static constexpr uint32_t kNone = ~uint32_t{0};

  BoxTree() = default;
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool Contains(uint32_t handle) const {
    return handle < leaf_of_.size() && leaf_of_[handle] != kNone;
  }

  // Holds exactly `values` (handles each once), packed.
  void Pack(std::vector<Value> values);
  // Adds `box` under `handle`, which must not be held.
  void Insert(const Box& box, uint32_t handle);
  // Takes out the value of `handle`, which must be held.
  void Remove(uint32_t handle);
  void Clear();
  // Gives the values handles 0, 1, ... in the order ForEach (and so every query) visits
  // them, so that what a caller keeps by handle is read in that order; `old` receives
  // the handle each value had, by its new handle.
  void Renumber(std::vector<uint32_t>* old);

  // Calls f(box, handle) for every value whose box meets `search` (edges included).
  template <typename F>
  void Query(const Box& search, F&& f) const;
  // Calls f(box, handle) for every value.
  template <typename F>
  void ForEach(F&& f) const;

  // The number of levels, 0 when empty (for tests and benchmarks).
  int height() const { return root_ == kNone ? 0 : nodes_[root_].level + 1; }
  // Checks the structure: every box holds what lies below it, every handle finds its
  // leaf, counts agree. For tests.
  bool Valid() const;

 private:
  static constexpr int kMax = 16;

  struct Node {
    uint32_t parent;
    uint16_t count;
    uint16_t level;  // 0: a leaf, whose refs are handles; else refs are nodes.
    Box boxes[kMax];
    uint32_t refs[kMax];
  };

  // Calls f(box, handle) for every value whose box, and every box above it, `accept`s.
  template <typename Accept, typename F>
  void Walk(Accept&& accept, F&& f) const;

  static bool Meets(const Box& a, const Box& b) {
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
  }

  uint32_t NewNode(uint16_t level, uint32_t parent);
  void FreeNode(uint32_t node);
  Box BoundsOf(uint32_t node) const;
  int SlotIn(uint32_t parent, uint32_t child) const;
  // Points the entry `slot` of `node` back at `node` (leaf_of_ or parent).
  void Adopt(uint32_t node, int slot);
  // Adds the entry (box, ref) to `node`, splitting up the tree as needed.
  void AddEntry(uint32_t node, const Box& box, uint32_t ref);
  // Takes the entry at `slot` out of `node`, freeing nodes left empty.
  void RemoveEntry(uint32_t node, int slot);
  // Sets the parent's box of `node` to its bounds, and so on up while a box changes.
  void Mend(uint32_t node);
  // Builds the levels above the given nodes.
  void PackLevels(std::vector<Value> entries, uint16_t level);

  std::vector<Node> nodes_;
  std::vector<uint32_t> free_nodes_;
  std::vector<uint32_t> leaf_of_;  // By handle; kNone when not held.
  uint32_t root_ = kNone;
  size_t size_ = 0;
  size_t leaves_ = 0;
};

template <typename Accept, typename F>
void BoxTree::Walk(Accept&& accept, F&& f) const {
  if (root_ == kNone) return;
  uint32_t stack[64 * kMax];
  int top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    if (node.level == 0) {
      for (int i = 0; i < node.count; ++i) {
        if (accept(node.boxes[i])) f(node.boxes[i], node.refs[i]);
      }
    } else {
      for (int i = 0; i < node.count; ++i) {
        if (accept(node.boxes[i])) stack[top++] = node.refs[i];
      }
    }
  }
}

template <typename F>
void BoxTree::Query(const Box& search, F&& f) const {
  Walk([&search](const Box& box) { return Meets(box, search); }, std::forward<F>(f));
}

template <typename F>
void BoxTree::ForEach(F&& f) const {
  Walk([](const Box&) { return true; }, std::forward<F>(f));
}

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_BOX_TREE_H_
