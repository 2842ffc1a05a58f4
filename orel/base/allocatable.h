#ifndef OREL_BASE_ALLOCATABLE_H_
#define OREL_BASE_ALLOCATABLE_H_

#include <cstddef>
#include <vector>

#include "orel/base/allocator.h"

namespace orel {
namespace base {

// An object that remembers the allocator whose memory holds it, and returns its
// memory there when deleted. The allocator is found without a constructor argument:
// operator new leaves a placement record on the thread, which the constructor finds
// by its own address. An object is made and deleted on one thread.
class Allocatable {
 public:
  // Per-thread bookkeeping of placements and pending deallocations.
  class Helper {
   public:
    struct Placement {
      const void* start;
      const void* end;
      Allocator* allocator;
    };
    struct Allocation {
      const void* memory;
      AllocatorPtr allocator;
    };

    bool FindPlacement(const void* address, AllocatorPtr* allocator, const void** start);
    void AddPlacement(const void* start, size_t size, Allocator* allocator);
    void AddAllocation(const void* memory, const AllocatorPtr& allocator);
    AllocatorPtr FindAndRemove(const void* memory);

    void SetPlacementAllocator(Allocator* allocator) { placement_allocator_ = allocator; }
    size_t GetPlacementCount() const { return placements_.size(); }
    size_t GetAllocationCount() const { return allocations_.size(); }

   private:
    std::vector<Placement> placements_;
    std::vector<Allocation> allocations_;
    Allocator* placement_allocator_ = nullptr;
  };

  virtual ~Allocatable();

  static void* operator new(size_t size, const AllocatorPtr& allocator) noexcept;
  static void* operator new(size_t size) noexcept { return operator new(size, AllocatorPtr()); }
  static void* operator new(size_t, void* where) { return where; }
  static void operator delete(void* memory);
  static void operator delete(void* memory, const AllocatorPtr&) { operator delete(memory); }
  static void operator delete(void*, void*) {}

  // Objects built in place (not by operator new) on this thread take `allocator`.
  static void SetPlacementAllocator(Allocator* allocator);
  // The calling thread's helper; null when no thread-local slot can be had.
  static Helper* GetHelper();

  const AllocatorPtr& GetAllocator() const { return allocator_; }
  const void* GetMemory() const { return memory_; }

 protected:
  Allocatable();
  Allocatable(const Allocatable&);
  Allocatable& operator=(const Allocatable&) { return *this; }

 private:
  AllocatorPtr allocator_;
  const void* memory_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_ALLOCATABLE_H_
