#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/element_id.h"

namespace corvane {

namespace element_index_internal {
// The text form of a key in messages: an ElementId's serial, a uuid as it is.
inline std::string KeyText(const ElementId& id) { return id.ToString(); }
inline std::string KeyText(const std::string& uuid) { return uuid; }
}  // namespace element_index_internal

// A set of element keys in z-order, bottom first. Used with ElementId keys by the scene
// graph and with uuid strings by the document storage.
//
// A linked list holds the order, so that inserting anywhere and removing are cheap. Each
// key also carries a label, a number that grows from the bottom to the top, so that two
// keys are compared, and many sorted, without knowing their positions. A key added on
// top takes a label a fixed step above the top one; a key inserted below another takes
// one halfway between its neighbours, and when they leave no room, the keys around it
// are spread out again over the smallest aligned range of labels that is sparse enough
// (the range doubles until it holds few keys for its size), which costs a logarithm of
// the number of keys per insertion over any sequence of insertions. Removing a key
// changes no other label.
//
// The keys as a contiguous vector (walked every frame) derive from the list, for callers
// that walk the whole order anyway; each key's position in it is kept in its node. Adding
// on top keeps them current; inserting below another key or removing makes them stale,
// and the next read rebuilds them once. A map of every key's position is only built, and
// then kept, once asked for.
template <typename Key>
class ElementIndex {
 public:
  ElementIndex() = default;
  ElementIndex(const ElementIndex&) = delete;
  ElementIndex& operator=(const ElementIndex&) = delete;

  bool Contains(const Key& id) const { return id_to_node_.count(id) != 0; }

  size_t size() const { return ordered_ids_.size(); }

  // Puts `id`, which must not be held, on top.
  void AddToTop(const Key& id) {
    Expect(!Contains(id), "!Contains(id)", "AddToTop", __FILE__, __LINE__);
    const uint32_t position = static_cast<uint32_t>(size());
    ordered_ids_.push_back(Node{id, 0, additions_++, position});
    auto node = std::prev(ordered_ids_.end());
    id_to_node_.emplace(id, node);
    GiveLabel(node);
    // While a cache is stale, the next refresh rewrites it whole.
    if (!ids_dirty_) id_cache_.push_back(id);
    if (positions_kept_) position_cache_[id] = position;
  }

  // Puts `id_to_add`, which must not be held, directly below `below_id`, which must be.
  void AddBelow(const Key& id_to_add, const Key& below_id) {
    Expect(!Contains(id_to_add), "!Contains(id_to_add)", "AddBelow", __FILE__, __LINE__);
    auto below = id_to_node_.find(below_id);
    if (below == id_to_node_.end()) {
      RuntimeError(FormatErrorLocation(
          StringPrintf("attempting to add id %s below unmapped id: %s!",
                       element_index_internal::KeyText(id_to_add).c_str(),
                       element_index_internal::KeyText(below_id).c_str()),
          "AddBelow", __FILE__, __LINE__));
    }
    auto node = ordered_ids_.insert(below->second, Node{id_to_add, 0, additions_++, 0});
    id_to_node_.emplace(id_to_add, node);
    GiveLabel(node);
    ids_dirty_ = true;
    if (positions_kept_) {
      position_cache_[id_to_add] = 0;
      positions_dirty_ = true;
    }
  }

  // The key directly above `id`, which must be held; false when `id` is on top.
  bool KeyAbove(const Key& id, Key* above) const {
    auto next = std::next(id_to_node_.at(id));
    if (next == ordered_ids_.end()) return false;
    *above = next->key;
    return true;
  }

  // Takes `id` out; an id that is not held is logged and ignored.
  void Remove(const Key& id) {
    auto it = id_to_node_.find(id);
    if (it == id_to_node_.end()) {
      SLOG(kLogError, "removing unmapped id: %s!", element_index_internal::KeyText(id).c_str());
      return;
    }
    ordered_ids_.erase(it->second);
    id_to_node_.erase(it);
    ids_dirty_ = true;
    if (positions_kept_) {
      // Keeps the map's keys equal to the held keys, so that a rebuild only overwrites
      // positions.
      position_cache_.erase(id);
      positions_dirty_ = true;
    }
  }

  // Takes every key out; both caches are current (and empty) afterwards.
  void Clear() {
    ordered_ids_.clear();
    id_to_node_.clear();
    id_cache_.clear();
    position_cache_.clear();
    ids_dirty_ = false;
    positions_kept_ = true;
    positions_dirty_ = false;
  }

  void RefreshIdCache() {
    if (!ids_dirty_) return;
    id_cache_.clear();
    id_cache_.reserve(ordered_ids_.size());
    for (Node& node : ordered_ids_) {
      node.position = static_cast<uint32_t>(id_cache_.size());
      id_cache_.push_back(node.key);
    }
    ids_dirty_ = false;
    ++id_cache_rebuilds_;
  }

  // The keys bottom first.
  const std::vector<Key>& GetIds() {
    RefreshIdCache();
    return id_cache_;
  }
  // The same, under the name the document storage uses.
  const std::vector<Key>& OrderedIds() { return GetIds(); }

  void RefreshPositionCache() {
    if (positions_kept_ && !positions_dirty_) return;
    RefreshIdCache();
    if (!positions_kept_) position_cache_.reserve(id_cache_.size());
    for (size_t i = 0; i < id_cache_.size(); ++i) {
      position_cache_[id_cache_[i]] = static_cast<uint32_t>(i);
    }
    positions_kept_ = true;
    positions_dirty_ = false;
  }
  void RefreshZIndexCache() { RefreshPositionCache(); }

  // Each key's position, 0 at the bottom; current after RefreshPositionCache. Reading
  // positions costs a walk of the whole order after every insertion below a key or
  // removal: callers that only compare or sort keys use their labels instead.
  const std::unordered_map<Key, uint32_t>& position_cache() const { return position_cache_; }

  // The position of `id`, which must be held; 0 is the bottom.
  uint32_t ZIndexOf(const Key& id) {
    RefreshIdCache();
    return NodeOf(id, "ZIndexOf")->position;
  }

  // The label of `id`, which must be held: labels grow from the bottom to the top. An
  // insertion may change the labels of other keys, never their order.
  uint64_t Label(const Key& id) const { return NodeOf(id, "Label")->label; }

  // Whether `a` lies below `b`; both must be held.
  bool IsBelow(const Key& a, const Key& b) const {
    return NodeOf(a, "IsBelow")->label < NodeOf(b, "IsBelow")->label;
  }

  // Sorts `ids`, all of which must be held, bottom first.
  void SortByZIndex(std::vector<Key>* ids) const {
    std::vector<std::pair<uint64_t, Key>> labelled;
    labelled.reserve(ids->size());
    for (Key& id : *ids) labelled.emplace_back(NodeOf(id, "SortByZIndex")->label, std::move(id));
    std::sort(labelled.begin(), labelled.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < labelled.size(); ++i) (*ids)[i] = std::move(labelled[i].second);
  }

  // Entry i tells whether the key at position i is among `ids`, all of which must be
  // held: for a caller that walks the whole order anyway (GetIds).
  std::vector<bool> OrderMarks(const std::vector<Key>& ids) {
    RefreshIdCache();
    std::vector<bool> marks(ordered_ids_.size(), false);
    for (const Key& id : ids) marks[NodeOf(id, "OrderMarks")->position] = true;
    return marks;
  }

  // How many keys were added before `id`, which must be held, since the index was made:
  // a key added after a moment has a count at least the additions() of that moment.
  uint64_t AddedAt(const Key& id) const { return NodeOf(id, "AddedAt")->added; }
  uint64_t additions() const { return additions_; }

  // How often the id cache was rebuilt from the list (for tests and benchmarks).
  uint64_t id_cache_rebuilds() const { return id_cache_rebuilds_; }
  // How often keys were spread out to make room for an insertion: labels compared
  // across a moment are unchanged when this count is.
  uint64_t relabels() const { return relabels_; }

 private:
  struct Node {
    Key key;
    uint64_t label;
    uint64_t added;
    uint32_t position;  // Current while the id cache is.
  };
  using List = std::list<Node>;
  using NodeIt = typename List::iterator;

  // Labels lie in [0, kLabelLimit). A key added on top of the others takes a label
  // kTopStep above the top one while there is room: a document loaded bottom first
  // never spreads keys out.
  static constexpr int kLabelBits = 63;
  static constexpr uint64_t kLabelLimit = uint64_t{1} << kLabelBits;
  static constexpr uint64_t kTopStep = uint64_t{1} << 24;
  // A range of 2^b labels is sparse enough to spread its keys over when it holds at
  // most (2 / kDensity)^b of them; 1 < kDensity < 2. (2 / 1.4)^63 is above 2^32: the
  // whole range is always sparse enough for as many keys as a process can hold.
  static constexpr double kDensity = 1.4;

  const Node* NodeOf(const Key& id, const char* what) const {
    auto it = id_to_node_.find(id);
    if (it == id_to_node_.end()) {
      RuntimeError(FormatErrorLocation(
          StringPrintf("zindex lookup of unmapped id %s",
                       element_index_internal::KeyText(id).c_str()),
          what, __FILE__, __LINE__));
    }
    return &*it->second;
  }

  // Labels `node`, just linked into the list, between its neighbours.
  void GiveLabel(NodeIt node) {
    const bool has_below = node != ordered_ids_.begin();
    const NodeIt above = std::next(node);
    const bool has_above = above != ordered_ids_.end();
    if (!has_below && !has_above) {
      node->label = kLabelLimit / 2;
      return;
    }
    // The free labels are [low, high).
    const uint64_t low = has_below ? std::prev(node)->label + 1 : 0;
    const uint64_t high = has_above ? above->label : kLabelLimit;
    if (low < high) {
      const uint64_t room = high - low;
      node->label = has_above ? low + (room - 1) / 2 : low - 1 + std::min(kTopStep, room);
      return;
    }
    Spread(node);
  }

  // Gives new labels, evenly spaced, to the keys of the smallest sparse enough aligned
  // range around `node`, which has none yet.
  void Spread(NodeIt node) {
    ++relabels_;
    const uint64_t pivot =
        node != ordered_ids_.begin() ? std::prev(node)->label : std::next(node)->label;
    NodeIt first = node;
    NodeIt last = node;
    uint64_t count = 1;
    double capacity = 1;
    for (int bits = 1;; ++bits) {
      capacity *= 2 / kDensity;
      const uint64_t span = uint64_t{1} << bits;
      const uint64_t lo = pivot & ~(span - 1);
      const uint64_t hi = lo + (span - 1);
      while (first != ordered_ids_.begin() && std::prev(first)->label >= lo) {
        --first;
        ++count;
      }
      while (std::next(last) != ordered_ids_.end() && std::next(last)->label <= hi) {
        ++last;
        ++count;
      }
      if (bits == kLabelBits || static_cast<double>(count) <= capacity) {
        // Half a step of room is left at either end of the range: also below the bottom
        // key, where a run of insertions below the bottom one goes.
        const uint64_t step = span / count;
        uint64_t label = lo + step / 2;
        for (NodeIt it = first;; ++it) {
          it->label = label;
          label += step;
          if (it == last) break;
        }
        return;
      }
    }
  }

  List ordered_ids_;  // Front = bottom.
  std::unordered_map<Key, NodeIt> id_to_node_;
  bool ids_dirty_ = false;
  std::vector<Key> id_cache_;
  // Once first asked for, position_cache_ holds every held key (with stale positions
  // while positions_dirty_).
  bool positions_kept_ = false;
  bool positions_dirty_ = false;
  std::unordered_map<Key, uint32_t> position_cache_;
  uint64_t additions_ = 0;
  uint64_t id_cache_rebuilds_ = 0;
  uint64_t relabels_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_
