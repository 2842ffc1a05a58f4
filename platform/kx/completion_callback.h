#ifndef PLATFORM_KX_COMPLETION_CALLBACK_H_
#define PLATFORM_KX_COMPLETION_CALLBACK_H_

#include <cstdint>
#include <memory>

#include "platform/kx/kx_types.h"

namespace kx {

// A function the host runs once, later, with the result of an asynchronous call
// (posted work gets KX_OK, or KX_ERROR_ABORTED when the host drops it). A callback
// without a function asks the call to block instead.
class CompletionCallback {
 public:
  CompletionCallback() = default;
  CompletionCallback(void (*func)(void* user_data, int32_t result), void* user_data)
      : callback_{func, user_data} {}

  const KX_CompletionCallback& kx_completion_callback() const { return callback_; }
  bool is_blocking() const { return callback_.func == nullptr; }

  // Runs the function with `result`. A callback made by a factory frees itself when it
  // runs, so each copy of it must run once at most.
  void Run(int32_t result) const {
    if (callback_.func) callback_.func(callback_.user_data, result);
  }

 private:
  KX_CompletionCallback callback_{nullptr, nullptr};
};

// Makes callbacks that call a method of `T` on the object the factory is bound to.
// The binding is weak: once the factory is destroyed (or CancelAll is called), the
// callbacks it made do nothing when they run. Use on the main thread only.
template <typename T>
class CompletionCallbackFactory {
 public:
  explicit CompletionCallbackFactory(T* object = nullptr)
      : back_(std::make_shared<BackPointer>(object)) {}
  ~CompletionCallbackFactory() { back_->object = nullptr; }
  CompletionCallbackFactory(const CompletionCallbackFactory&) = delete;
  CompletionCallbackFactory& operator=(const CompletionCallbackFactory&) = delete;

  void Initialize(T* object) { back_->object = object; }
  T* GetObject() const { return back_->object; }

  // The callbacks made so far do nothing from now on; later ones work.
  void CancelAll() {
    T* object = back_->object;
    back_->object = nullptr;
    back_ = std::make_shared<BackPointer>(object);
  }

  CompletionCallback NewCallback(void (T::*method)(int32_t)) {
    return CompletionCallback(&Thunk::Run, new Thunk{back_, method});
  }

 private:
  struct BackPointer {
    explicit BackPointer(T* o) : object(o) {}
    T* object;
  };
  struct Thunk {
    std::shared_ptr<BackPointer> back;
    void (T::*method)(int32_t);
    static void Run(void* user_data, int32_t result) {
      std::unique_ptr<Thunk> thunk(static_cast<Thunk*>(user_data));
      T* object = thunk->back->object;
      if (object) (object->*(thunk->method))(result);
    }
  };

  std::shared_ptr<BackPointer> back_;
};

}  // namespace kx

#endif  // PLATFORM_KX_COMPLETION_CALLBACK_H_
