#ifndef PLATFORM_KX_MODULE_H_
#define PLATFORM_KX_MODULE_H_

#include <cstdint>
#include <map>

#include "platform/kx/geometry.h"
#include "platform/kx/kx_types.h"

namespace kx {

class Graphics3D;
class InputEvent;
class Var;
class View;

// One plug-in instance of the module (the embedding page's element). The host calls
// the virtual operations on the main thread and deletes the instance through the
// virtual destructor.
class Instance {
 public:
  explicit Instance(KX_Instance instance) : kx_instance_(instance) {}
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // The embedding element's attributes as parallel arrays. False makes the host drop
  // the instance.
  virtual bool Init(uint32_t argc, const char* argn[], const char* argv[]);
  virtual void DidChangeView(const View& view);
  // The older view change with the position and clip rectangles.
  virtual void DidChangeViewRects(const Rect& position, const Rect& clip);
  virtual void DidChangeFocus(bool has_focus);
  // True when the instance handled the event.
  virtual bool HandleInputEvent(const InputEvent& event);
  virtual bool HandleDocumentLoad(KX_Resource url_loader);
  // A message the page posted.
  virtual void HandleMessage(const Var& message);

  KX_Instance kx_instance() const { return kx_instance_; }

  // Asks for input events of the classes in the mask (KX_INPUTEVENT_CLASS_*).
  int32_t RequestInputEvents(uint32_t event_classes);
  int32_t RequestFilteringInputEvents(uint32_t event_classes);
  // Sends `message` to the page. May be called from any thread.
  void PostMessage(const Var& message);
  // Makes `graphics` the instance's presented surface. False when the host refuses.
  bool BindGraphics(const Graphics3D& graphics);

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

  // Called by the host after InternalInit; false makes the host unload the module.
  virtual bool Init() { return true; }
  // A new instance for the host's handle, owned by the host; null refuses it.
  virtual Instance* CreateInstance(KX_Instance instance) {
    (void)instance;
    return nullptr;
  }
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

// The module's factory: defined by the module itself and called once by the host
// glue, which owns the result.
Module* CreateModule();

}  // namespace kx

#endif  // PLATFORM_KX_MODULE_H_
