/*
 * Makes one process-wide manager on first use and answers requests for default allocators from its
 * lifetime slots. Allocator::GetAllocatorForLifetime forwards to it, whichever allocator is asked.
 */
#include "orel/base/allocationmanager.h"

#include <atomic>
#include <cstdlib>

#include "orel/base/staticdeleter.h"

namespace orel {
namespace base {

namespace {
std::atomic<AllocationManager*> g_manager{nullptr};
}  // namespace

AllocatorPtr Allocator::GetAllocatorForLifetime(int lifetime) const {
  AllocationManager* manager = AllocationManager::GetInstance();
  // Without a manager the result is an empty pointer, so callers must test it.
  return manager ? manager->GetDefaultAllocatorForLifetime(lifetime) : AllocatorPtr();
}

void* AllocationManager::MallocAllocator::Allocate(size_t size) { return malloc(size); }
void AllocationManager::MallocAllocator::Deallocate(void* memory) { free(memory); }

AllocationManager::AllocationManager()
    : default_lifetime_(1), malloc_allocator_(new MallocAllocator) {
  // Each slot holds its own reference to the one malloc allocator.
  for (auto& slot : default_allocators_) slot = malloc_allocator_;
}

AllocationManager::~AllocationManager() = default;

AllocatorPtr AllocationManager::GetDefaultAllocatorForLifetime(int lifetime) const {
  // Valid lifetimes are 0 to 2; -1 or 3 gives an empty pointer instead of reading outside the
  // array.
  if (lifetime < 0 || lifetime >= kLifetimeCount) return AllocatorPtr();
  return default_allocators_[lifetime];
}

AllocationManager* AllocationManager::GetInstance() {
  return GetOrCreateStaticInstance<AllocationManager>(
      &g_manager, "AllocationManager*", [] { return new AllocationManager; });
}

}  // namespace base
}  // namespace orel
