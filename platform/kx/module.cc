/*
 * Keeps the process-wide module pointer, the host's interface getter and the table of instances,
 * which stores plain pointers and deletes none of them.
 */
#include "platform/kx/module.h"

#include <atomic>

namespace kx {
namespace {
std::atomic<Module*> g_module{nullptr};
}  // namespace

Module::Module() {
  Module* expected = nullptr;
  // Registers this module only if none is registered yet; a later one leaves the first in place.
  g_module.compare_exchange_strong(expected, this);
}

Module::~Module() {
  Module* expected = this;
  // Clears the pointer only if it still names this module, so destroying an unregistered one does
  // not disturb Get().
  g_module.compare_exchange_strong(expected, nullptr);
}

Module* Module::Get() { return g_module.load(); }

bool Module::InternalInit(KX_Module module, KXB_GetInterface get_browser_interface) {
  kx_module_ = module;
  get_browser_interface_ = get_browser_interface;
  return get_browser_interface != nullptr;
}

const void* Module::GetBrowserInterface(const char* interface_name) const {
  return get_browser_interface_ ? get_browser_interface_(interface_name) : nullptr;
}

void Module::AddInstance(KX_Instance handle, Instance* instance) {
  // An existing entry for the same handle is replaced.
  current_instances_[handle] = instance;
}

void Module::RemoveInstance(KX_Instance handle) { current_instances_.erase(handle); }

}  // namespace kx
