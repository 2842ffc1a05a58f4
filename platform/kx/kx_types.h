#ifndef PLATFORM_KX_KX_TYPES_H_
#define PLATFORM_KX_KX_TYPES_H_

#include <cstdint>

// Handles and plain types of the host's plug-in interface.
typedef int32_t KX_Module;
typedef int32_t KX_Instance;
// A host resource (for example a 3D graphics context); 0 means none.
typedef int32_t KX_Resource;

// Result codes of host calls.
enum {
  KX_OK = 0,
  KX_OK_COMPLETIONPENDING = -1,
  KX_ERROR_FAILED = -2,
  KX_ERROR_BADRESOURCE = -5,
};

// A function the host calls later with the result of an asynchronous call. A
// callback without a function makes the call blocking.
struct KX_CompletionCallback {
  void (*func)(void* user_data, int32_t result);
  void* user_data;
};

inline KX_CompletionCallback KX_BlockUntilComplete() { return KX_CompletionCallback{nullptr, nullptr}; }

// Returns the host's interface table of the given name, or null when the host has none.
typedef const void* (*KXB_GetInterface)(const char* interface_name);

#endif  // PLATFORM_KX_KX_TYPES_H_
