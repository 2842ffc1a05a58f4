#ifndef CORVANE_ENGINE_UTIL_UNIQUE_VOID_PTR_H_
#define CORVANE_ENGINE_UTIL_UNIQUE_VOID_PTR_H_

#include <functional>
#include <memory>

namespace corvane {
namespace util {

// An owning pointer to an object of a type its holder need not know; the deleter knows.
using unique_void_ptr = std::unique_ptr<void, std::function<void(void*)>>;

// Wraps `object` so that dropping the pointer deletes it as a T.
template <typename T>
unique_void_ptr make_unique_void(T* object) {
  return unique_void_ptr(object, [](void* p) { delete static_cast<T*>(p); });
}

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_UNIQUE_VOID_PTR_H_
