#ifndef CORVANE_ENGINE_SCENE_TYPES_EVENT_DISPATCH_H_
#define CORVANE_ENGINE_SCENE_TYPES_EVENT_DISPATCH_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/util/dbg/errors.h"
#include "engine/util/thread_checker.h"

namespace corvane {

// The engine's one observer mechanism.
//
// A listener interface T derives from EventListener<T>. A source owns an
// EventDispatch<T> through a shared pointer and registers listeners with
// EventListener<T>::RegisterOnDispatch. A listener leaves every dispatch it joined when
// it is destroyed, so a source never calls a destroyed listener. Main thread only.

template <typename T>
class EventDispatch : public std::enable_shared_from_this<EventDispatch<T>> {
 public:
  using Predicate = std::function<bool(T*)>;

  EventDispatch() = default;
  EventDispatch(const EventDispatch&) = delete;
  EventDispatch& operator=(const EventDispatch&) = delete;

  // Adds `listener` (not owned) and returns its registration id. Ids start at 1 and
  // are never reused. A null listener is fatal.
  uint32_t RegisterListener(T* t) {
    thread_checker_.CheckCalledOnValidThread();
    ExpectNotNull(t, "t", "RegisterListener", "engine/scene/types/event_dispatch.h", 109);
    uint32_t id = next_id_++;
    entries_.push_back(Entry{id, t});
    ++live_;
    return id;
  }

  // Removes the registration `id`; an unknown id changes nothing.
  void UnregisterListener(uint32_t id) {
    thread_checker_.CheckCalledOnValidThread();
    Entry* entry = Find(id);
    if (entry == nullptr) return;
    // A tombstone keeps the positions of a send in progress valid; the table is
    // compacted when no send runs and tombstones outnumber the live entries.
    entry->listener = nullptr;
    --live_;
    MaybeCompact();
  }

  // True when `id` is registered and maps to `listener`.
  bool HasListener(uint32_t id, T* listener) const {
    thread_checker_.CheckCalledOnValidThread();
    const Entry* entry = Find(id);
    return entry != nullptr && entry->listener == listener;
  }

  // Calls `method` with `args` on every listener registered when the call starts and
  // still registered at its turn, oldest registration first. Every listener receives
  // the same argument values. Listeners may register, unregister or destroy listeners
  // and send again while they are called: a listener registered meanwhile is first
  // called by the next Send, one that left meanwhile is not called.
  template <typename R, typename... Params, typename... Args>
  void Send(R (T::*method)(Params...), Args&&... args) {
    SendImpl(nullptr, method, args...);
  }

  // As above, but only to the listeners for which `predicate` answers true. An empty
  // predicate selects every listener.
  template <typename R, typename... Params, typename... Args>
  void Send(const Predicate& predicate, R (T::*method)(Params...), Args&&... args) {
    SendImpl(predicate ? &predicate : nullptr, method, args...);
  }

  size_t ListenerCount() const { return live_; }

  ThreadChecker& thread_checker() { return thread_checker_; }

 private:
  // One registration; a null listener marks one that has left.
  struct Entry {
    uint32_t id;
    T* listener;
  };

  // The entry of a live or left registration still in the table, or null. Entries are
  // ordered by id, since ids grow with every registration and compaction keeps order.
  Entry* Find(uint32_t id) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, uint32_t key) { return e.id < key; });
    if (it == entries_.end() || it->id != id || it->listener == nullptr) return nullptr;
    return &*it;
  }
  const Entry* Find(uint32_t id) const { return const_cast<EventDispatch*>(this)->Find(id); }

  void MaybeCompact() {
    if (sending_ != 0) return;
    const size_t dead = entries_.size() - live_;
    if (dead <= kMinTombstones || dead <= live_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.listener == nullptr; }),
                   entries_.end());
  }

  template <typename Method, typename... Args>
  void SendImpl(const Predicate* predicate, Method method, Args&... args) {
    // A listener may destroy the source and itself during the call; keep the dispatch
    // alive until the walk is over.
    std::shared_ptr<EventDispatch> keep_alive = this->weak_from_this().lock();
    // Registrations made during the walk are appended past `end`; no entry moves while
    // a send runs, so a position read at its turn is the registration's current state.
    const size_t end = entries_.size();
    ++sending_;
    for (size_t i = 0; i < end; ++i) {
      T* listener = entries_[i].listener;
      if (listener == nullptr) continue;
      if (predicate != nullptr && !(*predicate)(listener)) continue;
      (listener->*method)(args...);
    }
    --sending_;
    MaybeCompact();
  }

  static constexpr size_t kMinTombstones = 8;

  // Registration order; see Find and MaybeCompact.
  std::vector<Entry> entries_;
  size_t live_ = 0;
  // Sends in progress, nested ones included.
  uint32_t sending_ = 0;
  uint32_t next_id_ = 1;
  ThreadChecker thread_checker_;
};

template <typename T>
class EventListener {
 public:
  EventListener() = default;
  // A copy is a new listener: it is registered nowhere.
  EventListener(const EventListener&) {}
  EventListener& operator=(const EventListener&) { return *this; }

  virtual ~EventListener() { UnregisterFromAll(); }

  // Registers this object, seen as a T, with `dispatch`, unless it is registered there
  // already. An object that is not a T is silently not registered.
  void RegisterOnDispatch(std::shared_ptr<EventDispatch<T>> dispatch) {
    if (!dispatch || joined_.count(dispatch) != 0) return;
    T* self = dynamic_cast<T*>(this);
    if (self == nullptr) return;
    uint32_t id = dispatch->RegisterListener(self);
    joined_.emplace(std::move(dispatch), id);
  }

  // Leaves `dispatch` when registered with it; otherwise nothing.
  void UnregisterFrom(std::shared_ptr<EventDispatch<T>> dispatch) {
    auto it = joined_.find(dispatch);
    if (it == joined_.end()) return;
    uint32_t id = it->second;
    joined_.erase(it);
    dispatch->UnregisterListener(id);
  }

  void UnregisterFromAll() {
    std::vector<std::shared_ptr<EventDispatch<T>>> dispatches;
    dispatches.reserve(joined_.size());
    for (const auto& entry : joined_) dispatches.push_back(entry.first);
    for (auto& dispatch : dispatches) UnregisterFrom(dispatch);
  }

  bool IsRegisteredWith(const std::shared_ptr<EventDispatch<T>>& dispatch) const {
    return joined_.count(dispatch) != 0;
  }

 private:
  // Each joined dispatch, held strongly, with the id it gave this listener.
  std::unordered_map<std::shared_ptr<EventDispatch<T>>, uint32_t> joined_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_EVENT_DISPATCH_H_
