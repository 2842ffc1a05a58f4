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

}  // namespace corvane
