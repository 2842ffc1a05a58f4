#ifndef CORVANE_ENGINE_PUBLIC_HOST_IHOST_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IHOST_H_

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/public/host/iplatform.h"

namespace corvane {

// Everything the engine needs of the page's host in one interface: the host hears
// element, engine and page-property events and drives the frames. Adds no operation.
class IHost : public IElementListener,
              public IEngineListener,
              public IPagePropertiesListener,
              public IPlatform {
 public:
  ~IHost() override = default;
};

// The base of the page's host controller, which the engine facade holds. Adds nothing.
class Host : public IHost {
 public:
  ~Host() override = default;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IHOST_H_
