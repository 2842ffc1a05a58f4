#ifndef CORVANE_ENGINE_PUBLIC_HOST_HOST_H_
#define CORVANE_ENGINE_PUBLIC_HOST_HOST_H_

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/public/host/iplatform.h"

namespace corvane {

// Everything the engine needs of its embedding in one object: it hears element, engine
// and page-property changes, and serves as the engine's platform. The engine facade
// holds it shared, registers it on the public event hub and provides it as IPlatform.
class IHost : public IElementListener,
              public IEngineListener,
              public IPagePropertiesListener,
              public IPlatform {
 public:
  ~IHost() override = default;
};

// The base of a concrete host (the page's host controller).
class Host : public IHost {
 public:
  ~Host() override = default;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_HOST_H_
