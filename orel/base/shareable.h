#ifndef OREL_BASE_SHAREABLE_H_
#define OREL_BASE_SHAREABLE_H_

#include <atomic>
#include <cstdint>

namespace orel {
namespace base {

// Base of intrusively reference-counted objects. A new object has count 0; the
// release that takes the count from 1 to 0 calls OnZeroRefCount once.
class Shareable {
 public:
  Shareable() : ref_count_(0) {}
  Shareable(const Shareable&) = delete;
  Shareable& operator=(const Shareable&) = delete;
  virtual ~Shareable() = default;

  // Called when the last reference goes. Deletes the object by default.
  virtual void OnZeroRefCount() { delete this; }

  int32_t GetRefCount() const { return ref_count_.load(); }

  void Ref() const { ref_count_.fetch_add(1); }
  void Unref() const {
    if (ref_count_.fetch_sub(1) == 1) const_cast<Shareable*>(this)->OnZeroRefCount();
  }

 private:
  friend class WeakReferent;
  template <typename T>
  friend class WeakReferentPtr;
  mutable std::atomic<int32_t> ref_count_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_SHAREABLE_H_
