#ifndef CORVANE_PUBLIC_DOCUMENT_SINGLE_USER_DOCUMENT_H_
#define CORVANE_PUBLIC_DOCUMENT_SINGLE_USER_DOCUMENT_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "public/document/document.h"
#include "public/document/storage/document_storage.h"
#include "public/document/storage/undo_manager.h"

namespace corvane {

// The document the engine normally works on: elements and page properties live in a
// DocumentStorage, and every element edit (and every page-bounds change reported by the
// engine) becomes a StorageAction on the undo stack. Page-property changes made by the
// page are stored whole and cannot be undone.
//
// One mutex serialises the undo operations, the page-property and snapshot reads and the
// storage hooks. Every listener call that happens under it (undo/redo state, empty
// status, the changes that undone and redone actions announce) is queued and delivered,
// in order, after the mutex is released, so a listener may read or edit the document.
class SingleUserDocument : public Document {
 public:
  explicit SingleUserDocument(std::shared_ptr<DocumentStorage> storage);
  // Loads the snapshot's content and its undo and redo lists; undo starts enabled.
  SingleUserDocument(std::shared_ptr<DocumentStorage> storage, const proto::Snapshot& snapshot);
  // The same for a snapshot the caller gives up: the storage may take its element bundles
  // (see DocumentStorage::ReadFromSnapshot).
  SingleUserDocument(std::shared_ptr<DocumentStorage> storage, proto::Snapshot&& snapshot);
  ~SingleUserDocument() override;

  // "<SingleUserDocument with <storage's text>>".
  std::string ToString() const override;
  bool SupportsStorage() override { return true; }

  // Logs "cannot undo" ("cannot redo") when there is nothing to undo (redo).
  void Undo() override;
  void Redo() override;
  bool CanUndo() override;
  bool CanRedo() override;
  void SetUndoEnabled(bool enabled) override;
  bool IsEmpty() override;
  proto::PageProperties GetPageProperties() override;
  proto::Snapshot GetSnapshot(bool without_undo) override;
  // Shares the storage's bundles when it can (see DocumentStorage::GetAliveElements).
  std::vector<std::shared_ptr<const proto::ElementBundle>> GetLiveElements() override;

  bool StorageAdd(const proto::ElementBundle& bundle, const std::string& below_uuid) override;
  std::string StoredBelow(const std::string& uuid, const std::string& below_uuid) override;
  bool StorageSetTransforms(const proto::ElementMutation& mutation) override;
  bool StorageRemove(const std::vector<std::string>& uuids) override;
  bool StorageRemoveAll(proto::ElementIdList* removed) override;
  bool StorageReplace(const std::vector<proto::ElementBundle>& bundles_to_add,
                      const std::vector<std::string>& uuids_to_remove,
                      proto::ElementIdList* removed, std::string* below_uuid) override;
  // Not undoable.
  bool StorageSetPageProperties(const proto::PageProperties& properties) override;
  // Undoable.
  bool StorageSetPageBounds(const proto::Rect& bounds) override;

  void BindToCurrentThread() override;

 private:
  class DeferredRelay;
  class Guard;

  // Records `action` (already applied) on the undo stack, or drops it while undo is
  // disabled. Called with `mutex_` held.
  void Record(std::unique_ptr<StorageAction> action);
  // Called with `mutex_` held.
  void NotifyIfEmptyStatusChanged();

  std::mutex mutex_;
  std::shared_ptr<DocumentStorage> storage_;
  // Queues what the undo manager and the actions announce while `mutex_` is held.
  std::unique_ptr<DeferredRelay> relay_;
  UndoManager undo_manager_;
  bool is_empty_ = true;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_SINGLE_USER_DOCUMENT_H_
