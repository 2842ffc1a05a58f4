#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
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
// A linked list holds the order, so that inserting anywhere and removing are cheap. Two
// caches derive from it: the keys as a contiguous vector (walked every frame) and each
// key's position. Adding on top keeps current caches current; inserting below another key
// or removing makes both stale, and the next read rebuilds them once.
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
    ordered_ids_.push_back(id);
    id_to_node_.emplace(id, std::prev(ordered_ids_.end()));
    // When the caches are stale, the next refresh overwrites these entries.
    id_cache_.push_back(id);
    position_cache_[id] = static_cast<uint32_t>(id_cache_.size() - 1);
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
    auto node = ordered_ids_.insert(below->second, id_to_add);
    id_to_node_.emplace(id_to_add, node);
    ids_dirty_ = true;
    positions_dirty_ = true;
  }

  // The key directly above `id`, which must be held; false when `id` is on top.
  bool KeyAbove(const Key& id, Key* above) const {
    auto next = std::next(id_to_node_.at(id));
    if (next == ordered_ids_.end()) return false;
    *above = *next;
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
    // Keeps the position cache's keys equal to the held keys, so that a rebuild only
    // overwrites positions.
    position_cache_.erase(id);
    ids_dirty_ = true;
    positions_dirty_ = true;
  }

  // Takes every key out; both caches are current (and empty) afterwards.
  void Clear() {
    ordered_ids_.clear();
    id_to_node_.clear();
    id_cache_.clear();
    position_cache_.clear();
    ids_dirty_ = false;
    positions_dirty_ = false;
  }

  void RefreshIdCache() {
    if (!ids_dirty_) return;
    id_cache_.resize(ordered_ids_.size());
    std::copy(ordered_ids_.begin(), ordered_ids_.end(), id_cache_.begin());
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
    if (!positions_dirty_) return;
    RefreshIdCache();
    for (size_t i = 0; i < id_cache_.size(); ++i) {
      position_cache_[id_cache_[i]] = static_cast<uint32_t>(i);
    }
    positions_dirty_ = false;
  }
  void RefreshZIndexCache() { RefreshPositionCache(); }

  // Each key's position, 0 at the bottom; current after RefreshPositionCache. Callers that
  // sort many keys refresh once and then compare entries.
  const std::unordered_map<Key, uint32_t>& position_cache() const { return position_cache_; }

  // The position of `id`, which must be held; 0 is the bottom.
  uint32_t ZIndexOf(const Key& id) {
    RefreshPositionCache();
    auto it = position_cache_.find(id);
    if (it == position_cache_.end()) {
      RuntimeError(FormatErrorLocation(
          StringPrintf("zindex lookup of unmapped id %s",
                       element_index_internal::KeyText(id).c_str()),
          "ZIndexOf", __FILE__, __LINE__));
    }
    return it->second;
  }

  // Sorts `ids`, all of which must be held, bottom first.
  void SortByZIndex(std::vector<Key>* ids) {
    RefreshPositionCache();
    for (const Key& id : *ids) ZIndexOf(id);  // Every key must be held.
    std::sort(ids->begin(), ids->end(), [this](const Key& a, const Key& b) {
      return position_cache_.find(a)->second < position_cache_.find(b)->second;
    });
  }

  // How often the id cache was rebuilt from the list (for tests and benchmarks).
  uint64_t id_cache_rebuilds() const { return id_cache_rebuilds_; }

 private:
  std::list<Key> ordered_ids_;  // Front = bottom.
  std::unordered_map<Key, typename std::list<Key>::iterator> id_to_node_;
  bool ids_dirty_ = false;
  std::vector<Key> id_cache_;
  bool positions_dirty_ = false;
  std::unordered_map<Key, uint32_t> position_cache_;
  uint64_t id_cache_rebuilds_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_INDEX_H_
