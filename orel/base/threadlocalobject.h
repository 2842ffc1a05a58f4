#ifndef OREL_BASE_THREADLOCALOBJECT_H_
#define OREL_BASE_THREADLOCALOBJECT_H_

#include <mutex>
#include <vector>

#include "orel/port/threadlocal.h"

namespace orel {
namespace base {

// One T per thread, made on the thread's first Get. Every T lives until this object
// is destroyed; the end of a thread does not free its T.
template <typename T>
class ThreadLocalObject {
 public:
  ThreadLocalObject() : key_(port::CreateThreadLocalStorageKey()) {}
  ~ThreadLocalObject() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (T* object : objects_) delete object;
      objects_.clear();
    }
    port::DeleteThreadLocalStorageKey(key_);
    key_ = port::kInvalidThreadLocalStorageKey;
  }
  ThreadLocalObject(const ThreadLocalObject&) = delete;
  ThreadLocalObject& operator=(const ThreadLocalObject&) = delete;

  // The calling thread's T; null when the key could not be made.
  T* Get() {
    if (void* existing = port::GetThreadLocalStorage(key_)) return static_cast<T*>(existing);
    if (key_ == port::kInvalidThreadLocalStorageKey) return nullptr;
    T* object = new T();
    if (!port::SetThreadLocalStorage(key_, object)) {
      delete object;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.push_back(object);
    return object;
  }

  port::ThreadLocalStorageKey GetKey() const { return key_; }

 private:
  port::ThreadLocalStorageKey key_;
  std::vector<T*> objects_;
  std::mutex mutex_;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_THREADLOCALOBJECT_H_
