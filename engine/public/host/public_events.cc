/*
 * Fans each call made on the hub out to whoever has joined the dispatcher of the interface the
 * call belongs to. There is one dispatcher per interface, so an object can join one and stay out
 * of the others. A forwarding method hands its dispatcher a pointer to the interface method of the
 * same name, then the arguments in their order. The listener does the joining and leaving itself,
 * which is why it is given the shared dispatcher.
 */
#include "engine/public/host/public_events.h"

namespace corvane {

// The dispatchers are made here and kept until the destructor, so the methods below use them
// without a null test. A call made before anyone has joined reaches nobody.
PublicEvents::PublicEvents()
    : element_dispatch_(std::make_shared<EventDispatch<IElementListener>>()),
      engine_dispatch_(std::make_shared<EventDispatch<IEngineListener>>()),
      page_properties_dispatch_(std::make_shared<EventDispatch<IPagePropertiesListener>>()) {}

PublicEvents::~PublicEvents() {
  // Released in reverse member order; a dispatcher still joined by a listener lives on
  // until that listener leaves it.
  page_properties_dispatch_.reset();
  engine_dispatch_.reset();
  element_dispatch_.reset();
}

// The member pointer names the interface's virtual method, so the call ends in the receiver's own
// override. An empty below_uuid travels on like any other value.
void PublicEvents::ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                                const proto::SourceDetails& source) {
  element_dispatch_->Send(&IElementListener::ElementAdded, bundle, below_uuid, source);
}

void PublicEvents::ElementsMutated(const proto::ElementMutation& mutation,
                                   const proto::SourceDetails& source) {
  element_dispatch_->Send(&IElementListener::ElementsMutated, mutation, source);
}

void PublicEvents::ElementsRemoved(const proto::ElementIdList& removed,
                                   const proto::SourceDetails& source) {
  element_dispatch_->Send(&IElementListener::ElementsRemoved, removed, source);
}

void PublicEvents::ImageExportComplete(int32_t width, int32_t height,
                                       const std::vector<uint8_t>& pixels,
                                       uint64_t fingerprint) {
  engine_dispatch_->Send(&IEngineListener::ImageExportComplete, width, height, pixels,
                         fingerprint);
}

void PublicEvents::ToolEventEmitted(const proto::ToolEvent& event) {
  engine_dispatch_->Send(&IEngineListener::ToolEventEmitted, event);
}

void PublicEvents::SequencePointReached(int32_t id) {
  engine_dispatch_->Send(&IEngineListener::SequencePointReached, id);
}

void PublicEvents::UndoRedoStateChanged(bool can_undo, bool can_redo) {
  engine_dispatch_->Send(&IEngineListener::UndoRedoStateChanged, can_undo, can_redo);
}

// The reference to an int repeats the interface's signature; with a plain int32_t this method
// would no longer override it.
void PublicEvents::FlagChanged(const int32_t& which, bool enabled) {
  engine_dispatch_->Send(&IEngineListener::FlagChanged, which, enabled);
}

void PublicEvents::PageBoundsChanged(const proto::Rect& bounds,
                                     const proto::SourceDetails& source) {
  page_properties_dispatch_->Send(&IPagePropertiesListener::PageBoundsChanged, bounds, source);
}

void PublicEvents::BackgroundColorChanged(const proto::Color& color,
                                          const proto::SourceDetails& source) {
  page_properties_dispatch_->Send(&IPagePropertiesListener::BackgroundColorChanged, color,
                                  source);
}

void PublicEvents::BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                                          const proto::SourceDetails& source) {
  page_properties_dispatch_->Send(&IPagePropertiesListener::BackgroundImageChanged, image,
                                  source);
}

void PublicEvents::BorderChanged(const proto::Border& border,
                                 const proto::SourceDetails& source) {
  page_properties_dispatch_->Send(&IPagePropertiesListener::BorderChanged, border, source);
}

void PublicEvents::GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) {
  page_properties_dispatch_->Send(&IPagePropertiesListener::GridChanged, grid, source);
}

// An object that implements several interfaces converts to the matching listener base by itself,
// so one pointer can be given to each Add method. It must not be null, since it is used without a
// test.
void PublicEvents::AddElementListener(EventListener<IElementListener>* listener) {
  listener->RegisterOnDispatch(element_dispatch_);
}

void PublicEvents::RemoveElementListener(EventListener<IElementListener>* listener) {
  listener->UnregisterFrom(element_dispatch_);
}

void PublicEvents::AddEngineListener(EventListener<IEngineListener>* listener) {
  listener->RegisterOnDispatch(engine_dispatch_);
}

void PublicEvents::AddPagePropertiesListener(EventListener<IPagePropertiesListener>* listener) {
  listener->RegisterOnDispatch(page_properties_dispatch_);
}

// Takes the listener out of this dispatcher only. One that also joined for elements goes on
// hearing those until RemoveElementListener.
void PublicEvents::RemovePagePropertiesListener(
    EventListener<IPagePropertiesListener>* listener) {
  listener->UnregisterFrom(page_properties_dispatch_);
}

}  // namespace corvane
