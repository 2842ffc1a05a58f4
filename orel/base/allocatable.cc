/*
 * Ties an object to the allocator of its memory through records kept per thread. operator new adds
 * a placement record, which the constructor consumes to learn its allocator and block start. The
 * destructor leaves an allocation record, which operator delete consumes to return the block. Each
 * step looks only in the calling thread's helper, so the whole chain must run on one thread.
 */
#include "orel/base/allocatable.h"

#include <atomic>

#include "orel/base/allocationmanager.h"
#include "orel/base/staticdeleter.h"
#include "orel/base/threadlocalobject.h"

namespace orel {
namespace base {

namespace {
using HelperObject = ThreadLocalObject<Allocatable::Helper>;
std::atomic<HelperObject*> g_helpers{nullptr};
}  // namespace

bool Allocatable::Helper::FindPlacement(const void* address, AllocatorPtr* allocator,
                                        const void** start) {
  const char* a = static_cast<const char*>(address);
  for (auto it = placements_.begin(); it != placements_.end(); ++it) {
    // A range test, since the Allocatable base may lie inside the block: for 64 bytes at 0x1000,
    // address 0x1010 matches and 0x1040 does not.
    if (static_cast<const char*>(it->start) <= a && a < static_cast<const char*>(it->end)) {
      *allocator = it->allocator;
      *start = it->start;
      // Consumed at the first match, so another Allocatable built later in the same block cannot
      // claim the block as its own.
      placements_.erase(it);
      return true;
    }
  }
  // Objects built in place get this allocator but a null start, so their destructor leaves no
  // record and nothing is deallocated for them.
  if (placement_allocator_) {
    *allocator = placement_allocator_;
    *start = nullptr;
    return true;
  }
  return false;
}

void Allocatable::Helper::AddPlacement(const void* start, size_t size, Allocator* allocator) {
  placements_.push_back({start, static_cast<const char*>(start) + size, allocator});
}

void Allocatable::Helper::AddAllocation(const void* memory, const AllocatorPtr& allocator) {
  allocations_.push_back({memory, allocator});
}

AllocatorPtr Allocatable::Helper::FindAndRemove(const void* memory) {
  for (auto it = allocations_.begin(); it != allocations_.end(); ++it) {
    if (it->memory == memory) {
      // Copied before the erase, which destroys the record and the reference it holds.
      AllocatorPtr allocator = it->allocator;
      allocations_.erase(it);
      return allocator;
    }
  }
  return AllocatorPtr();
}

Allocatable::Helper* Allocatable::GetHelper() {
  HelperObject* helpers = GetOrCreateStaticInstance<HelperObject>(
      &g_helpers, "ThreadLocalObject<Helper>*", [] { return new HelperObject; });
  return helpers ? helpers->Get() : nullptr;
}

void Allocatable::SetPlacementAllocator(Allocator* allocator) {
  if (Helper* helper = GetHelper()) helper->SetPlacementAllocator(allocator);
}

void* Allocatable::operator new(size_t size, const AllocatorPtr& allocator) noexcept {
  AllocatorPtr chosen = allocator;
  if (!chosen) {
    AllocationManager* manager = AllocationManager::GetInstance();
    if (manager) chosen = manager->GetDefaultAllocator();
  }
  // As this operator is noexcept, a null result makes the new expression yield null without
  // running the constructor.
  if (!chosen) return nullptr;
  void* memory = chosen->AllocateMemory(size);
  if (memory) {
    if (Helper* helper = GetHelper()) helper->AddPlacement(memory, size, chosen.Get());
  }
  return memory;
}

void Allocatable::operator delete(void* memory) {
  if (!memory) return;
  Helper* helper = GetHelper();
  AllocatorPtr allocator = helper ? helper->FindAndRemove(memory) : AllocatorPtr();
  // Memory without a record is left alone: returning it to a guessed allocator
  // could corrupt that allocator.
  if (allocator) allocator->DeallocateMemory(memory);
}

Allocatable::Allocatable() : memory_(nullptr) {
  if (Helper* helper = GetHelper()) {
    AllocatorPtr allocator;
    const void* start = nullptr;
    if (helper->FindPlacement(this, &allocator, &start)) {
      allocator_ = allocator;
      memory_ = start;
    }
  }
}

// A copy belongs to the memory it is built in, so it looks up its own placement and ignores the
// source's allocator.
Allocatable::Allocatable(const Allocatable&) : Allocatable() {}

Allocatable::~Allocatable() {
  if (memory_) {
    // Loads the pointer directly instead of calling GetHelper, so a destructor does not create the
    // shared object.
    HelperObject* helpers = g_helpers.load();
    if (Helper* helper = helpers ? helpers->Get() : nullptr) {
      // The record takes its own reference, which keeps the allocator alive after the Reset below
      // until operator delete has used it.
      helper->AddAllocation(memory_, allocator_);
    }
  }
  allocator_.Reset();
}

}  // namespace base
}  // namespace orel
