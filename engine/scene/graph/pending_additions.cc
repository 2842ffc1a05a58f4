#include "engine/scene/graph/pending_additions.h"

#include <algorithm>
#include <utility>

#include "engine/util/dbg/errors.h"

namespace corvane {

void PendingAdditions::Watch(ElementId id, PendingElementWatcher* watcher) {
  const bool inserted = watchers_.emplace(id, Entry{next_order_++, watcher}).second;
  Expect(inserted, "inserted", "Watch", __FILE__, __LINE__);
}

void PendingAdditions::Unwatch(ElementId id, PendingElementWatcher* watcher) {
  auto it = watchers_.find(id);
  if (it != watchers_.end() && it->second.watcher == watcher) watchers_.erase(it);
}

void PendingAdditions::ElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) {
  if (watchers_.empty()) return;
  std::vector<std::pair<uint64_t, ElementId>> concerned;
  for (const ElementId& id : removed) {
    auto it = watchers_.find(id);
    if (it != watchers_.end()) concerned.emplace_back(it->second.order, id);
  }
  std::sort(concerned.begin(), concerned.end());
  for (const auto& entry : concerned) {
    // Looked up again at its turn: a watcher told earlier may have unwatched this one.
    auto it = watchers_.find(entry.second);
    if (it == watchers_.end() || it->second.order != entry.first) continue;
    PendingElementWatcher* watcher = it->second.watcher;
    watchers_.erase(it);
    watcher->OnPendingElementRemoved(graph, entry.second);
  }
}

void PendingAdditions::PlaceBelow(ElementId id, ElementId below) {
  Expect(!IsPlaced(id), "!IsPlaced(id)", "PlaceBelow", __FILE__, __LINE__);
  auto sibling = places_.find(below);
  if (sibling != places_.end()) {
    // Directly below a pending id: in its gap, just under it.
    const ElementId key = sibling->second.gap;
    Gap& gap = gaps_.at(key);
    places_.emplace(id, Place{key, gap.insert(sibling->second.position, id)});
    return;
  }
  // Directly below an element of the scene (or on top): above every id of its gap.
  Gap& gap = gaps_[below];
  places_.emplace(id, Place{below, gap.insert(gap.end(), id)});
}

ElementId PendingAdditions::LandingBelow(ElementId id) const {
  auto place = places_.find(id);
  return place == places_.end() ? ElementId() : place->second.gap;
}

void PendingAdditions::Landed(ElementId id, ElementId below) {
  auto gap = gaps_.find(below);
  auto place = places_.find(id);
  if (place != places_.end() && place->second.gap != below) {
    // Landed elsewhere than its place: it no longer holds that place.
    Unplace(id);
    gap = gaps_.find(below);
    place = places_.end();
  }
  // A placed id is in its gap, so only an id without a place finds none.
  if (gap == gaps_.end()) return;
  // The ids of the gap below `id` (all of them when `id` had no place there: it went
  // directly under `below`, above them).
  Gap under;
  const Gap::iterator end = place != places_.end() ? place->second.position : gap->second.end();
  under.splice(under.end(), gap->second, gap->second.begin(), end);
  if (place != places_.end()) {
    gap->second.erase(place->second.position);
    places_.erase(place);
  }
  if (gap->second.empty()) gaps_.erase(gap);
  if (!under.empty()) MoveToGapBottom(&under, id);
}

void PendingAdditions::LeftScene(ElementId id, ElementId above) {
  auto gap = gaps_.find(id);
  if (gap == gaps_.end()) return;
  Gap ids;
  ids.splice(ids.end(), gap->second);
  gaps_.erase(gap);
  MoveToGapBottom(&ids, above);
}

void PendingAdditions::Unplace(ElementId id) {
  auto place = places_.find(id);
  if (place == places_.end()) return;
  auto gap = gaps_.find(place->second.gap);
  gap->second.erase(place->second.position);
  if (gap->second.empty()) gaps_.erase(gap);
  places_.erase(place);
}

void PendingAdditions::MoveToGapBottom(Gap* ids, ElementId to) {
  for (const ElementId& id : *ids) places_.at(id).gap = to;
  Gap& gap = gaps_[to];
  // Splicing keeps the iterators of the places valid.
  gap.splice(gap.begin(), *ids);
}

}  // namespace corvane
