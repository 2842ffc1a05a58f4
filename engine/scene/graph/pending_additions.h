#ifndef CORVANE_ENGINE_SCENE_GRAPH_PENDING_ADDITIONS_H_
#define CORVANE_ENGINE_SCENE_GRAPH_PENDING_ADDITIONS_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

// Something that carries a pending element into the scene and must hear when the
// element is removed before it lands.
class PendingElementWatcher {
 public:
  virtual ~PendingElementWatcher() = default;
  // `id` was removed from the scene graph; the watcher no longer watches it.
  virtual void OnPendingElementRemoved(SceneGraph* graph, ElementId id) = 0;
};

// The scene graph's record of who waits for which element, keyed by element id, so that
// a removal reaches only the watchers of the ids it removes, whatever the number of
// elements pending. At most one watcher per id. Main thread only.
class PendingAdditions {
 public:
  // `watcher` (not owned) watches `id` until it unwatches it or `id` is removed. Watching
  // an id that has a watcher is fatal.
  void Watch(ElementId id, PendingElementWatcher* watcher);
  // Forgets `watcher` for `id`; nothing when `id` is not watched by it.
  void Unwatch(ElementId id, PendingElementWatcher* watcher);
  // Tells the watchers of the watched ids among `removed` that their element is gone, in
  // the order they started watching, and forgets them. A watcher that is unwatched while
  // others are told is not told.
  void ElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed);

  size_t size() const { return watchers_.size(); }

 private:
  struct Entry {
    uint64_t order;
    PendingElementWatcher* watcher;
  };

  std::unordered_map<ElementId, Entry> watchers_;
  uint64_t next_order_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_PENDING_ADDITIONS_H_
