#ifndef CORVANE_ENGINE_SCENE_PAGE_PAGE_PROPERTIES_NOTIFIER_H_
#define CORVANE_ENGINE_SCENE_PAGE_PAGE_PROPERTIES_NOTIFIER_H_

#include <memory>

#include "engine/geometry/primitives/rect.h"
#include "engine/scene/types/source_details.h"

namespace corvane {

class IPagePropertiesListener;

// Passes page-bounds changes made inside the engine (a committed crop) on to the
// engine's page-properties listener, the public event hub. Changes that came from the
// host are not echoed back. An engine service; main thread only.
class PagePropertiesNotifier {
 public:
  explicit PagePropertiesNotifier(std::shared_ptr<IPagePropertiesListener> listener);
  virtual ~PagePropertiesNotifier();

  // Called by PageBounds::SetBounds after it stored bounds that differ from the old ones.
  virtual void PageBoundsChanged(const rect& bounds, const SourceDetails& source);

 private:
  std::shared_ptr<IPagePropertiesListener> listener_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_PAGE_PAGE_PROPERTIES_NOTIFIER_H_
