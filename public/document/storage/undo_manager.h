#ifndef CORVANE_PUBLIC_DOCUMENT_STORAGE_UNDO_MANAGER_H_
#define CORVANE_PUBLIC_DOCUMENT_STORAGE_UNDO_MANAGER_H_

#include <deque>
#include <memory>

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/scene/types/event_dispatch.h"
#include "proto/document.pb.h"
#include "public/document/document.h"
#include "public/document/storage/document_storage.h"
#include "public/document/storage/storage_action.h"

namespace corvane {

// The edit history of a document: the applied actions (undo stack) and the undone ones
// (redo stack), the newest at the back of each. Tells the document listeners whenever
// its can-undo or can-redo answer changes. No lock of its own: the document serialises
// the calls.
class UndoManager {
 public:
  UndoManager(std::shared_ptr<EventDispatch<IDocumentListener>> document_listeners,
              std::shared_ptr<EventDispatch<IElementListener>> element_listeners,
              std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners,
              std::shared_ptr<DocumentStorage> storage);
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;
  ~UndoManager();

  bool CanUndo() const { return enabled_ && !undo_stack_.empty(); }
  bool CanRedo() const { return enabled_ && !redo_stack_.empty(); }

  // Takes a just-applied action, clearing the redo stack; while disabled `action` is left
  // as it is, with the caller.
  void Push(std::unique_ptr<StorageAction>&& action);
  // True when an action was undone (redone). An action that fails is dropped for good.
  bool Undo();
  bool Redo();
  // While disabled nothing is recorded and nothing can be undone or redone; the stacks
  // are kept as they are.
  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // Appends the undo stack (oldest first) and the redo stack (in the order undone).
  void WriteToSnapshot(proto::Snapshot* snapshot) const;
  // Replaces both stacks with the snapshot's lists. The actions are not applied again:
  // the storage must already hold the state the snapshot describes.
  void ReadFromSnapshot(const proto::Snapshot& snapshot);

  size_t undo_size() const { return undo_stack_.size(); }
  size_t redo_size() const { return redo_stack_.size(); }

 private:
  void UpdateState();
  std::unique_ptr<StorageAction> ActionFromProto(const proto::StorageAction& action) const;

  std::deque<std::unique_ptr<StorageAction>> undo_stack_;
  std::deque<std::unique_ptr<StorageAction>> redo_stack_;
  std::shared_ptr<EventDispatch<IDocumentListener>> document_listeners_;
  std::shared_ptr<EventDispatch<IElementListener>> element_listeners_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners_;
  std::shared_ptr<DocumentStorage> storage_;
  bool can_undo_ = false;
  bool can_redo_ = false;
  bool enabled_ = true;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_STORAGE_UNDO_MANAGER_H_
