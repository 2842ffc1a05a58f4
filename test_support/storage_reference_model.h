#ifndef CORVANE_TEST_SUPPORT_STORAGE_REFERENCE_MODEL_H_
#define CORVANE_TEST_SUPPORT_STORAGE_REFERENCE_MODEL_H_

// A plain reference model of a document's elements, page bounds and undo history, for
// the model-based tests of the storage and of the documents over it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "proto/rect_bounds.pb.h"

namespace corvane {
namespace testing {

// The reference: the whole state, copied for every undo step.
struct ModelState {
  struct Element {
    bool alive = true;
    float tx = 0;
  };
  std::vector<std::string> order;  // Every stored uuid, bottom first.
  std::map<std::string, Element> elements;
  bool has_bounds = false;
  float bounds_max_x = 0;

  bool Stored(const std::string& u) const { return elements.count(u) != 0; }
  bool Alive(const std::string& u) const { return Stored(u) && elements.at(u).alive; }
  std::vector<std::string> AliveOrder() const {
    std::vector<std::string> out;
    for (const auto& u : order) {
      if (elements.at(u).alive) out.push_back(u);
    }
    return out;
  }
  void Insert(const std::string& u, const std::string& below, float tx) {
    auto at = below.empty() ? order.end() : std::find(order.begin(), order.end(), below);
    order.insert(at, u);
    elements[u] = Element{true, tx};
  }
};

struct Model {
  ModelState now;
  std::vector<ModelState> undo;
  std::vector<ModelState> redo;

  void Commit(const ModelState& before) {
    undo.push_back(before);
    redo.clear();
  }

  bool Add(const std::string& u, const std::string& below, float tx) {
    if (now.Stored(u) || (!below.empty() && !now.Stored(below))) return false;
    ModelState before = now;
    now.Insert(u, below, tx);
    Commit(before);
    return true;
  }
  bool Remove(const std::vector<std::string>& uuids) {
    ModelState before = now;
    bool any = false;
    for (const auto& u : uuids) {
      if (now.Alive(u)) {
        now.elements[u].alive = false;
        any = true;
      }
    }
    if (!any) {
      now = before;
      return false;
    }
    Commit(before);
    return true;
  }
  bool Clear() { return Remove(now.AliveOrder()); }
  bool Replace(const std::vector<std::string>& adds, const std::vector<std::string>& removes) {
    if (adds.empty() || removes.empty()) return false;
    std::vector<std::string> seen;
    for (const auto& u : removes) {
      if (!now.Alive(u) || std::count(seen.begin(), seen.end(), u)) return false;
      seen.push_back(u);
    }
    seen.clear();
    for (const auto& u : adds) {
      if (now.Stored(u) || std::count(seen.begin(), seen.end(), u)) return false;
      seen.push_back(u);
    }
    ModelState before = now;
    // The new elements go directly below the nearest live element above the topmost
    // removed one.
    const auto alive = now.AliveOrder();
    size_t top = 0;
    for (size_t i = 0; i < alive.size(); ++i) {
      if (std::count(removes.begin(), removes.end(), alive[i])) top = i;
    }
    const std::string below = top + 1 < alive.size() ? alive[top + 1] : std::string();
    for (const auto& u : removes) now.elements[u].alive = false;
    for (const auto& u : adds) now.Insert(u, below, 0);
    Commit(before);
    return true;
  }
  bool Transform(const std::vector<std::string>& uuids, const std::vector<float>& txs) {
    ModelState before = now;
    bool any = false;
    std::vector<std::string> done;
    for (size_t i = 0; i < uuids.size(); ++i) {
      if (!now.Alive(uuids[i]) || std::count(done.begin(), done.end(), uuids[i])) continue;
      done.push_back(uuids[i]);
      now.elements[uuids[i]].tx = txs[i];
      any = true;
    }
    if (!any) return false;
    Commit(before);
    return true;
  }
  void Bounds(float max_x) {
    ModelState before = now;
    now.has_bounds = true;
    now.bounds_max_x = max_x;
    Commit(before);
  }
  bool Undo() {
    if (undo.empty()) return false;
    redo.push_back(now);
    MoveTo(undo.back());
    undo.pop_back();
    return true;
  }
  bool Redo() {
    if (redo.empty()) return false;
    undo.push_back(now);
    MoveTo(redo.back());
    redo.pop_back();
    return true;
  }
  // Nothing stored is ever erased and nothing moves: an element that the earlier state
  // did not hold stays, dead, with its transform, in its place.
  void MoveTo(ModelState state) {
    state.order = now.order;
    for (const auto& entry : now.elements) {
      if (!state.Stored(entry.first)) {
        state.elements[entry.first] = ModelState::Element{false, entry.second.tx};
      }
    }
    now = state;
  }
};

inline proto::Rect Bounds(float max_x) {
  proto::Rect r;
  r.set_min_x(0);
  r.set_min_y(0);
  r.set_max_x(max_x);
  r.set_max_y(10);
  return r;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_STORAGE_REFERENCE_MODEL_H_
