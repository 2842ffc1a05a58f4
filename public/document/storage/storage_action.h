#ifndef CORVANE_PUBLIC_DOCUMENT_STORAGE_STORAGE_ACTION_H_
#define CORVANE_PUBLIC_DOCUMENT_STORAGE_STORAGE_ACTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "engine/scene/types/event_dispatch.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "public/document/storage/document_storage.h"

namespace corvane {

// One undoable edit of a document's storage. `Apply` (on each concrete action) makes the
// edit the first time and tells nobody; `Undo` and `Redo` change the storage again and
// tell the document's listeners with origin Host.
class StorageAction {
 public:
  enum State : int32_t {
    kUninitialized = 0,
    kApplied = 1,
    kUndone = 2,
  };

  StorageAction(std::shared_ptr<DocumentStorage> storage,
                std::shared_ptr<EventDispatch<IElementListener>> element_listeners);
  StorageAction(const StorageAction&) = delete;
  StorageAction& operator=(const StorageAction&) = delete;
  virtual ~StorageAction();

  // The uuids of the elements that the edit touches.
  virtual std::vector<std::string> AffectedUuids() const = 0;
  virtual std::string ToString() const;

  // Only from kApplied (Undo) or kUndone (Redo); otherwise logged and false.
  bool Undo();
  bool Redo();

  // The state is not saved: the list that holds the entry tells it.
  void SaveToProto(proto::StorageAction* proto) const;
  void RestoreFromProto(const proto::StorageAction& proto, State state);

  State state() const { return state_; }

  static const char* StateName(State state);

 protected:
  virtual bool UndoImpl() = 0;
  virtual bool RedoImpl() = 0;
  virtual void SaveToProtoImpl(proto::StorageAction* proto) const = 0;
  virtual void RestoreFromProtoImpl(const proto::StorageAction& proto) = 0;

  // Announces elements that are live again, bottom first, each where the storage holds
  // it among the live elements already announced.
  void NotifyHostAdd(const std::vector<std::string>& uuids);
  // The listed elements that are not alive now: of those an edit makes alive, the ones it
  // brings back. A history that does not fit the elements (only a damaged snapshot holds
  // one) may list an element that is alive already, which is not announced again.
  std::vector<std::string> NotAlive(const std::vector<std::string>& uuids) const;
  // Announces elements that are dead now, in one message.
  void NotifyHostRemove(const std::vector<std::string>& uuids);
  // Announces new transforms, in one message; the lists must have equal length.
  void NotifyHostMutate(const std::vector<std::string>& uuids,
                        const std::vector<proto::AffineTransform>& transforms);

  State state_ = kUninitialized;
  std::shared_ptr<DocumentStorage> storage_;
  std::shared_ptr<EventDispatch<IElementListener>> element_listeners_;
};

// A source of origin Host without host data.
proto::SourceDetails HostSourceDetails();

// "<proto::Rect from (min x, min y) to (max x, max y)>".
std::string RectToString(const proto::Rect& rect);

class AddAction : public StorageAction {
 public:
  using StorageAction::StorageAction;

  bool Apply(const proto::ElementBundle& bundle, const std::string& below_uuid);

  std::vector<std::string> AffectedUuids() const override { return {uuid_}; }
  std::string ToString() const override { return "<AddAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  std::string uuid_;
  std::string below_uuid_;
};

class RemoveAction : public StorageAction {
 public:
  using StorageAction::StorageAction;

  // Makes the live ones among `uuids` dead. Each remembers the nearest live element
  // above it that is not removed with it, so that an undo puts it back in its place.
  bool Apply(const std::vector<std::string>& uuids);

  std::vector<std::string> AffectedUuids() const override;
  std::string ToString() const override { return "<RemoveAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  // (uuid, was-below uuid), in the order made dead.
  std::vector<std::pair<std::string, std::string>> removed_;
};

class ClearAction : public StorageAction {
 public:
  using StorageAction::StorageAction;

  bool Apply();

  std::vector<std::string> AffectedUuids() const override { return uuids_; }
  std::string ToString() const override { return "<ClearAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  std::vector<std::string> uuids_;  // Bottom first.
};

class ReplaceAction : public StorageAction {
 public:
  using StorageAction::StorageAction;

  // Makes `uuids_to_remove` dead and adds `bundles_to_add` in the place of the topmost
  // of them. Everything is checked before anything changes: either the whole replace is
  // made, or nothing.
  bool Apply(const std::vector<proto::ElementBundle>& bundles_to_add,
             const std::vector<std::string>& uuids_to_remove);

  // The element below which the added bundles lie; empty: on top.
  std::string BelowUuid() const { return below_uuid_; }

  std::vector<std::string> AffectedUuids() const override;
  std::string ToString() const override { return "<ReplaceAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  void Reset();

  std::vector<std::string> added_uuids_;
  std::string below_uuid_;
  std::vector<std::string> removed_uuids_;
  std::vector<std::string> removed_below_uuids_;
};

class SetTransformAction : public StorageAction {
 public:
  using StorageAction::StorageAction;

  // The lists must have equal length; for a uuid given twice the first transform counts.
  bool Apply(const std::vector<std::string>& uuids,
             const std::vector<proto::AffineTransform>& new_transforms);

  std::vector<std::string> AffectedUuids() const override { return uuids_; }
  std::string ToString() const override { return "<SetTransformAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  bool SetAndNotify(const std::vector<proto::AffineTransform>& transforms);

  std::vector<std::string> uuids_;
  std::vector<proto::AffineTransform> old_transforms_;
  std::vector<proto::AffineTransform> new_transforms_;
};

class SetPageBoundsAction : public StorageAction {
 public:
  SetPageBoundsAction(
      std::shared_ptr<DocumentStorage> storage,
      std::shared_ptr<EventDispatch<IElementListener>> element_listeners,
      std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners);
  ~SetPageBoundsAction() override;

  bool Apply(const proto::Rect& bounds);

  std::vector<std::string> AffectedUuids() const override { return {}; }
  std::string ToString() const override { return "<SetPageBoundsAction>"; }

 protected:
  bool UndoImpl() override;
  bool RedoImpl() override;
  void SaveToProtoImpl(proto::StorageAction* proto) const override;
  void RestoreFromProtoImpl(const proto::StorageAction& proto) override;

 private:
  // Writes `bounds` (none when `present` is false) and tells the page-property listeners.
  bool SetBounds(const proto::Rect& bounds, bool present);

  proto::Rect old_bounds_;
  proto::Rect new_bounds_;
  // Whether the page had bounds before; undo then restores "no bounds". Saved as an old
  // rectangle that is present but has no field set.
  bool had_old_bounds_ = false;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_STORAGE_STORAGE_ACTION_H_
