/*
 * Keeps boxes, each with a caller's handle, in a balanced tree whose leaves hold the handles and
 * whose inner nodes hold their children's bounds. Nodes live in one vector and refer to each other
 * by index, with parent links for walking up; leaf_of_ leads from a handle straight to its leaf,
 * so removal needs no search. Insert goes down to a leaf and splits full nodes upwards, Remove
 * tightens bounds upwards and repacks a sparse tree, and Pack builds level by level from the
 * leaves. Whatever moves an entry between nodes must call Adopt, or these links go stale.
 */
#include "engine/geometry/spatial/box_tree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/util/dbg/errors.h"

namespace corvane {
namespace spatial {
namespace {

using Box = BoxTree::Box;
using Value = BoxTree::Value;

Box Join(const Box& a, const Box& b) {
  return Box{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
             std::max(a.max_y, b.max_y)};
}

// Exact comparison is intended: Mend stops climbing only when a stored box needs no change at all.
bool Same(const Box& a, const Box& b) {
  return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
}

bool Holds(const Box& outer, const Box& inner) {
  return outer.min_x <= inner.min_x && outer.min_y <= inner.min_y &&
         inner.max_x <= outer.max_x && inner.max_y <= outer.max_y;
}

// Both sides are widened before subtracting, so large coordinates neither overflow nor round as
// they would in single precision.
double Area(const Box& b) {
  return (static_cast<double>(b.max_x) - b.min_x) * (static_cast<double>(b.max_y) - b.min_y);
}

double CenterX(const Box& b) { return (static_cast<double>(b.min_x) + b.max_x) / 2; }
double CenterY(const Box& b) { return (static_cast<double>(b.min_y) + b.max_y) / 2; }

// A tree packed again when its leaves hold fewer than this many values on average.
constexpr size_t kRepackFill = 4;
// ... and holds at least this many values.
constexpr size_t kRepackAbove = 64;

// Reorders [first, last) so that each run of `step` values from `first` on comes before
// the next by `less`: what a sort would put there, without ordering within the runs.
template <typename It, typename Less>
void CutInto(It first, It last, size_t step, Less less) {
  const size_t n = static_cast<size_t>(last - first);
  if (n <= step) return;
  // Cutting at a multiple of `step` keeps the runs full except the last. With n = 20 and step = 8
  // there are 3 runs; the cut at 8 leaves 8 and 12, and the 12 are cut into 8 and 4. As n > step,
  // there are at least two runs and both parts are non-empty, so the recursion ends.
  const size_t runs = (n + step - 1) / step;
  const It middle = first + static_cast<std::ptrdiff_t>((runs / 2) * step);
  std::nth_element(first, middle, last, less);
  CutInto(first, middle, step, less);
  CutInto(middle, last, step, less);
}

}  // namespace

// Returns an empty node, reusing a freed one if possible. It records the parent but adds no entry
// there; that is up to the caller. Growing nodes_ may move it, so references to nodes taken before
// this call must not be used after it.
uint32_t BoxTree::NewNode(uint16_t level, uint32_t parent) {
  uint32_t index;
  if (!free_nodes_.empty()) {
    index = free_nodes_.back();
    free_nodes_.pop_back();
  } else {
    index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  Node& node = nodes_[index];
  node.parent = parent;
  node.count = 0;
  node.level = level;
  if (level == 0) ++leaves_;
  return index;
}

// Only puts the slot up for reuse. The caller must already have saved what it needs from the node,
// and must itself drop the parent's entry or replace root_.
void BoxTree::FreeNode(uint32_t node) {
  if (nodes_[node].level == 0) --leaves_;
  nodes_[node].count = 0;
  free_nodes_.push_back(node);
}

// Starts from slot 0, so the node must hold at least one entry.
BoxTree::Box BoxTree::BoundsOf(uint32_t index) const {
  const Node& node = nodes_[index];
  Box b = node.boxes[0];
  for (int i = 1; i < node.count; ++i) b = Join(b, node.boxes[i]);
  return b;
}

// Also finds a handle in a leaf, since refs holds handles at level 0 and node indices above.
int BoxTree::SlotIn(uint32_t parent, uint32_t child) const {
  const Node& node = nodes_[parent];
  for (int i = 0; i < node.count; ++i) {
    if (node.refs[i] == child) return i;
  }
  CV_EXPECT(false);
  return -1;
}

// Points the entry in `slot` back at its node: a handle through leaf_of_, a child through its
// parent link. refs[slot] must be written first, but count need not include the slot yet.
void BoxTree::Adopt(uint32_t index, int slot) {
  const Node& node = nodes_[index];
  if (node.level == 0) {
    leaf_of_[node.refs[slot]] = index;
  } else {
    nodes_[node.refs[slot]].parent = index;
  }
}

void BoxTree::Clear() {
  // Only the handles held are reset: the caller's handles may run far beyond them.
  ForEach([this](const Box&, uint32_t handle) { leaf_of_[handle] = kNone; });
  // A tree that once held many does not keep their memory.
  nodes_.clear();
  // clear() keeps the capacity; swapping with an empty vector gives it back.
  if (nodes_.capacity() > 1024) std::vector<Node>().swap(nodes_);
  free_nodes_.clear();
  if (free_nodes_.capacity() > 1024) std::vector<uint32_t>().swap(free_nodes_);
  root_ = kNone;
  size_ = 0;
  leaves_ = 0;
}

// Replaces the whole contents. Handles must be distinct, because leaf_of_ has room for one leaf
// per handle.
void BoxTree::Pack(std::vector<Value> values) {
  Clear();
  if (values.empty()) return;
  uint32_t largest = 0;
  for (const Value& v : values) largest = std::max(largest, v.second);
  // Adopt writes to leaf_of_ without growing it, so it must reach the largest handle before
  // packing starts. Widening before the + 1 keeps the largest 32-bit handle from wrapping to 0.
  if (leaf_of_.size() <= largest) leaf_of_.resize(static_cast<size_t>(largest) + 1, kNone);
  size_ = values.size();
  nodes_.reserve(values.size() / (kMax - 1) + 16);
  PackLevels(std::move(values), 0);
}

// Entries are values at level 0 and pairs of bounds and node index above, so the same code builds
// each level from the one below until a single node is left.
void BoxTree::PackLevels(std::vector<Value> entries, uint16_t level) {
  // Slices across x, each cut into runs across y: the sort-tile-recursive packing.
  const size_t n = entries.size();
  const size_t nodes = (n + kMax - 1) / kMax;
  const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
  // Rounded to whole nodes so that only the last node can be partly full. If kMax were 16, 100
  // entries would need 7 nodes in 3 slices of at most 3 nodes: 48, 48 and 4 entries.
  const size_t per_slice = slices == 0 ? n : ((nodes + slices - 1) / slices) * kMax;
  auto by_x = [](const Value& a, const Value& b) { return CenterX(a.first) < CenterX(b.first); };
  auto by_y = [](const Value& a, const Value& b) { return CenterY(a.first) < CenterY(b.first); };
  if (nodes > 1) CutInto(entries.begin(), entries.end(), per_slice, by_x);
  std::vector<Value> parents;
  parents.reserve(nodes);
  for (size_t start = 0; start < n; start += per_slice) {
    const size_t end = std::min(n, start + per_slice);
    if (nodes > 1) CutInto(entries.begin() + start, entries.begin() + end, kMax, by_y);
    for (size_t first = start; first < end; first += kMax) {
      // The parent is not known yet; Adopt sets it when the next level takes this node in as an
      // entry.
      const uint32_t index = NewNode(level, kNone);
      Node& node = nodes_[index];
      const size_t last = std::min(end, first + kMax);
      for (size_t i = first; i < last; ++i) {
        node.boxes[node.count] = entries[i].first;
        node.refs[node.count] = entries[i].second;
        Adopt(index, node.count);
        ++node.count;
      }
      parents.emplace_back(BoundsOf(index), index);
    }
  }
  if (parents.size() == 1) {
    root_ = parents[0].second;
    nodes_[root_].parent = kNone;
    return;
  }
  PackLevels(std::move(parents), static_cast<uint16_t>(level + 1));
}

void BoxTree::Insert(const Box& box, uint32_t handle) {
  if (leaf_of_.size() <= handle) {
    // At least doubling keeps a run of rising handles from reallocating on each insert.
    leaf_of_.resize(std::max<size_t>(static_cast<size_t>(handle) + 1, leaf_of_.size() * 2), kNone);
  }
  // A handle already in the tree must be removed before it is inserted again.
  CV_EXPECT(leaf_of_[handle] == kNone);
  ++size_;
  if (root_ == kNone) root_ = NewNode(0, kNone);
  // Down by the least growth of area, then the least area.
  uint32_t index = root_;
  // Boxes on the way down are only read; they are widened afterwards from the leaf up, by Mend or
  // by a split.
  while (nodes_[index].level > 0) {
    const Node& node = nodes_[index];
    int best = 0;
    double best_growth = 0, best_area = 0;
    for (int i = 0; i < node.count; ++i) {
      const double area = Area(node.boxes[i]);
      const double growth = Area(Join(node.boxes[i], box)) - area;
      // The first child seeds the choice. A box lying inside two children of areas 100 and 9 grows
      // neither, and the tie goes to the one of area 9.
      if (i == 0 || growth < best_growth || (growth == best_growth && area < best_area)) {
        best = i;
        best_growth = growth;
        best_area = area;
      }
    }
    index = node.refs[best];
  }
  AddEntry(index, box, handle);
}

// Serves leaves and inner nodes alike: `ref` is a handle at level 0 and a child's index above. A
// split adds one entry to the parent, which may split in turn.
void BoxTree::AddEntry(uint32_t index, const Box& box, uint32_t ref) {
  if (nodes_[index].count < kMax) {
    Node& node = nodes_[index];
    node.boxes[node.count] = box;
    node.refs[node.count] = ref;
    Adopt(index, node.count);
    ++node.count;
    Mend(index);
    return;
  }
  // Full: the kMax + 1 entries are split in halves by their centres along the axis they
  // spread most on.
  Value all[kMax + 1];
  {
    const Node& node = nodes_[index];
    for (int i = 0; i < kMax; ++i) all[i] = Value(node.boxes[i], node.refs[i]);
  }
  all[kMax] = Value(box, ref);
  double lo_x = CenterX(all[0].first), hi_x = lo_x, lo_y = CenterY(all[0].first), hi_y = lo_y;
  for (const Value& v : all) {
    lo_x = std::min(lo_x, CenterX(v.first));
    hi_x = std::max(hi_x, CenterX(v.first));
    lo_y = std::min(lo_y, CenterY(v.first));
    hi_y = std::max(hi_y, CenterY(v.first));
  }
  if (hi_x - lo_x >= hi_y - lo_y) {
    std::sort(all, all + kMax + 1,
              [](const Value& a, const Value& b) { return CenterX(a.first) < CenterX(b.first); });
  } else {
    std::sort(all, all + kMax + 1,
              [](const Value& a, const Value& b) { return CenterY(a.first) < CenterY(b.first); });
  }
  // With kMax = 8, for example, the 9 sorted entries would go 4 to this node and 5 to the sibling.
  const int keep = (kMax + 1) / 2;
  const uint16_t level = nodes_[index].level;
  const uint32_t sibling = NewNode(level, nodes_[index].parent);  // May move nodes_.
  Node& node = nodes_[index];
  Node& other = nodes_[sibling];
  // The old entries can be overwritten because `all` holds copies. Those that stay are adopted
  // again along with the new one, which may be among them.
  node.count = 0;
  for (int i = 0; i < keep; ++i) {
    node.boxes[node.count] = all[i].first;
    node.refs[node.count] = all[i].second;
    Adopt(index, node.count);
    ++node.count;
  }
  for (int i = keep; i < kMax + 1; ++i) {
    other.boxes[other.count] = all[i].first;
    other.refs[other.count] = all[i].second;
    Adopt(sibling, other.count);
    ++other.count;
  }
  const uint32_t parent = nodes_[index].parent;
  // Splitting the root adds a level on top, which is the only way an insert deepens the tree, so
  // all leaves stay at the same depth.
  if (parent == kNone) {
    const uint32_t root = NewNode(static_cast<uint16_t>(level + 1), kNone);
    Node& top = nodes_[root];
    top.boxes[0] = BoundsOf(index);
    top.refs[0] = index;
    top.boxes[1] = BoundsOf(sibling);
    top.refs[1] = sibling;
    top.count = 2;
    nodes_[index].parent = root;
    nodes_[sibling].parent = root;
    root_ = root;
    return;
  }
  // The halved node's box must be corrected before the sibling goes in: that call may split the
  // parent and move this entry elsewhere, and it carries the new bounds further up.
  nodes_[parent].boxes[SlotIn(parent, index)] = BoundsOf(index);
  AddEntry(parent, BoundsOf(sibling), sibling);
}

// Refreshes the stored boxes from `index` upwards, for growth and shrinkage alike. It stops at the
// first box that is already right, since nothing above it depends on anything else that changed.
// The node must not be empty.
void BoxTree::Mend(uint32_t index) {
  while (nodes_[index].parent != kNone) {
    const uint32_t parent = nodes_[index].parent;
    const Box bounds = BoundsOf(index);
    Box& held = nodes_[parent].boxes[SlotIn(parent, index)];
    if (Same(held, bounds)) return;
    held = bounds;
    index = parent;
  }
}

void BoxTree::Remove(uint32_t handle) {
  CV_EXPECT(Contains(handle));
  const uint32_t leaf = leaf_of_[handle];
  leaf_of_[handle] = kNone;
  --size_;
  // The leaf was read before its record was reset; its number is now the only way to the entry.
  RemoveEntry(leaf, SlotIn(leaf, handle));
  if (size_ == 0) {
    Clear();
    return;
  }
  // A root with one child hands over to it.
  while (nodes_[root_].level > 0 && nodes_[root_].count == 1) {
    const uint32_t child = nodes_[root_].refs[0];
    FreeNode(root_);
    root_ = child;
    nodes_[root_].parent = kNone;
  }
  // Removal never merges half-empty nodes, so sparse leaves are dealt with here: 100 values in 30
  // leaves are fewer than 30 * 4 = 120 and are packed anew. The values are copied out first
  // because Pack clears the tree.
  if (size_ >= kRepackAbove && size_ < leaves_ * kRepackFill) {
    std::vector<Value> values;
    values.reserve(size_);
    ForEach([&values](const Box& box, uint32_t h) { values.emplace_back(box, h); });
    Pack(std::move(values));
  }
}

void BoxTree::RemoveEntry(uint32_t index, int slot) {
  Node& node = nodes_[index];
  const int last = node.count - 1;
  // The last entry fills the gap, as order within a node has no meaning. It stays in the same
  // node, so its back link still holds.
  if (slot != last) {
    node.boxes[slot] = node.boxes[last];
    node.refs[slot] = node.refs[last];
  }
  --node.count;
  if (node.count > 0) {
    Mend(index);
    return;
  }
  // An emptied node is taken out of its parent, and this repeats upwards while parents become
  // empty too. Mend cannot run on it, as there are no bounds to take.
  const uint32_t parent = node.parent;
  if (parent == kNone) {
    // The root stays, empty, until the tree is cleared.
    return;
  }
  FreeNode(index);
  RemoveEntry(parent, SlotIn(parent, index));
}

// Gives the values new handles 0 to size_ - 1 in the order they are met, and leaves boxes and node
// structure as they are. (*old)[i] is the former handle of i: if 7 and 40 are met in that order,
// they become 0 and 1 and `old` is {7, 40}.
void BoxTree::Renumber(std::vector<uint32_t>* old) {
  old->clear();
  old->reserve(size_);
  ForEach([this](const Box&, uint32_t handle) { leaf_of_[handle] = kNone; });
  if (root_ == kNone) return;
  std::vector<uint32_t> stack{root_};
  // Drops the table sized for the old handles, so that the new one is exactly as long as the
  // number of values.
  std::vector<uint32_t>().swap(leaf_of_);
  leaf_of_.resize(size_, kNone);
  while (!stack.empty()) {
    const uint32_t index = stack.back();
    stack.pop_back();
    Node& node = nodes_[index];
    for (int i = 0; i < node.count; ++i) {
      if (node.level == 0) {
        old->push_back(node.refs[i]);
        node.refs[i] = static_cast<uint32_t>(old->size() - 1);
        leaf_of_[node.refs[i]] = index;
      } else {
        stack.push_back(node.refs[i]);
      }
    }
  }
}

// Walks down from the root and checks counts, links in both directions and levels. Stored boxes
// need only hold their child's bounds, not match them exactly.
bool BoxTree::Valid() const {
  if (root_ == kNone) return size_ == 0 && leaves_ == 0;
  size_t values = 0, leaves = 0;
  bool ok = nodes_[root_].parent == kNone;
  std::vector<uint32_t> stack{root_};
  while (!stack.empty()) {
    const uint32_t index = stack.back();
    stack.pop_back();
    const Node& node = nodes_[index];
    if (node.count == 0 || node.count > kMax) ok = false;
    if (node.level == 0) {
      ++leaves;
      values += node.count;
      for (int i = 0; i < node.count; ++i) {
        if (!Contains(node.refs[i]) || leaf_of_[node.refs[i]] != index) ok = false;
      }
      continue;
    }
    for (int i = 0; i < node.count; ++i) {
      const Node& child = nodes_[node.refs[i]];
      if (child.parent != index || child.level + 1 != node.level) ok = false;
      // BoundsOf reads slot 0, so an empty child is passed over here and reported when its own
      // turn comes.
      if (child.count > 0 && !Holds(node.boxes[i], BoundsOf(node.refs[i]))) ok = false;
      stack.push_back(node.refs[i]);
    }
  }
  // The totals catch what the walk alone cannot, such as leaves or values that are counted but no
  // longer reachable from the root.
  return ok && values == size_ && leaves == leaves_;
}

}  // namespace spatial
}  // namespace corvane
