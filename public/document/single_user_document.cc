/*
 * Implements a document whose edits go to a DocumentStorage and can be undone. An element edit
 * takes the mutex through a guard, applies a storage action, hands that action to the undo manager
 * and then checks whether the document turned empty or stopped being so. Undo and redo take the
 * same path with an action the manager already holds. What the manager and the actions announce on
 * the way waits in the relay and goes out when the guard ends, so a hook's queued reports are
 * delivered before the hook returns to its caller. The mutex covers the relay's queue as well as
 * the last reported emptiness.
 */
#include "public/document/single_user_document.h"

#include <utility>

#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"
#include "public/document/storage/storage_action.h"

namespace corvane {

// The undo manager and the actions announce their changes to three dispatchers of this
// relay instead of the document's own. The relay queues every call (arguments copied)
// while the document's mutex is held; the guard hands the queue to the document's
// dispatchers, in order, once the mutex is released. A listener therefore never runs
// under the mutex and may call back into the document.
class SingleUserDocument::DeferredRelay : public IElementListener,
                                          public IPagePropertiesListener,
                                          public IDocumentListener {
 public:
  DeferredRelay(std::shared_ptr<EventDispatch<IDocumentListener>> document_listeners,
                std::shared_ptr<EventDispatch<IElementListener>> element_listeners,
                std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_listeners)
      : document_in_(std::make_shared<EventDispatch<IDocumentListener>>()),
        element_in_(std::make_shared<EventDispatch<IElementListener>>()),
        page_in_(std::make_shared<EventDispatch<IPagePropertiesListener>>()),
        document_out_(std::move(document_listeners)),
        element_out_(std::move(element_listeners)),
        page_out_(std::move(page_listeners)) {
    // Each base has a RegisterOnDispatch of its own, so the calls must name the base; an
    // unqualified call would be ambiguous.
    IDocumentListener::RegisterOnDispatch(document_in_);
    IElementListener::RegisterOnDispatch(element_in_);
    IPagePropertiesListener::RegisterOnDispatch(page_in_);
  }

  // Runs before the members are destroyed, so the incoming dispatchers still exist while the relay
  // leaves them.
  ~DeferredRelay() override {
    IDocumentListener::UnregisterFromAll();
    IElementListener::UnregisterFromAll();
    IPagePropertiesListener::UnregisterFromAll();
  }

  const std::shared_ptr<EventDispatch<IDocumentListener>>& document_in() const {
    return document_in_;
  }
  const std::shared_ptr<EventDispatch<IElementListener>>& element_in() const {
    return element_in_;
  }
  const std::shared_ptr<EventDispatch<IPagePropertiesListener>>& page_in() const {
    return page_in_;
  }

  // Rebinds just the relay's own incoming dispatchers; the outgoing ones belong to the document.
  void BindToCurrentThread() {
    document_in_->thread_checker().BindToCurrentThread();
    element_in_->thread_checker().BindToCurrentThread();
    page_in_->thread_checker().BindToCurrentThread();
  }

  // Takes the queued calls; called with the document's mutex held.
  std::vector<std::function<void()>> Take() { return std::move(pending_); }

  void UndoRedoStateChanged(bool can_undo, bool can_redo) override {
    // The queued call holds its own reference to the dispatcher. Naming the member in the lambda
    // would capture `this` instead, and the call would then depend on the relay still being there
    // when it finally runs.
    auto out = document_out_;
    pending_.push_back([out, can_undo, can_redo]() {
      out->Send(&IDocumentListener::UndoRedoStateChanged, can_undo, can_redo);
    });
  }
  void EmptyStatusChanged(bool is_empty) override {
    auto out = document_out_;
    pending_.push_back(
        [out, is_empty]() { out->Send(&IDocumentListener::EmptyStatusChanged, is_empty); });
  }

  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override {
    // The references are good only during this call, while the queued call runs later, so it must
    // own its bundle, uuid and source.
    auto out = element_out_;
    pending_.push_back([out, bundle, below_uuid, source]() {
      out->Send(&IElementListener::ElementAdded, bundle, below_uuid, source);
    });
  }
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override {
    auto out = element_out_;
    pending_.push_back([out, mutation, source]() {
      out->Send(&IElementListener::ElementsMutated, mutation, source);
    });
  }
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override {
    auto out = element_out_;
    pending_.push_back([out, removed, source]() {
      out->Send(&IElementListener::ElementsRemoved, removed, source);
    });
  }

  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override {
    auto out = page_out_;
    pending_.push_back([out, bounds, source]() {
      out->Send(&IPagePropertiesListener::PageBoundsChanged, bounds, source);
    });
  }
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override {
    auto out = page_out_;
    pending_.push_back([out, color, source]() {
      out->Send(&IPagePropertiesListener::BackgroundColorChanged, color, source);
    });
  }
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override {
    auto out = page_out_;
    pending_.push_back([out, image, source]() {
      out->Send(&IPagePropertiesListener::BackgroundImageChanged, image, source);
    });
  }
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override {
    auto out = page_out_;
    pending_.push_back([out, border, source]() {
      out->Send(&IPagePropertiesListener::BorderChanged, border, source);
    });
  }
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override {
    auto out = page_out_;
    pending_.push_back(
        [out, grid, source]() { out->Send(&IPagePropertiesListener::GridChanged, grid, source); });
  }

 private:
  // The undo manager and the actions send to the three `_in_` dispatchers, where the relay is
  // registered; the queued calls send to the three `_out_` ones, which are the document's. Mixing
  // them up would either bypass the queue or feed the relay its own calls.
  std::shared_ptr<EventDispatch<IDocumentListener>> document_in_;
  std::shared_ptr<EventDispatch<IElementListener>> element_in_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_in_;
  std::shared_ptr<EventDispatch<IDocumentListener>> document_out_;
  std::shared_ptr<EventDispatch<IElementListener>> element_out_;
  std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_out_;
  // Calls in the order they were announced. Guarded by the document's mutex; Take() moves the
  // content out and leaves the queue empty for the next guard.
  std::vector<std::function<void()>> pending_;
};

// Holds the mutex for its scope; on leaving it releases the mutex and then delivers what
// was queued meanwhile.
class SingleUserDocument::Guard {
 public:
  // The mutex is not recursive, so a method that holds a guard must not call another one that
  // takes a guard. That is why Record and NotifyIfEmptyStatusChanged take none and rely on their
  // caller's.
  explicit Guard(SingleUserDocument* document) : document_(document), lock_(document->mutex_) {}
  // The queue is taken before unlocking because the mutex protects it; from then on another thread
  // may fill it afresh. A method's return value is computed before its guard ends, so it shows the
  // state from before any listener ran.
  ~Guard() {
    std::vector<std::function<void()>> pending = document_->relay_->Take();
    lock_.unlock();
    for (auto& call : pending) call();
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  SingleUserDocument* document_;
  std::unique_lock<std::mutex> lock_;
};

// Members are initialised in the order the header declares them: storage, relay, undo manager,
// emptiness. The undo manager needs the relay's dispatchers and the storage, so moving its
// declaration above either would hand it members not yet built. The parameter is moved from at
// once, hence `storage_` in the later initialisers.
SingleUserDocument::SingleUserDocument(std::shared_ptr<DocumentStorage> storage)
    : storage_(std::move(storage)),
      relay_(std::make_unique<DeferredRelay>(document_listeners(), element_listeners(),
                                             page_properties_listeners())),
      undo_manager_(relay_->document_in(), relay_->element_in(), relay_->page_in(), storage_),
      is_empty_(storage_->IsEmpty()) {}

SingleUserDocument::SingleUserDocument(std::shared_ptr<DocumentStorage> storage,
                                       const proto::Snapshot& snapshot)
    : SingleUserDocument(std::move(storage)) {
  Guard guard(this);
  if (storage_->SupportsSnapshots()) storage_->ReadFromSnapshot(snapshot);
  undo_manager_.ReadFromSnapshot(snapshot);
  // Set directly, without a report, so that later changes are compared with the loaded state. With
  // a and b loaded this becomes false, and removing both then reports EmptyStatusChanged(1); left
  // at true, that removal would go unreported.
  is_empty_ = storage_->IsEmpty();
}

SingleUserDocument::SingleUserDocument(std::shared_ptr<DocumentStorage> storage,
                                       proto::Snapshot&& snapshot)
    : SingleUserDocument(std::move(storage)) {
  Guard guard(this);
  // The storage takes only the element bundles; the undo and redo lists stay for the
  // undo manager.
  if (storage_->SupportsSnapshots()) storage_->ReadFromSnapshot(std::move(snapshot));
  undo_manager_.ReadFromSnapshot(snapshot);
  is_empty_ = storage_->IsEmpty();
}

SingleUserDocument::~SingleUserDocument() = default;

std::string SingleUserDocument::ToString() const {
  return StringPrintf("<SingleUserDocument with %s>", storage_->ToString().c_str());
}

// The check and the undo share one guard, so no other thread can use up the last action between
// them.
void SingleUserDocument::Undo() {
  Guard guard(this);
  if (!undo_manager_.CanUndo()) {
    SLOG(kLogError, "cannot undo");
    return;
  }
  undo_manager_.Undo();
  // Comes last, so listeners hear the emptiness after the undone change. Undoing the only add
  // gives ElementsRemoved, UndoRedoStateChanged(0, 1), EmptyStatusChanged(1).
  NotifyIfEmptyStatusChanged();
}

void SingleUserDocument::Redo() {
  Guard guard(this);
  if (!undo_manager_.CanRedo()) {
    SLOG(kLogError, "cannot redo");
    return;
  }
  undo_manager_.Redo();
  NotifyIfEmptyStatusChanged();
}

bool SingleUserDocument::CanUndo() {
  Guard guard(this);
  return undo_manager_.CanUndo();
}

bool SingleUserDocument::CanRedo() {
  Guard guard(this);
  return undo_manager_.CanRedo();
}

// The lists survive while undo is disabled; just the reported state changes. With one action to
// undo and one to redo, disabling reports (0, 0) and enabling again reports (1, 1).
void SingleUserDocument::SetUndoEnabled(bool enabled) {
  Guard guard(this);
  undo_manager_.SetEnabled(enabled);
}

bool SingleUserDocument::IsEmpty() { return storage_->IsEmpty(); }

proto::PageProperties SingleUserDocument::GetPageProperties() {
  Guard guard(this);
  return storage_->GetPageProperties();
}

// Both parts are written under one guard, so the undo and redo lists fit the elements saved beside
// them. `without_undo` also goes to the storage, which then leaves out the dead elements, as just
// the lists could bring those back.
proto::Snapshot SingleUserDocument::GetSnapshot(bool without_undo) {
  Guard guard(this);
  proto::Snapshot snapshot;
  if (storage_->SupportsSnapshots()) storage_->WriteToSnapshot(&snapshot, without_undo);
  if (!without_undo) undo_manager_.WriteToSnapshot(&snapshot);
  return snapshot;
}

std::vector<std::shared_ptr<const proto::ElementBundle>> SingleUserDocument::GetLiveElements() {
  Guard guard(this);
  if (!storage_->SupportsSnapshots()) return {};
  return storage_->GetAliveElements();
}

void SingleUserDocument::Record(std::unique_ptr<StorageAction> action) {
  // While undo is disabled the manager leaves the action here; it dies at the end of
  // this scope and its edit stays applied for good.
  undo_manager_.Push(std::move(action));
}

bool SingleUserDocument::StorageAdd(const proto::ElementBundle& bundle,
                                    const std::string& below_uuid) {
  Guard guard(this);
  auto action = std::make_unique<AddAction>(storage_, relay_->element_in());
  // A refused edit returns before Record, so the undo and redo lists stay as they were: an add
  // below an unknown uuid keeps an earlier redo possible.
  if (!action->Apply(bundle, below_uuid)) return false;
  Record(std::move(action));
  // After Record, so a first add reports UndoRedoStateChanged(1, 0) and then
  // EmptyStatusChanged(0).
  NotifyIfEmptyStatusChanged();
  return true;
}

// Finds the uuid below which listeners should place an element. They know no dead elements, so a
// dead `below_uuid` is replaced by the nearest live element above `uuid` itself, which must
// therefore be stored already. With a, b, d stored and b dead, c added below b yields d.
std::string SingleUserDocument::StoredBelow(const std::string& uuid,
                                            const std::string& below_uuid) {
  Guard guard(this);
  if (below_uuid.empty() || storage_->IsAlive(below_uuid)) return below_uuid;
  return storage_->FindUuidAbove(uuid, ElementStateFilter::kAlive);
}

bool SingleUserDocument::StorageSetTransforms(const proto::ElementMutation& mutation) {
  Guard guard(this);
  std::vector<std::string> uuids;
  std::vector<proto::AffineTransform> transforms;
  const int pairs = mutation.uuids_size();
  uuids.reserve(pairs);
  transforms.reserve(pairs);
  // The uuids set the count: entry i of one list belongs to entry i of the other, and surplus
  // transforms are ignored.
  for (int i = 0; i < pairs; ++i) {
    uuids.push_back(mutation.uuids(i));
    // The document has checked that the counts match; an absent transform reads as the
    // identity rather than past the end.
    transforms.push_back(i < mutation.transforms_size() ? mutation.transforms(i)
                                                        : proto::AffineTransform());
  }
  auto action = std::make_unique<SetTransformAction>(storage_, relay_->element_in());
  if (!action->Apply(uuids, transforms)) return false;
  Record(std::move(action));
  NotifyIfEmptyStatusChanged();
  return true;
}

bool SingleUserDocument::StorageRemove(const std::vector<std::string>& uuids) {
  Guard guard(this);
  auto action = std::make_unique<RemoveAction>(storage_, relay_->element_in());
  if (!action->Apply(uuids)) return false;
  Record(std::move(action));
  NotifyIfEmptyStatusChanged();
  return true;
}

bool SingleUserDocument::StorageRemoveAll(proto::ElementIdList* removed) {
  Guard guard(this);
  auto action = std::make_unique<ClearAction>(storage_, relay_->element_in());
  if (!action->Apply()) return false;
  // Must come before Record, which moves the action away. On an empty document Apply fails first
  // and `removed` is left untouched.
  for (const std::string& uuid : action->AffectedUuids()) removed->add_uuids(uuid);
  Record(std::move(action));
  NotifyIfEmptyStatusChanged();
  return true;
}

bool SingleUserDocument::StorageReplace(const std::vector<proto::ElementBundle>& bundles_to_add,
                                        const std::vector<std::string>& uuids_to_remove,
                                        proto::ElementIdList* removed, std::string* below_uuid) {
  Guard guard(this);
  auto action = std::make_unique<ReplaceAction>(storage_, relay_->element_in());
  if (!action->Apply(bundles_to_add, uuids_to_remove)) return false;
  // Reported in the caller's order, not the stacking order. Replacing {c, b} in a, b, c, d by e1
  // and e2 lists c, b as removed and gives d as the uuid below which both new elements go.
  for (const std::string& uuid : uuids_to_remove) removed->add_uuids(uuid);
  *below_uuid = action->BelowUuid();
  Record(std::move(action));
  NotifyIfEmptyStatusChanged();
  return true;
}

// Creates no action, so a pending redo stays available after the page changes its properties.
bool SingleUserDocument::StorageSetPageProperties(const proto::PageProperties& properties) {
  Guard guard(this);
  return storage_->SetPageProperties(properties);
}

// Recorded like an element edit, so it drops the redo list. The action also gets the page
// dispatcher, through which its undo announces the former bounds: from 100 to 200 and back
// announces 100. Elements are not touched, so emptiness needs no check.
bool SingleUserDocument::StorageSetPageBounds(const proto::Rect& bounds) {
  Guard guard(this);
  auto action =
      std::make_unique<SetPageBoundsAction>(storage_, relay_->element_in(), relay_->page_in());
  if (!action->Apply(bounds)) return false;
  Record(std::move(action));
  return true;
}

// Compares with the last known value, so an edit that leaves emptiness as it was, such as
// replacing the only element, reports nothing.
void SingleUserDocument::NotifyIfEmptyStatusChanged() {
  const bool is_empty = storage_->IsEmpty();
  if (is_empty == is_empty_) return;
  // Through the relay, so that it is delivered after the mutex is released.
  relay_->EmptyStatusChanged(is_empty);
  is_empty_ = is_empty;
}

void SingleUserDocument::BindToCurrentThread() {
  Document::BindToCurrentThread();
  // The relay's incoming dispatchers have thread checkers of their own, and the undo manager and
  // actions send through them, so they have to move to the new thread too.
  relay_->BindToCurrentThread();
}

}  // namespace corvane
