#ifndef CORVANE_ENGINE_PUBLIC_HOST_IPAGE_PROPERTIES_LISTENER_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IPAGE_PROPERTIES_LISTENER_H_

#include "engine/scene/types/event_dispatch.h"

namespace corvane {

namespace proto {
class BackgroundImageInfo;
class Border;
class Color;
class GridInfo;
class Rect;
class SourceDetails;
}  // namespace proto

// Changes of the page properties, in message form: the changed value first, the source
// of the change second.
//
// Senders: the Document for host edits (all five), and the page-properties notifier for
// page-bounds changes made inside the engine (through the public event hub).
class IPagePropertiesListener : public EventListener<IPagePropertiesListener> {
 public:
  ~IPagePropertiesListener() override = default;

  virtual void PageBoundsChanged(const proto::Rect& bounds,
                                 const proto::SourceDetails& source) = 0;
  // The colour as the page properties store it: packed 0xAARRGGBB.
  virtual void BackgroundColorChanged(const proto::Color& color,
                                      const proto::SourceDetails& source) = 0;
  virtual void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                                      const proto::SourceDetails& source) = 0;
  virtual void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) = 0;
  virtual void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IPAGE_PROPERTIES_LISTENER_H_
