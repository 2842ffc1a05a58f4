#ifndef OREL_BASE_REFERENTPTR_H_
#define OREL_BASE_REFERENTPTR_H_

#include <cstddef>
#include <utility>

#include "orel/base/shareable.h"

namespace orel {
namespace base {

// Counted pointer. Keeps the object pointer and the pointer to its Shareable part,
// which need not start the object. While non-empty it owns one reference.
template <typename T>
class ReferentPtr {
 public:
  ReferentPtr() : ptr_(nullptr), shareable_(nullptr) {}
  ReferentPtr(std::nullptr_t) : ReferentPtr() {}  // NOLINT
  ReferentPtr(T* object)  // NOLINT
      : ptr_(object), shareable_(ToShareable(object)) {
    if (shareable_) shareable_->Ref();
  }
  ReferentPtr(const ReferentPtr& other) : ReferentPtr(other.ptr_) {}
  template <typename U>
  ReferentPtr(const ReferentPtr<U>& other) : ReferentPtr(other.Get()) {}  // NOLINT
  ReferentPtr(ReferentPtr&& other) noexcept : ptr_(other.ptr_), shareable_(other.shareable_) {
    other.ptr_ = nullptr;
    other.shareable_ = nullptr;
  }
  ~ReferentPtr() { Release(); }

  ReferentPtr& operator=(const ReferentPtr& other) {
    Reset(other.ptr_);
    return *this;
  }
  template <typename U>
  ReferentPtr& operator=(const ReferentPtr<U>& other) {
    Reset(other.Get());
    return *this;
  }
  ReferentPtr& operator=(ReferentPtr&& other) noexcept {
    if (this != &other) {
      if (ptr_ == other.ptr_) {
        other.Release();
      } else {
        const Shareable* old = shareable_;
        ptr_ = other.ptr_;
        shareable_ = other.shareable_;
        other.ptr_ = nullptr;
        other.shareable_ = nullptr;
        if (old) old->Unref();
      }
    }
    return *this;
  }
  ReferentPtr& operator=(T* object) {
    Reset(object);
    return *this;
  }

  // The new object gains its reference before the old one is released; assigning
  // the object already held changes nothing.
  void Reset(T* object = nullptr) {
    if (object == ptr_) return;
    const Shareable* new_shareable = ToShareable(object);
    if (new_shareable) new_shareable->Ref();
    const Shareable* old = shareable_;
    ptr_ = object;
    shareable_ = new_shareable;
    if (old) old->Unref();
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  friend bool operator==(const ReferentPtr& a, const ReferentPtr& b) { return a.ptr_ == b.ptr_; }
  friend bool operator!=(const ReferentPtr& a, const ReferentPtr& b) { return a.ptr_ != b.ptr_; }

 private:
  static const Shareable* ToShareable(T* object) {
    return object ? static_cast<const Shareable*>(object) : nullptr;
  }
  void Release() {
    const Shareable* old = shareable_;
    ptr_ = nullptr;
    shareable_ = nullptr;
    if (old) old->Unref();
  }

  T* ptr_;
  const Shareable* shareable_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_REFERENTPTR_H_
