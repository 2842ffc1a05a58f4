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
// elements pending. At most one watcher per id.
//
// It also keeps the places in the z-order that pending elements were given when they
// were requested, so that each lands where it was asked to go whatever lands or leaves
// meanwhile. Pending ids with a place sit in gaps: the gap under an element of the
// scene (or, under the invalid id, the gap on top of the scene) holds, bottom first,
// the placed pending ids that lie between that element and the scene element below it.
// An element that lands goes directly under its gap's element; the ids below it in the
// gap are then in its own gap. An element that leaves the scene hands its gap to the
// element above it. The scene graph keeps the gaps in step with its z-order. Main
// thread only.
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

  // ---- Places in the z-order (called by the scene graph).

  // Gives pending `id`, which has no place, the place directly below `below`: a placed
  // pending id, or else an element of the scene or the invalid id (on top).
  void PlaceBelow(ElementId id, ElementId below);
  bool IsPlaced(ElementId id) const { return places_.count(id) != 0; }
  // The element of the scene under which placed `id` lands, the invalid id for on top.
  ElementId LandingBelow(ElementId id) const;
  // `id` entered the scene directly below `below` (the invalid id: on top). The pending
  // ids placed under it are now in its gap: for an id without a place (or landed away
  // from it), every id of the gap of `below`, since it went above them.
  void Landed(ElementId id, ElementId below);
  // `id`, an element of the scene, leaves it; `above` is the element directly above it
  // (the invalid id when it was on top), whose gap takes the ids of its gap at the
  // bottom.
  void LeftScene(ElementId id, ElementId above);
  // Whether `id` has placed pending ids in its gap.
  bool HasGap(ElementId id) const { return gaps_.count(id) != 0; }
  // Forgets the place of pending `id`; nothing when it has none.
  void Unplace(ElementId id);
  // The number of placed pending ids.
  size_t placed() const { return places_.size(); }

 private:
  struct Entry {
    uint64_t order;
    PendingElementWatcher* watcher;
  };
  // A placed pending id. The ids of a gap are the nodes of a tree (a treap): in order,
  // left to right, they are the gap bottom first, and each node's priority (drawn at
  // random) is at least its children's, which keeps the tree's depth logarithmic in the
  // gap's size whatever the order of the changes. So a gap is split at an id, joined to
  // another or handed to another key in time logarithmic in its size.
  struct Node {
    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    uint32_t priority = 0;
    ElementId gap;  // The key of the gap; kept by the root of its tree only.
  };

  static Node* Root(Node* node);
  // Joins two trees (either may be empty) into one: every id of `below`, then every id
  // of `above`.
  static Node* Join(Node* below, Node* above);
  // Turns `node` about its parent, keeping the order: `node` takes its parent's place.
  static void RotateUp(Node* node);
  // Links `node` into the tree of `root` (which may be empty) directly below `before`,
  // or on top when `before` is null; the tree's root afterwards.
  static Node* Insert(Node* node, Node* root, Node* before);
  // Unlinks `node` from the tree of `root`; the tree's root afterwards, null when empty.
  static Node* Unlink(Node* node, Node* root);
  // The tree of `root` becomes the gap under `key`; no gap when `root` is null.
  void SetGap(ElementId key, Node* root);
  // The tree of the gap under `key`, null when it has none.
  Node* GapTree(ElementId key) const;
  uint32_t NextPriority();

  std::unordered_map<ElementId, Entry> watchers_;
  uint64_t next_order_ = 0;
  // The root of each gap's tree. No gap is empty: a gap that loses its last id is erased.
  std::unordered_map<ElementId, Node*> gaps_;
  // The node of each placed id (nodes keep their address while held).
  std::unordered_map<ElementId, Node> places_;
  uint32_t random_ = 0x9e3779b9u;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_PENDING_ADDITIONS_H_
