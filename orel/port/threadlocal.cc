/*
 * Wraps the pthread thread-specific data calls behind int keys and turns pthread result codes into
 * a bool plus a line on standard error. Creating, setting and deleting pass their result through
 * CheckPthreadSuccess, while reading has no result code to check. The functions that take a key
 * turn away -1 first, so the outcome of a failed creation can be passed on without reaching
 * pthread.
 */
#include "orel/port/threadlocal.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace orel {

bool CheckPthreadSuccess(const char* what, int result) {
  if (result == 0) return true;
  std::string line = "Pthread error: ";
  line += what;
  line += " returned ";
  line += std::to_string(result);
  line += ": ";
  line += strerror(result);
  line += "\n";
  fputs(line.c_str(), stderr);
  fflush(stderr);
  return false;
}

namespace port {

// The casts between the two key types below rely on this.
static_assert(sizeof(pthread_key_t) <= sizeof(ThreadLocalStorageKey),
              "a thread-local storage key must fit an int");

ThreadLocalStorageKey CreateThreadLocalStorageKey() {
  pthread_key_t key;
  if (!CheckPthreadSuccess("Creating thread-local storage key",
                           pthread_key_create(&key, nullptr))) {
    return kInvalidThreadLocalStorageKey;
  }
  return static_cast<ThreadLocalStorageKey>(key);
}

bool SetThreadLocalStorage(ThreadLocalStorageKey key, void* pointer) {
  if (key == kInvalidThreadLocalStorageKey) return false;
  return CheckPthreadSuccess("Setting thread-local storage area",
                             pthread_setspecific(static_cast<pthread_key_t>(key), pointer));
}

// Null means an invalid key as well as a thread that has stored nothing yet.
void* GetThreadLocalStorage(ThreadLocalStorageKey key) {
  if (key == kInvalidThreadLocalStorageKey) return nullptr;
  return pthread_getspecific(static_cast<pthread_key_t>(key));
}

bool DeleteThreadLocalStorageKey(ThreadLocalStorageKey key) {
  if (key == kInvalidThreadLocalStorageKey) return false;
  return CheckPthreadSuccess("Deleting thread-local storage key",
                             pthread_key_delete(static_cast<pthread_key_t>(key)));
}

}  // namespace port
}  // namespace orel
