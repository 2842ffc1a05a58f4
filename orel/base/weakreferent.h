#ifndef OREL_BASE_WEAKREFERENT_H_
#define OREL_BASE_WEAKREFERENT_H_

#include <atomic>
#include <string>

#include "orel/base/allocatable.h"
#include "orel/base/logobserver.h"
#include "orel/base/referent.h"
#include "orel/base/referentptr.h"
#include "orel/base/spinmutex.h"

namespace orel {
namespace base {

// A referent that weak pointers can observe. Weak pointers share one proxy, made on
// demand and detached when the referent's count reaches zero.
class WeakReferent : public Referent {
 public:
  class Proxy : public Allocatable, public Shareable {
   public:
    explicit Proxy(WeakReferent* referent) : referent_(referent) {}
    WeakReferent* referent_;
    SpinMutex mutex_;
  };

  // The referent's proxy, made on the first call. Exactly one proxy ever serves it.
  Proxy* GetProxy();

  void OnZeroRefCount() override;

 protected:
  WeakReferent() : proxy_(nullptr) {}
  ~WeakReferent() override = default;

 private:
  std::atomic<Proxy*> proxy_;
};

// A weak pointer: counts the proxy, never the referent.
template <typename T>
class WeakReferentPtr {
 public:
  WeakReferentPtr() = default;
  explicit WeakReferentPtr(T* object) { Reset(object); }
  explicit WeakReferentPtr(const ReferentPtr<T>& object) { Reset(object.Get()); }

  void Reset(T* object = nullptr) {
    proxy_.Reset();
    if (!object) return;
    WeakReferent* referent = object;
    if (referent->GetRefCount() == 0) {
      WriteLibraryLog(kError,
                      std::string("Input pointer was not owned by a ReferentPtr and will ") +
                          "be deleted");
    }
    // A temporary reference keeps the object alive while its proxy is made. For an
    // object that nobody owned, releasing it destroys the object, as logged.
    ReferentPtr<T> hold(object);
    proxy_ = referent->GetProxy();
  }

  // A strong pointer to the referent, or an empty one when it is gone or dying.
  ReferentPtr<T> Acquire() const {
    ReferentPtr<T> result;
    WeakReferent::Proxy* proxy = proxy_.Get();
    if (!proxy) return result;
    SpinLockGuard guard(&proxy->mutex_);
    WeakReferent* referent = proxy->referent_;
    if (referent) {
      const Shareable* counted = referent;
      int32_t previous = counted->ref_count_.fetch_add(1);
      if (previous != 0) result = static_cast<T*>(referent);
      counted->ref_count_.fetch_sub(1);
    }
    return result;
  }

 private:
  ReferentPtr<WeakReferent::Proxy> proxy_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_WEAKREFERENT_H_
