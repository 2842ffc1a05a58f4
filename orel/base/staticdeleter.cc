/*
 * Creates the process registry on first use and, when its static holder is destroyed at exit,
 * deletes the registered singletons, newest first.
 */
#include "orel/base/staticdeleter.h"

#include "orel/base/logging.h"
#include "orel/base/referentptr.h"

namespace orel {
namespace base {

namespace {
std::atomic<bool> g_registry_destroyed{false};

// The registry is passed to logging directly, since calling GetInstance from here would re-enter
// the initialization of its static.
StaticDeleterDeleter* CreateRegistry() {
  auto* registry = new StaticDeleterDeleter;
  // Logging comes first, so that its singletons outlive every other one.
  internal::InitLoggingSingletons(registry);
  return registry;
}
}  // namespace

StaticDeleterDeleter::StaticDeleterDeleter() = default;

StaticDeleterDeleter::~StaticDeleterDeleter() {
  g_registry_destroyed = true;
  std::vector<StaticDeleterBase*> deleters;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping the list out lets the singletons' destructors run without the mutex held.
    deleters.swap(deleters_);
  }
  for (auto it = deleters.rbegin(); it != deleters.rend(); ++it) delete *it;
}

StaticDeleterDeleter* StaticDeleterDeleter::GetInstance() {
  if (g_registry_destroyed) return nullptr;
  static ReferentPtr<StaticDeleterDeleter> instance(CreateRegistry());
  return g_registry_destroyed ? nullptr : instance.Get();
}

std::vector<std::string> StaticDeleterDeleter::GetDeleterNames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  names.reserve(deleters_.size());
  for (const auto* d : deleters_) names.push_back(d->GetName());
  return names;
}

}  // namespace base
}  // namespace orel
