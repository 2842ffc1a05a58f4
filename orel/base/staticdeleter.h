#ifndef OREL_BASE_STATICDELETER_H_
#define OREL_BASE_STATICDELETER_H_

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orel/base/shareable.h"

namespace orel {
namespace base {

// Names and owns one process-wide singleton.
class StaticDeleterBase {
 public:
  explicit StaticDeleterBase(std::string name) : name_(std::move(name)) {}
  virtual ~StaticDeleterBase() = default;
  const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

template <typename T>
class StaticDeleter : public StaticDeleterBase {
 public:
  // When `slot` is given it is cleared before the instance is deleted, so nothing
  // reaches a destroyed singleton through it.
  StaticDeleter(std::string name, T* instance, std::atomic<T*>* slot = nullptr)
      : StaticDeleterBase(std::move(name)), instance_(instance), slot_(slot) {}
  ~StaticDeleter() override {
    if (slot_) {
      T* expected = instance_;
      slot_->compare_exchange_strong(expected, nullptr);
    }
    delete instance_;
  }
  T* GetInstance() const { return instance_; }

 private:
  T* instance_;
  std::atomic<T*>* slot_;
};

// Destroys the registered singletons at process exit, the most recently registered
// first. The logging singletons are registered when the registry is made, so they
// are destroyed last.
class StaticDeleterDeleter : public Shareable {
 public:
  StaticDeleterDeleter();
  ~StaticDeleterDeleter() override;

  // The process registry; null once it has been destroyed at process exit.
  static StaticDeleterDeleter* GetInstance();

  template <typename T>
  void AddStaticDeleter(const std::string& name, T* instance,
                        std::atomic<T*>* slot = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    deleters_.push_back(new StaticDeleter<T>(name, instance, slot));
  }

  // The names of the registered deleters, in registration order.
  std::vector<std::string> GetDeleterNames() const;

 private:
  std::vector<StaticDeleterBase*> deleters_;
  mutable std::mutex mutex_;
};

// Returns the singleton in `slot`, creating it with `make` on first use. Two threads
// racing here publish one object by compare-and-swap; the loser destroys its own. The
// winner registers its object with the static deleter registry under `name`.
template <typename T, typename Factory>
T* GetOrCreateStaticInstance(std::atomic<T*>* slot, const char* name, Factory make) {
  T* existing = slot->load();
  if (existing) return existing;
  StaticDeleterDeleter* registry = StaticDeleterDeleter::GetInstance();
  existing = slot->load();  // Making the registry may have made this one too.
  if (existing) return existing;
  T* created = make();
  T* expected = nullptr;
  if (slot->compare_exchange_strong(expected, created)) {
    if (registry) registry->AddStaticDeleter(name, created, slot);
    return created;
  }
  delete created;
  return expected;
}

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_STATICDELETER_H_
