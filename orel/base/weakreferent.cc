/*
 * Installs a referent's proxy on first demand, and detaches it before the referent is deleted.
 */
#include "orel/base/weakreferent.h"

namespace orel {
namespace base {

WeakReferent::Proxy* WeakReferent::GetProxy() {
  Proxy* existing = proxy_.load();
  if (existing) return existing;
  Proxy* created = new (GetAllocator()) Proxy(this);
  created->Ref();  // The referent's own reference.
  Proxy* expected = nullptr;
  if (proxy_.compare_exchange_strong(expected, created)) return created;
  created->Unref();  // Another thread installed one first.
  return expected;
}

void WeakReferent::OnZeroRefCount() {
  Proxy* proxy = proxy_.exchange(nullptr);
  if (proxy) {
    {
      // Acquire holds this mutex while it uses the referent, so deletion cannot start until it has
      // finished.
      SpinLockGuard guard(&proxy->mutex_);
      proxy->referent_ = nullptr;
    }
    proxy->Unref();
  }
  delete this;
}

}  // namespace base
}  // namespace orel
