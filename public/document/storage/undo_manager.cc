/*
 * Moves owned actions between an undo and a redo stack and rebuilds both from a snapshot. Undo and
 * Redo take the newest action off its stack, run it, and put it on the other stack only if it
 * succeeded. Loading creates an empty action for each entry and lets it restore itself without
 * running it. Push, Undo, Redo, SetEnabled and loading finish in UpdateState, which tells the
 * document listeners when an answer differs from the last one.
 */
#include "public/document/storage/undo_manager.h"

#include <utility>

#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

// Keep this list in step with ActionFromProto: a kind known only there would be created at load
// and then dropped by Restored.
bool HasKnownMember(const proto::StorageAction& action) {
  return action.has_add_action() || action.has_remove_action() || action.has_clear_action() ||
         action.has_replace_action() || action.has_set_transform_action() ||
         action.has_set_page_bounds_action();
}

// An action whose data could not be restored (the action logged why) saves back to an
// entry without any member: it would be skipped at the next load anyway, so it is
// dropped now and the history reads the same after every save and load.
bool Restored(const StorageAction& action) {
  proto::StorageAction saved;
  action.SaveToProto(&saved);
  return HasKnownMember(saved);
}

}  // namespace

UndoManager::UndoManager(
    std::shared_ptr<EventDispatch<IDocumentListener>> document_listeners,
    std::shared_ptr<EventDispatch<IElementListener>> element_listeners,
    std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners,
    std::shared_ptr<DocumentStorage> storage)
    : document_listeners_(std::move(document_listeners)),
      element_listeners_(std::move(element_listeners)),
      page_properties_listeners_(std::move(page_properties_listeners)),
      storage_(std::move(storage)) {}

UndoManager::~UndoManager() = default;

// The members hold the answers last reported, both false at the start: the first push reports (1,
// 0), a second one nothing. They are set before Send, so a listener that calls back in is compared
// with the new answers.
void UndoManager::UpdateState() {
  const bool can_undo = CanUndo();
  const bool can_redo = CanRedo();
  if (can_undo == can_undo_ && can_redo == can_redo_) return;
  can_undo_ = can_undo;
  can_redo_ = can_redo;
  if (document_listeners_) {
    document_listeners_->Send(&IDocumentListener::UndoRedoStateChanged, can_undo, can_redo);
  }
}

void UndoManager::Push(std::unique_ptr<StorageAction>&& action) {
  // Returning before the move leaves the action with the caller, and a null action does not cost
  // the redo stack.
  if (!enabled_ || !action) return;
  redo_stack_.clear();
  undo_stack_.push_back(std::move(action));
  UpdateState();
}

bool UndoManager::Undo() {
  if (!enabled_ || undo_stack_.empty()) return false;
  std::unique_ptr<StorageAction> action = std::move(undo_stack_.back());
  undo_stack_.pop_back();
  const bool undone = action->Undo();
  if (undone) redo_stack_.push_back(std::move(action));
  // After a success the pointer is already empty. After a failure this destroys the action before
  // the listeners hear of the change.
  action.reset();
  UpdateState();
  return undone;
}

bool UndoManager::Redo() {
  if (!enabled_ || redo_stack_.empty()) return false;
  std::unique_ptr<StorageAction> action = std::move(redo_stack_.back());
  redo_stack_.pop_back();
  const bool redone = action->Redo();
  if (redone) undo_stack_.push_back(std::move(action));
  action.reset();
  UpdateState();
  return redone;
}

// Turning the history off with actions stored reports (0, 0), and turning it on again reports what
// the untouched stacks allow.
void UndoManager::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateState();
}

void UndoManager::WriteToSnapshot(proto::Snapshot* snapshot) const {
  for (const auto& action : undo_stack_) {
    SLOG(kLogStorage, "Saving %s into snapshot undoables", action->ToString().c_str());
    action->SaveToProto(snapshot->add_undo_actions());
  }
  for (const auto& action : redo_stack_) {
    SLOG(kLogStorage, "Saving %s into snapshot redoables", action->ToString().c_str());
    action->SaveToProto(snapshot->add_redo_actions());
  }
}

void UndoManager::ReadFromSnapshot(const proto::Snapshot& snapshot) {
  undo_stack_.clear();
  redo_stack_.clear();
  for (const proto::StorageAction& entry : snapshot.undo_actions()) {
    SLOG(kLogStorage, "Pushing something onto undo stack");
    std::unique_ptr<StorageAction> action = ActionFromProto(entry);
    if (!action) continue;
    action->RestoreFromProto(entry, StorageAction::kApplied);
    // Checked after the restore, because only then does the action show whether it has data to
    // save.
    if (!Restored(*action)) continue;
    undo_stack_.push_back(std::move(action));
  }
  for (const proto::StorageAction& entry : snapshot.redo_actions()) {
    SLOG(kLogStorage, "Pushing something onto redo stack");
    std::unique_ptr<StorageAction> action = ActionFromProto(entry);
    if (!action) continue;
    action->RestoreFromProto(entry, StorageAction::kUndone);
    if (!Restored(*action)) continue;
    redo_stack_.push_back(std::move(action));
  }
  // Called once, after both lists, so listeners never see the emptied or half-filled stacks.
  // Loading works while disabled too, but both answers then stay false.
  UpdateState();
}

// The tests run in a fixed order, so an entry with several members becomes the first kind listed
// here. The result holds no data until the caller restores it; null tells the caller to skip the
// entry.
std::unique_ptr<StorageAction> UndoManager::ActionFromProto(
    const proto::StorageAction& action) const {
  if (action.has_add_action()) {
    return std::make_unique<AddAction>(storage_, element_listeners_);
  }
  if (action.has_remove_action()) {
    return std::make_unique<RemoveAction>(storage_, element_listeners_);
  }
  if (action.has_clear_action()) {
    return std::make_unique<ClearAction>(storage_, element_listeners_);
  }
  if (action.has_replace_action()) {
    return std::make_unique<ReplaceAction>(storage_, element_listeners_);
  }
  if (action.has_set_transform_action()) {
    return std::make_unique<SetTransformAction>(storage_, element_listeners_);
  }
  if (action.has_set_page_bounds_action()) {
    return std::make_unique<SetPageBoundsAction>(storage_, element_listeners_,
                                                 page_properties_listeners_);
  }
  SLOG(kLogError, "No known action found in StorageAction proto.");
  return nullptr;
}

}  // namespace corvane
