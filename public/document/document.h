#ifndef CORVANE_PUBLIC_DOCUMENT_DOCUMENT_H_
#define CORVANE_PUBLIC_DOCUMENT_DOCUMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/scene/types/event_dispatch.h"
#include "engine/util/thread_checker.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"

namespace corvane {

// Hears a document's undo/redo availability and whether it holds any live element.
class IDocumentListener : public EventListener<IDocumentListener> {
 public:
  ~IDocumentListener() override = default;

  virtual void UndoRedoStateChanged(bool can_undo, bool can_redo) = 0;
  virtual void EmptyStatusChanged(bool is_empty) = 0;
};

// The record of the page's elements and page properties, where the page, the engine and
// storage meet.
//
// Host edits (Add, ApplyMutation, ..., SetGrid) are validated, stored through one storage
// hook and, when the hook succeeds, relayed to the document's own element or
// page-property listeners with origin Host. Engine edits arrive through the listener
// overrides (the document joins the engine's public event hub); notifications of origin
// Host, the echo of the document's own relays, are dropped; the rest are stored through
// the same hooks and relayed with their source unchanged.
//
// Relays run after the hook has returned, so a listener may call back into the document.
// Main thread only.
class Document : public IElementListener, public IPagePropertiesListener {
 public:
  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() override;

  // Engine-side element notifications.
  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override;
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override;
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override;

  // "<Document>".
  virtual std::string ToString() const;

  virtual void Undo() {}
  virtual void Redo() {}
  virtual bool CanUndo() { return false; }
  virtual bool CanRedo() { return false; }
  virtual void SetUndoEnabled(bool /*enabled*/) {}
  // True when no element is alive.
  virtual bool IsEmpty() = 0;
  // Whether the document holds elements and page properties that must be replayed into
  // a fresh scene when it is attached.
  virtual bool SupportsStorage() { return false; }
  // Default: logs an error and answers an empty message.
  virtual proto::PageProperties GetPageProperties();
  // The fingerprint of the live elements, in z-order.
  virtual uint64_t GetFingerprint();
  // With `without_undo` true: the live state only (no undo or redo lists, no dead
  // elements). Default: logs an error and answers an empty snapshot.
  virtual proto::Snapshot GetSnapshot(bool without_undo);
  // The alive elements of GetSnapshot(true), bottom first, without the rest of the
  // snapshot. They stay as they are while the caller holds them, on any thread.
  // Default: taken from GetSnapshot(true).
  virtual std::vector<std::shared_ptr<const proto::ElementBundle>> GetLiveElements();
  virtual int LiveElementCount();

  // Engine-side page-property notifications: only the page bounds are stored and relayed.
  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override;
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override;
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override;
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override;
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override;

  // Storage hooks: true when the change was stored.
  virtual bool StorageAdd(const proto::ElementBundle& bundle, const std::string& below_uuid) = 0;
  virtual bool StorageSetTransforms(const proto::ElementMutation& mutation) = 0;
  virtual bool StorageRemove(const std::vector<std::string>& uuids) = 0;
  // Appends the uuid of every element it removed to `removed`.
  virtual bool StorageRemoveAll(proto::ElementIdList* removed) = 0;
  // On success `removed` receives the removed uuids and `below_uuid` the place of the
  // added bundles. Default: logs "Replace action is not supported." and answers false.
  virtual bool StorageReplace(const std::vector<proto::ElementBundle>& bundles_to_add,
                              const std::vector<std::string>& uuids_to_remove,
                              proto::ElementIdList* removed, std::string* below_uuid);
  // Where an element that StorageAdd stored below `below_uuid` stands for the listeners,
  // who know only live elements: the nearest live element above it. Default:
  // `below_uuid`.
  virtual std::string StoredBelow(const std::string& uuid, const std::string& below_uuid);
  // Replaces all five page properties at once.
  virtual bool StorageSetPageProperties(const proto::PageProperties& properties) = 0;
  // Replaces the page bounds only.
  virtual bool StorageSetPageBounds(const proto::Rect& bounds) = 0;

  // Host edits. Failures are only logged.
  void Add(const proto::ElementBundle& bundle, const std::string& below_uuid);
  void ApplyMutation(const proto::ElementMutation& mutation);
  void Remove(const std::vector<std::string>& uuids);
  void RemoveAll();
  void Replace(const std::vector<proto::ElementBundle>& bundles_to_add,
               const std::vector<std::string>& uuids_to_remove);
  void SetPageBounds(const proto::Rect& bounds);
  void SetBackgroundImage(const proto::BackgroundImageInfo& image);
  // `color` is 0xRRGGBBAA; it is stored as 0xAARRGGBB and the stored value is relayed.
  void SetBackgroundColor(const proto::BackgroundColor& color);
  void SetPageBorder(const proto::Border& border);
  void SetGrid(const proto::GridInfo& grid);

  // Sent to every document listener, without comparing with an earlier state.
  void NotifyUndoRedoState(bool can_undo, bool can_redo);
  void NotifyEmptyStatus(bool is_empty);

  void AddDocumentListener(IDocumentListener* listener);
  void RemoveDocumentListener(IDocumentListener* listener);
  void AddElementListener(IElementListener* listener);
  void RemoveElementListener(IElementListener* listener);
  void AddPagePropertiesListener(IPagePropertiesListener* listener);
  void RemovePagePropertiesListener(IPagePropertiesListener* listener);

  // Binds the document and its three dispatchers to the calling thread.
  virtual void BindToCurrentThread();

 protected:
  const std::shared_ptr<EventDispatch<IDocumentListener>>& document_listeners() const {
    return document_listeners_;
  }
  const std::shared_ptr<EventDispatch<IPagePropertiesListener>>& page_properties_listeners()
      const {
    return page_properties_listeners_;
  }
  const std::shared_ptr<EventDispatch<IElementListener>>& element_listeners() const {
    return element_listeners_;
  }
  ThreadChecker& thread_checker() { return thread_checker_; }

 private:
  std::shared_ptr<EventDispatch<IDocumentListener>> document_listeners_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners_;
  std::shared_ptr<EventDispatch<IElementListener>> element_listeners_;
  ThreadChecker thread_checker_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_DOCUMENT_H_
