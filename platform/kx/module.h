#ifndef PLATFORM_KX_MODULE_H_
#define PLATFORM_KX_MODULE_H_

#include <map>

#include "platform/kx/kx_types.h"

namespace kx {

// One plug-in instance of the module (the embedding page's element).
class Instance {
 public:
  explicit Instance(KX_Instance instance) : kx_instance_(instance) {}
  virtual ~Instance() = default;
  KX_Instance kx_instance() const { return kx_instance_; }

 private:
  KX_Instance kx_instance_;
};

// The process's plug-in module: the host's interface getter and the table of live
// instances. At most one exists; Get returns it.
class Module {
 public:
  using InstanceMap = std::map<KX_Instance, Instance*>;

  Module();
  virtual ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The process's module, or null when there is none.
  static Module* Get();

  // Called by the host once, right after the module was made.
  bool InternalInit(KX_Module module, KXB_GetInterface get_browser_interface);

  KX_Module kx_module() const { return kx_module_; }
  KXB_GetInterface get_browser_interface() const { return get_browser_interface_; }
  // The host's interface table of that name, or null.
  const void* GetBrowserInterface(const char* interface_name) const;

  // Live instances in ascending handle order.
  const InstanceMap& current_instances() const { return current_instances_; }
  void AddInstance(KX_Instance handle, Instance* instance);
  void RemoveInstance(KX_Instance handle);

 private:
  KX_Module kx_module_ = 0;
  KXB_GetInterface get_browser_interface_ = nullptr;
  InstanceMap current_instances_;
};

}  // namespace kx

#endif  // PLATFORM_KX_MODULE_H_
