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
  auto found = places_.find(below);
  // The sibling's node keeps its address when the map grows.
  Node* sibling = found != places_.end() ? &found->second : nullptr;
  Node* node = &places_[id];
  node->priority = NextPriority();
  if (sibling != nullptr) {
    // Directly below a pending id: in its gap, just under it.
    Node* root = Root(sibling);
    SetGap(root->gap, Insert(node, root, sibling));
    return;
  }
  // Directly below an element of the scene (or on top): above every id of its gap.
  SetGap(below, Insert(node, GapTree(below), nullptr));
}

ElementId PendingAdditions::LandingBelow(ElementId id) const {
  auto place = places_.find(id);
  if (place == places_.end()) return ElementId();
  const Node* node = &place->second;
  while (node->parent != nullptr) node = node->parent;
  return node->gap;
}

void PendingAdditions::Landed(ElementId id, ElementId below) {
  auto place = places_.find(id);
  if (place != places_.end() && Root(&place->second)->gap != below) {
    // Landed elsewhere than its place: it no longer holds that place.
    Unplace(id);
    place = places_.end();
  }
  Node* gap = GapTree(below);
  // A placed id is in its gap, so only an id without a place finds none.
  if (gap == nullptr) return;
  // The ids of the gap below `id`: all of them when `id` had no place there (it went
  // directly under `below`, above them). The ids above a placed `id` stay in the gap.
  Node* under = gap;
  Node* over = nullptr;
  if (place != places_.end()) {
    Node* node = &place->second;
    while (node->parent != nullptr) RotateUp(node);
    under = node->left;
    over = node->right;
    if (under != nullptr) under->parent = nullptr;
    places_.erase(place);
  }
  SetGap(below, over);
  if (under != nullptr) SetGap(id, Join(under, GapTree(id)));
}

void PendingAdditions::LeftScene(ElementId id, ElementId above) {
  Node* gap = GapTree(id);
  if (gap == nullptr) return;
  gaps_.erase(id);
  // Its ids go under those of the gap above.
  SetGap(above, Join(gap, GapTree(above)));
}

void PendingAdditions::Unplace(ElementId id) {
  auto place = places_.find(id);
  if (place == places_.end()) return;
  Node* node = &place->second;
  Node* root = Root(node);
  const ElementId key = root->gap;
  root = Unlink(node, root);
  places_.erase(place);
  SetGap(key, root);
}

PendingAdditions::Node* PendingAdditions::Root(Node* node) {
  while (node->parent != nullptr) node = node->parent;
  return node;
}

PendingAdditions::Node* PendingAdditions::Join(Node* below, Node* above) {
  // Down the right edge of `below` and the left edge of `above`, taking the node of
  // higher priority at each step.
  Node* root = nullptr;
  Node* parent = nullptr;
  Node** slot = &root;
  while (below != nullptr && above != nullptr) {
    Node* taken;
    if (below->priority >= above->priority) {
      taken = below;
      below = below->right;
      *slot = taken;
      taken->parent = parent;
      slot = &taken->right;
    } else {
      taken = above;
      above = above->left;
      *slot = taken;
      taken->parent = parent;
      slot = &taken->left;
    }
    parent = taken;
  }
  Node* rest = below != nullptr ? below : above;
  *slot = rest;
  if (rest != nullptr) rest->parent = parent;
  return root;
}

void PendingAdditions::RotateUp(Node* node) {
  Node* parent = node->parent;
  Node* grandparent = parent->parent;
  if (parent->left == node) {
    parent->left = node->right;
    if (node->right != nullptr) node->right->parent = parent;
    node->right = parent;
  } else {
    parent->right = node->left;
    if (node->left != nullptr) node->left->parent = parent;
    node->left = parent;
  }
  parent->parent = node;
  node->parent = grandparent;
  if (grandparent != nullptr) {
    (grandparent->left == parent ? grandparent->left : grandparent->right) = node;
  }
}

PendingAdditions::Node* PendingAdditions::Insert(Node* node, Node* root, Node* before) {
  node->parent = node->left = node->right = nullptr;
  if (root == nullptr) return node;
  if (before != nullptr && before->left == nullptr) {
    before->left = node;
    node->parent = before;
  } else {
    // The last node below `before` (or the last of all) takes it on its right.
    Node* at = before != nullptr ? before->left : root;
    while (at->right != nullptr) at = at->right;
    at->right = node;
    node->parent = at;
  }
  while (node->parent != nullptr && node->parent->priority < node->priority) RotateUp(node);
  return node->parent == nullptr ? node : root;
}

PendingAdditions::Node* PendingAdditions::Unlink(Node* node, Node* root) {
  if (node->left != nullptr) node->left->parent = nullptr;
  if (node->right != nullptr) node->right->parent = nullptr;
  Node* joined = Join(node->left, node->right);
  Node* parent = node->parent;
  if (joined != nullptr) joined->parent = parent;
  if (parent == nullptr) return joined;
  (parent->left == node ? parent->left : parent->right) = joined;
  return root;
}

void PendingAdditions::SetGap(ElementId key, Node* root) {
  if (root == nullptr) {
    gaps_.erase(key);
    return;
  }
  root->parent = nullptr;
  root->gap = key;
  gaps_[key] = root;
}

PendingAdditions::Node* PendingAdditions::GapTree(ElementId key) const {
  auto gap = gaps_.find(key);
  return gap == gaps_.end() ? nullptr : gap->second;
}

uint32_t PendingAdditions::NextPriority() {
  // xorshift32: the priorities only need to look random to the order of the changes.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

}  // namespace corvane
