#ifndef OREL_BASE_ALLOCATIONMANAGER_H_
#define OREL_BASE_ALLOCATIONMANAGER_H_

#include "orel/base/allocator.h"

namespace orel {
namespace base {

// The process's default allocators: three lifetime slots that all hold the same
// malloc allocator.
class AllocationManager {
 public:
  static constexpr int kLifetimeCount = 3;

  class MallocAllocator : public Allocator {
   protected:
    void* Allocate(size_t size) override;
    void Deallocate(void* memory) override;
  };

  AllocationManager();
  ~AllocationManager();

  // The process allocation manager, made on first use and destroyed at exit.
  static AllocationManager* GetInstance();

  int GetDefaultAllocationLifetime() const { return default_lifetime_; }
  AllocatorPtr GetDefaultAllocatorForLifetime(int lifetime) const;
  AllocatorPtr GetDefaultAllocator() const {
    return GetDefaultAllocatorForLifetime(default_lifetime_);
  }
  const AllocatorPtr& GetMallocAllocator() const { return malloc_allocator_; }

 private:
  int default_lifetime_;
  AllocatorPtr default_allocators_[kLifetimeCount];
  AllocatorPtr malloc_allocator_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_ALLOCATIONMANAGER_H_
