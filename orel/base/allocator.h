#ifndef OREL_BASE_ALLOCATOR_H_
#define OREL_BASE_ALLOCATOR_H_

#include <cstddef>

#include "orel/base/referentptr.h"
#include "orel/base/shareable.h"

namespace orel {
namespace base {

class Allocator;
using AllocatorPtr = ReferentPtr<Allocator>;

// A source of memory. Reference counted; freed when the last reference goes.
class Allocator : public Shareable {
 public:
  ~Allocator() override = default;

  // The allocation manager's default allocator for `lifetime` (0..2).
  virtual AllocatorPtr GetAllocatorForLifetime(int lifetime) const;

  void* AllocateMemory(size_t size) { return Allocate(size); }
  void DeallocateMemory(void* memory) { Deallocate(memory); }

 protected:
  virtual void* Allocate(size_t size) = 0;
  virtual void Deallocate(void* memory) = 0;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_ALLOCATOR_H_
