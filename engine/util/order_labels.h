#ifndef CORVANE_ENGINE_UTIL_ORDER_LABELS_H_
#define CORVANE_ENGINE_UTIL_ORDER_LABELS_H_

#include <algorithm>
#include <cstdint>

#include "engine/util/dbg/errors.h"

namespace corvane {
namespace order_labels {

// Order labels: a number on each node of a linked order that grows from the bottom to the
// top, so that two nodes are compared, and many sorted, without walking the order.
//
// The first node takes the middle label. A node linked on top takes a label kTopStep
// above the top one while there is room, so an order built bottom first never spreads
// labels out; a node linked below another takes the label halfway between its
// neighbours. When they leave no room, the labels of the
// smallest aligned range of labels around it that is sparse enough are spread out evenly:
// a range of 2^b labels is sparse enough when it holds at most (2 / 1.5)^b nodes. Each
// spread leaves the ranges inside it sparse enough for many insertions, which makes an
// insertion cost a logarithm of the number of nodes, amortized. Unlinking a node changes
// no other label, and a spread never changes the labels' order.
//
// Labels lie in [1, kEnd); 0 and kEnd stand for the ends of the order.
constexpr int kBits = 63;
constexpr uint64_t kEnd = uint64_t{1} << kBits;
constexpr uint64_t kTopStep = uint64_t{1} << 24;
constexpr double kCapacityGrowth = 2.0 / 1.5;

// Labels `node`, just linked into its order. `Links` tells the order apart from its
// nodes' storage, with these members:
//   bool Has(Node n)            false for the "no node" value Below and Above return
//   Node Below(Node n), Above(Node n)
//   uint64_t Label(Node n)
//   void SetLabel(Node n, uint64_t label)  also called for `node` itself
// Returns whether labels of other nodes were spread out to make room.
template <typename Node, typename Links>
bool Place(Node node, Links& links) {
  const Node below = links.Below(node);
  const Node above = links.Above(node);
  const uint64_t low = links.Has(below) ? links.Label(below) : 0;
  const uint64_t high = links.Has(above) ? links.Label(above) : kEnd;
  if (!links.Has(below) && !links.Has(above)) {
    // The first node: as much room below it as above.
    links.SetLabel(node, kEnd / 2);
    return false;
  }
  if (!links.Has(above) && high - low > kTopStep) {
    links.SetLabel(node, low + kTopStep);
    return false;
  }
  if (high - low >= 2) {
    links.SetLabel(node, low + (high - low) / 2);
    return false;
  }
  // The ranges are aligned blocks of 2^level labels around a neighbour's label; the
  // window [first, last] holds the nodes whose labels lie in the block, and `node`.
  const uint64_t anchor = links.Has(below) ? low : high;
  Node first = node;
  Node last = node;
  uint64_t count = 1;
  double capacity = 1.0;
  uint64_t from = 0;
  uint64_t to = 0;
  for (int level = 1; level <= kBits; ++level) {
    const uint64_t size = uint64_t{1} << level;
    from = anchor & ~(size - 1);
    to = from + (size - 1);
    for (Node n = links.Below(first); links.Has(n) && links.Label(n) >= from;
         n = links.Below(first)) {
      first = n;
      ++count;
    }
    for (Node n = links.Above(last); links.Has(n) && links.Label(n) <= to;
         n = links.Above(last)) {
      last = n;
      ++count;
    }
    capacity *= kCapacityGrowth;
    if (static_cast<double>(count) <= capacity) break;
  }
  // Failing all the others, the last range is the whole label space, which holds every
  // node there can be. Half a step of room is left at either end of the range: also
  // below the bottom node, where a run of insertions below the bottom one goes.
  from = std::max<uint64_t>(from, 1);
  const uint64_t step = (to - from + 1) / count;
  CV_EXPECT(step >= 1);
  uint64_t label = from + step / 2;
  for (Node n = first;; n = links.Above(n)) {
    links.SetLabel(n, label);
    if (n == last) break;
    label += step;
  }
  return true;
}

}  // namespace order_labels
}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_ORDER_LABELS_H_
