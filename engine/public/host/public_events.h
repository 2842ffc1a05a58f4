#ifndef CORVANE_ENGINE_PUBLIC_HOST_PUBLIC_EVENTS_H_
#define CORVANE_ENGINE_PUBLIC_HOST_PUBLIC_EVENTS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/scene/types/event_dispatch.h"

namespace corvane {

// The engine's single outward listener. The engine's services hold it through one of
// its three interfaces; the page host and the attached document register on it. Every
// call is passed on, unchanged and unfiltered, to the listeners registered for that
// interface, oldest registration first: the page host, registered before any document,
// hears every element and page-property change before the document stores it.
//
// The hub never joins a dispatcher itself. Main thread only.
class PublicEvents : public IElementListener,
                     public IEngineListener,
                     public IPagePropertiesListener {
 public:
  PublicEvents();
  ~PublicEvents() override;
  PublicEvents(const PublicEvents&) = delete;
  PublicEvents& operator=(const PublicEvents&) = delete;

  // IElementListener.
  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override;
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override;
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override;

  // IEngineListener.
  void ImageExportComplete(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                           uint64_t fingerprint) override;
  void ToolEventEmitted(const proto::ToolEvent& event) override;
  void SequencePointReached(int32_t id) override;
  void UndoRedoStateChanged(bool can_undo, bool can_redo) override;
  void FlagChanged(const int32_t& which, bool enabled) override;

  // IPagePropertiesListener.
  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override;
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override;
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override;
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override;
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override;

  // Registration. Joining twice registers once; leaving a dispatcher not joined does
  // nothing. An engine listener leaves only when it is destroyed.
  void AddElementListener(EventListener<IElementListener>* listener);
  void RemoveElementListener(EventListener<IElementListener>* listener);
  void AddEngineListener(EventListener<IEngineListener>* listener);
  void AddPagePropertiesListener(EventListener<IPagePropertiesListener>* listener);
  void RemovePagePropertiesListener(EventListener<IPagePropertiesListener>* listener);

 private:
  std::shared_ptr<EventDispatch<IElementListener>> element_dispatch_;
  std::shared_ptr<EventDispatch<IEngineListener>> engine_dispatch_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_dispatch_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_PUBLIC_EVENTS_H_
