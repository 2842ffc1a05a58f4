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
#include "engine/util/order_labels.h"
#include "engine/util/dbg/log.h"
#include "engine/util/element_id.h"

namespace corvane {

namespace element_index_internal {
// The text form of a key in messages: an ElementId's serial, a uuid as it is.
inline std::string KeyText(const ElementId& id) { return id.ToString(); }
inline std::string KeyText(const std::string& uuid) { return uuid; }
}  // namespace element_index_internal

// A set of element keys in z-order, bottom first: ElementId keys in the scene graph (the
// tests also use strings).
//
// A linked list holds the order, so that inserting anywhere and removing are cheap. Each
// key also carries an order label (order_labels.h), a number that grows from the bottom
// to the top, so that two keys are compared, and many sorted, without knowing their
// positions: an insertion costs a logarithm of the number of keys, amortized, and
// removing a key changes no other label.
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
    struct Links {
      List* list;
      bool Has(NodeIt n) const { return n != list->end(); }
      NodeIt Below(NodeIt n) const { return n == list->begin() ? list->end() : std::prev(n); }
      NodeIt Above(NodeIt n) const { return std::next(n); }
      uint64_t Label(NodeIt n) const { return n->label; }
      void SetLabel(NodeIt n, uint64_t label) const { n->label = label; }
    } links{&ordered_ids_};
    if (order_labels::Place(node, links)) ++relabels_;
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
