#ifndef CORVANE_ENGINE_SCENE_TYPES_EVENT_DISPATCH_H_
#define CORVANE_ENGINE_SCENE_TYPES_EVENT_DISPATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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
    listeners_[id] = t;
    return id;
  }

  // Removes the registration `id`; an unknown id changes nothing.
  void UnregisterListener(uint32_t id) {
    thread_checker_.CheckCalledOnValidThread();
    listeners_.erase(id);
  }

  // True when `id` is registered and maps to `listener`.
  bool HasListener(uint32_t id, T* listener) const {
    thread_checker_.CheckCalledOnValidThread();
    auto it = listeners_.find(id);
    return it != listeners_.end() && it->second == listener;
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

  size_t ListenerCount() const { return listeners_.size(); }

  ThreadChecker& thread_checker() { return thread_checker_; }

 private:
  template <typename Method, typename... Args>
  void SendImpl(const Predicate* predicate, Method method, Args&... args) {
    // A listener may destroy the source and itself during the call; keep the dispatch
    // alive until the walk over the snapshot is over.
    std::shared_ptr<EventDispatch> keep_alive = this->weak_from_this().lock();
    const std::vector<std::pair<uint32_t, T*>> snapshot(listeners_.begin(), listeners_.end());
    for (const auto& entry : snapshot) {
      if (!HasListener(entry.first, entry.second)) continue;
      if (predicate != nullptr && !(*predicate)(entry.second)) continue;
      (entry.second->*method)(args...);
    }
  }

  // Ordered by id, which is registration order.
  std::map<uint32_t, T*> listeners_;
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
