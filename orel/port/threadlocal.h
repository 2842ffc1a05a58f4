#ifndef OREL_PORT_THREADLOCAL_H_
#define OREL_PORT_THREADLOCAL_H_

namespace orel {
namespace port {

using ThreadLocalStorageKey = int;
constexpr ThreadLocalStorageKey kInvalidThreadLocalStorageKey = -1;

// A key without a per-thread destructor; -1 when the thread library refuses.
ThreadLocalStorageKey CreateThreadLocalStorageKey();
bool SetThreadLocalStorage(ThreadLocalStorageKey key, void* pointer);
void* GetThreadLocalStorage(ThreadLocalStorageKey key);
bool DeleteThreadLocalStorageKey(ThreadLocalStorageKey key);

}  // namespace port

// True for 0; otherwise writes "Pthread error: <what> returned <result>: <text>" to
// standard error and returns false.
bool CheckPthreadSuccess(const char* what, int result);

}  // namespace orel

#endif  // OREL_PORT_THREADLOCAL_H_
