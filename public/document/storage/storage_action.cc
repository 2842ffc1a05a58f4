/*
 * Applies changes to a document storage so that they can be undone, redone and saved as protos.
 * Each action's Apply first records what its reversal needs, changes the storage and marks the
 * action applied; it tells no listener. Undo and Redo in the base class then guard the state, hand
 * the work to the action's UndoImpl or RedoImpl, and move the state only when that succeeds. Those
 * two change the shared storage first and notify the shared listeners afterwards, with the host as
 * source. Removal is a liveness flag, not a deletion, which is why a redo or undo can bring an
 * element back from its uuid alone.
 */
#include "public/document/storage/storage_action.h"

#include <array>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "engine/public/proto_validators.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"

namespace corvane {

// Every notification sent by these actions carries this origin, so listeners see undo and redo as
// changes made by the host.
proto::SourceDetails HostSourceDetails() {
  proto::SourceDetails source;
  source.set_origin(proto::SourceDetails::HOST);
  return source;
}

// For log text. A rectangle from (0, 0) to (10, 20) prints its corners as (0.000000, 0.000000) and
// (10.000000, 20.000000).
std::string RectToString(const proto::Rect& rect) {
  return StringPrintf("<proto::Rect from (%f, %f) to (%f, %f)>", rect.min_x(), rect.min_y(),
                      rect.max_x(), rect.max_y());
}

// ---------------------------------------------------------------------------------------
// StorageAction

StorageAction::StorageAction(std::shared_ptr<DocumentStorage> storage,
                             std::shared_ptr<EventDispatch<IElementListener>> element_listeners)
    : storage_(std::move(storage)), element_listeners_(std::move(element_listeners)) {}

StorageAction::~StorageAction() {
  // Gives up this action's shares in a fixed order, listeners before storage. Either object lives
  // on if someone else still holds a share.
  element_listeners_.reset();
  storage_.reset();
}

std::string StorageAction::ToString() const { return "<Abstract StorageAction>"; }

const char* StorageAction::StateName(State state) {
  switch (state) {
    case kUninitialized:
      return "kUninitialized";
    case kApplied:
      return "kApplied";
    case kUndone:
      return "kUndone";
  }
  // Reached when the value is none of the named states; the log lines in Undo and Redo then still
  // get a valid string.
  return "UNKNOWN";
}

bool StorageAction::Undo() {
  // Undo is accepted from kApplied alone. Calling it twice in a row undoes once: the first call
  // moves the state to kUndone, the second logs and returns false before any storage call.
  if (state_ != kApplied) {
    SLOG(kLogError, "invalid state transition for %p. Attempted undo() while in state %s",
         static_cast<const void*>(this), StateName(state_));
    return false;
  }
  // A failed UndoImpl leaves the state at kApplied, so the action still counts as applied and Undo
  // may be called again.
  if (!UndoImpl()) return false;
  state_ = kUndone;
  return true;
}

bool StorageAction::Redo() {
  // The mirror of Undo: a freshly applied action is refused here, because there is nothing undone
  // to repeat.
  if (state_ != kUndone) {
    SLOG(kLogError, "invalid state transition for %p. Attempted redo() while in state %s",
         static_cast<const void*>(this), StateName(state_));
    return false;
  }
  if (!RedoImpl()) return false;
  state_ = kApplied;
  return true;
}

void StorageAction::SaveToProto(proto::StorageAction* proto) const { SaveToProtoImpl(proto); }

void StorageAction::RestoreFromProto(const proto::StorageAction& proto, State state) {
  // The proto does not carry the state, so the caller supplies it. It is set even when the action
  // refused mismatched lists and stayed empty.
  RestoreFromProtoImpl(proto);
  state_ = state;
}

// Announces elements that have just come back to life. Call it after the liveness change, since
// the queries below ask for alive elements, and pass the result of a NotAlive call made before
// that change. A failed query ends it without an announcement, and the caller's undo or redo still
// succeeds.
void StorageAction::NotifyHostAdd(const std::vector<std::string>& uuids) {
  // Each element once, whatever the history lists.
  std::vector<std::string> listed;
  listed.reserve(uuids.size());
  {
    std::unordered_set<std::string> seen;
    for (const std::string& uuid : uuids) {
      // The set answers whether a uuid is new while the vector keeps the first-seen order: a, b, a
      // becomes a, b.
      if (seen.insert(uuid).second) listed.push_back(uuid);
    }
  }
  std::vector<proto::ElementBundle> bundles;
  if (!storage_->GetBundlesForUuids(listed, BundlePartFlags::TransformAndCompressed(),
                                    ElementStateFilter::kAlive, &bundles)) {
    return;
  }
  // An element stored without element data (only a snapshot written elsewhere holds
  // one) is left out of that query; it is announced all the same, as it is stored. (When
  // every listed element came back, none was left out.)
  size_t alive = bundles.size();
  // A short result has two possible causes, so the alive elements are counted. With three listed
  // and two bundles back, a dead third gives alive = 2 and the result is complete; a live third
  // gives alive = 3 and the second query below is needed.
  if (bundles.size() < listed.size()) {
    alive = 0;
    for (const std::string& uuid : listed) alive += storage_->IsAlive(uuid) ? 1 : 0;
  }
  if (bundles.size() < alive) {
    std::unordered_map<std::string, proto::ElementBundle> whole;
    // The full bundles are set aside by uuid, because the next query reuses the vector for its own
    // result.
    for (proto::ElementBundle& bundle : bundles) whole[bundle.uuid()] = std::move(bundle);
    if (!storage_->GetBundlesForUuids(listed, BundlePartFlags::TransformOnly(),
                                      ElementStateFilter::kAlive, &bundles)) {
      return;
    }
    // The second result decides which elements are announced and in what order. Where a full
    // bundle was set aside it replaces the transform-only one, so an element without data goes out
    // with its transform alone.
    for (proto::ElementBundle& bundle : bundles) {
      auto it = whole.find(bundle.uuid());
      if (it != whole.end()) bundle = std::move(it->second);
    }
  }
  if (!element_listeners_) return;
  // Each goes where the storage holds it: below the nearest alive element above it that
  // the listeners hold already, which is every alive element but those announced here
  // after it (the listeners know only live elements, and these come bottom first).
  // In a history the document wrote itself that is the place it recorded; a recorded
  // place is not trusted, since a snapshot written elsewhere can name any.
  std::vector<const std::string*> announced;
  announced.reserve(bundles.size());
  // These pointers refer to strings inside the bundles, so the vector must not be resized or
  // reordered until the search below is done.
  for (const proto::ElementBundle& bundle : bundles) announced.push_back(&bundle.uuid());
  const std::vector<std::string> below = storage_->FindUuidsAboveOthers(announced);
  for (size_t i = 0; i < bundles.size(); ++i) {
    const proto::SourceDetails source = HostSourceDetails();
    // One message per element, with below[i] belonging to bundles[i]. If A and B return under a
    // live C, both are announced below C: A goes in first, then B lands between A and C, which
    // gives A, B, C from the bottom.
    element_listeners_->Send(&IElementListener::ElementAdded, bundles[i], below[i], source);
  }
}

// Must run before the liveness change, as afterwards the returning elements can no longer be told
// from those that were alive all along. For a and b with b already alive it yields a, so b is not
// announced a second time.
std::vector<std::string> StorageAction::NotAlive(const std::vector<std::string>& uuids) const {
  std::vector<std::string> out;
  out.reserve(uuids.size());
  for (const std::string& uuid : uuids) {
    if (!storage_->IsAlive(uuid)) out.push_back(uuid);
  }
  return out;
}

// Unlike additions, which need a place for each element, removals go out as one message holding
// the whole list.
void StorageAction::NotifyHostRemove(const std::vector<std::string>& uuids) {
  proto::ElementIdList list;
  for (const std::string& uuid : uuids) list.add_uuids(uuid);
  const proto::SourceDetails source = HostSourceDetails();
  if (element_listeners_) element_listeners_->Send(&IElementListener::ElementsRemoved, list, source);
}

void StorageAction::NotifyHostMutate(const std::vector<std::string>& uuids,
                                     const std::vector<proto::AffineTransform>& transforms) {
  // The loop below runs over the uuids and reads the transform at the same index, so the two lists
  // must be equally long.
  Expect(uuids.size() == transforms.size(), "uuids.size() == transforms.size()",
         "NotifyHostMutate", __FILE__, __LINE__);
  proto::ElementMutation mutation;
  for (size_t i = 0; i < uuids.size(); ++i) {
    util::AppendToMutation(uuids[i], transforms[i], &mutation);
  }
  const proto::SourceDetails source = HostSourceDetails();
  if (element_listeners_) {
    element_listeners_->Send(&IElementListener::ElementsMutated, mutation, source);
  }
}

// ---------------------------------------------------------------------------------------
// AddAction

bool AddAction::Apply(const proto::ElementBundle& bundle, const std::string& below_uuid) {
  uuid_ = bundle.uuid();
  // Kept for saving. Redo does not read it, because NotifyHostAdd asks the storage for the
  // element's current place.
  below_uuid_ = below_uuid;
  // Wraps the one bundle by reference, so that it can be passed as a range of one element without
  // being copied.
  const std::array<std::reference_wrapper<const proto::ElementBundle>, 1> one{{bundle}};
  const bool ok = storage_->Add(one, below_uuid);
  // On failure the state stays as it was, so an action that was never applied cannot be undone.
  if (ok) state_ = kApplied;
  return ok;
}

bool AddAction::UndoImpl() {
  const std::vector<std::string> uuids{uuid_};
  // The element stays in the storage as dead, which lets RedoImpl revive it without its bundle.
  if (!storage_->SetLiveness(uuids, ElementState::kDead)) return false;
  NotifyHostRemove(uuids);
  return true;
}

bool AddAction::RedoImpl() {
  // Taken before the liveness change: if the element is alive already, this list is empty and the
  // listeners get no second announcement.
  const std::vector<std::string> back = NotAlive({uuid_});
  if (!storage_->SetLiveness(std::vector<std::string>{uuid_}, ElementState::kAlive)) {
    return false;
  }
  NotifyHostAdd(back);
  return true;
}

void AddAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  proto::AddAction* add = proto->mutable_add_action();
  add->set_uuid(uuid_);
  add->set_below_uuid(below_uuid_);
}

void AddAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  uuid_ = proto.add_action().uuid();
  below_uuid_ = proto.add_action().below_uuid();
}

// ---------------------------------------------------------------------------------------
// RemoveAction

bool RemoveAction::Apply(const std::vector<std::string>& uuids) {
  removed_.clear();
  // The live ones among `uuids`, each listed once: undo and redo name it once.
  std::vector<const std::string*> live;
  // Holds views into the caller's strings, as `live` holds pointers to them. Both are valid
  // because `uuids` is not changed during the call.
  std::unordered_set<std::string_view> listed;
  live.reserve(uuids.size());
  listed.reserve(uuids.size());
  for (const std::string& uuid : uuids) {
    if (storage_->IsAlive(uuid)) {
      // With a, b, a where b is dead, `live` ends up holding a once, and b is logged and skipped.
      if (listed.insert(uuid).second) live.push_back(&uuid);
    } else {
      SLOG(kLogWarning, "skipping already-dead %s", uuid.c_str());
    }
  }
  // An empty request ends here as well as one naming dead elements alone. The action then holds no
  // entries.
  if (live.empty()) {
    SLOG(kLogWarning, "cowardly refusing to remove elements that are already not alive");
    return false;
  }
  // Before the liveness change: for each removed element, the nearest live element above
  // it that stays. Undo announces the removed elements bottom first, each below that
  // element, which rebuilds their places exactly.
  std::vector<std::string> above = storage_->FindUuidsAboveOthers(live);
  if (!storage_->SetLiveness(live, ElementState::kDead)) return false;
  removed_.reserve(live.size());
  // Filled after the storage has accepted the change, so a failed Apply leaves no entries. Each
  // uuid is paired with its neighbour at the same index of `above`.
  for (size_t i = 0; i < live.size(); ++i) removed_.emplace_back(*live[i], std::move(above[i]));
  state_ = kApplied;
  return true;
}

std::vector<std::string> RemoveAction::AffectedUuids() const {
  std::vector<std::string> uuids;
  uuids.reserve(removed_.size());
  // Takes the uuids alone. The neighbour in the second half of each pair is used for saving and
  // for the log, not for undo.
  for (const auto& entry : removed_) uuids.push_back(entry.first);
  return uuids;
}

bool RemoveAction::UndoImpl() {
  const std::vector<std::string> uuids = AffectedUuids();
  // Elements that something else has already revived drop out here, so the listeners hear just of
  // those this undo brings back.
  const std::vector<std::string> back = NotAlive(uuids);
  if (!storage_->SetLiveness(uuids, ElementState::kAlive)) return false;
  NotifyHostAdd(back);
  return true;
}

bool RemoveAction::RedoImpl() {
  const std::vector<std::string> uuids = AffectedUuids();
  if (!storage_->SetLiveness(uuids, ElementState::kDead)) return false;
  NotifyHostRemove(uuids);
  return true;
}

void RemoveAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  for (const auto& entry : removed_) {
    // Set inside the loop, so an action without entries leaves the field unset. Restoring that
    // reads two empty lists of equal length and gives an empty action again.
    proto::RemoveAction* remove = proto->mutable_remove_action();
    remove->add_uuids(entry.first);
    remove->add_was_below_uuids(entry.second);
  }
}

void RemoveAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  removed_.clear();
  const proto::RemoveAction& remove = proto.remove_action();
  // The two lists are joined by position below. Three uuids with two neighbours cannot be paired,
  // so nothing is taken and the action stays empty.
  if (remove.uuids_size() != remove.was_below_uuids_size()) {
    SLOG(kLogError,
         "remove action cannot be restored from proto having %s uuids and %s was_below_uuids",
         std::to_string(remove.uuids_size()).c_str(),
         std::to_string(remove.was_below_uuids_size()).c_str());
    return;
  }
  for (int i = 0; i < remove.uuids_size(); ++i) {
    removed_.emplace_back(remove.uuids(i), remove.was_below_uuids(i));
  }
  SLOG(kLogStorage, "Remove action restored with:");
  for (const auto& entry : removed_) {
    SLOG(kLogStorage, "    %s below %s", entry.first.c_str(), entry.second.c_str());
  }
}

// ---------------------------------------------------------------------------------------
// ClearAction

bool ClearAction::Apply() {
  std::vector<proto::ElementBundle> alive;
  // Uuids are enough here: the elements keep their data in the storage while dead.
  if (!storage_->GetBundles(BundlePartFlags::UuidOnly(), ElementStateFilter::kAlive, &alive)) {
    return false;
  }
  if (alive.empty()) {
    SLOG(kLogWarning, "Clear action failed. No elements found in storage.");
    return false;
  }
  uuids_.clear();
  // Only elements alive now are recorded. With a and b alive and c removed earlier, the list is a,
  // b, and undoing the clear leaves c dead.
  for (const auto& bundle : alive) uuids_.push_back(bundle.uuid());
  const bool ok = storage_->SetLiveness(uuids_, ElementState::kDead);
  if (ok) state_ = kApplied;
  return ok;
}

bool ClearAction::UndoImpl() {
  // Read before the revival, for the same reason as in the other actions: NotifyHostAdd must get
  // the elements that were dead until now.
  const std::vector<std::string> back = NotAlive(uuids_);
  if (!storage_->SetLiveness(uuids_, ElementState::kAlive)) return false;
  NotifyHostAdd(back);
  return true;
}

bool ClearAction::RedoImpl() {
  if (!storage_->SetLiveness(uuids_, ElementState::kDead)) return false;
  NotifyHostRemove(uuids_);
  return true;
}

void ClearAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  // Created before the loop, so the field is present in the proto even when the list is empty.
  proto::ClearAction* clear = proto->mutable_clear_action();
  for (const std::string& uuid : uuids_) clear->add_uuids(uuid);
}

void ClearAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  const auto& uuids = proto.clear_action().uuids();
  uuids_.assign(uuids.begin(), uuids.end());
}

// ---------------------------------------------------------------------------------------
// ReplaceAction

void ReplaceAction::Reset() {
  added_uuids_.clear();
  below_uuid_.clear();
  removed_uuids_.clear();
  removed_below_uuids_.clear();
}

bool ReplaceAction::Apply(const std::vector<proto::ElementBundle>& bundles_to_add,
                          const std::vector<std::string>& uuids_to_remove) {
  // Clears the record first, so a call refused by one of the checks leaves an empty action, on
  // which UndoImpl and RedoImpl do nothing.
  Reset();
  if (bundles_to_add.empty()) {
    SLOG(kLogWarning, "bundles_to_add was empty. Required to have >=1 bundle.");
    return false;
  }
  if (uuids_to_remove.empty()) {
    SLOG(kLogWarning, "uuids_to_remove was empty. Required to have >=1 UUID.");
    return false;
  }
  // Everything is checked before anything changes.
  std::unordered_set<std::string> removing;
  for (const std::string& uuid : uuids_to_remove) {
    // One test covers two cases: an element that is not alive, and a uuid listed twice, whose
    // second insert fails.
    if (!storage_->IsAlive(uuid) || !removing.insert(uuid).second) {
      SLOG(kLogError, "Tried to remove element that wasn't in scene. UUID:%s", uuid.c_str());
      return false;
    }
  }
  std::unordered_set<std::string> adding;
  for (const proto::ElementBundle& bundle : bundles_to_add) {
    if (!ValidateAdd(bundle)) return false;
    if (!adding.insert(bundle.uuid()).second) {
      SLOG(kLogError, "cannot add, not all ids are unique");
      return false;
    }
  }
  std::vector<proto::ElementBundle> stored;
  // The set's order is arbitrary, which does no harm: the query is used just to learn whether any
  // of these uuids is stored.
  std::vector<std::string> add_uuids(adding.begin(), adding.end());
  // Dead elements count too. They keep their uuid for a later undo, so a new element cannot take
  // the uuid of a removed one.
  if (!storage_->GetBundlesForUuids(add_uuids, BundlePartFlags::UuidOnly(),
                                    ElementStateFilter::kAll, &stored)) {
    return false;
  }
  if (!stored.empty()) {
    SLOG(kLogError, "cannot add id %s, it already exists", stored.front().uuid().c_str());
    return false;
  }

  std::vector<proto::ElementBundle> live;
  if (!storage_->GetBundlesForUuids(uuids_to_remove, BundlePartFlags::UuidOnly(),
                                    ElementStateFilter::kAlive, &live)) {
    return false;
  }
  // Results come bottom first, so the last one is the highest element to be removed. The test for
  // empty is needed because back() on an empty vector is undefined.
  const std::string topmost = live.empty() ? std::string() : live.back().uuid();
  // Looked up while the old elements are still alive. In a stack A, B, C, D from the bottom,
  // replacing B and C gives topmost C and below_uuid_ D, so the new block goes in under D, where
  // the old elements were.
  below_uuid_ = storage_->FindUuidAbove(topmost, ElementStateFilter::kAlive);

  auto roll_back = [this]() {
    // Brings back what this call made dead; nothing was added yet.
    storage_->SetLiveness(removed_uuids_, ElementState::kAlive);
    // Comes after the revival, which still needs the list of removed uuids.
    Reset();
    return false;
  };
  for (const std::string& uuid : uuids_to_remove) {
    // Recorded before the liveness change, so the list that roll_back uses includes the element
    // whose change failed.
    removed_uuids_.push_back(uuid);
    // Looked up one at a time, after the earlier ones are dead. With A, B, C from the bottom,
    // removing A then B records B for A and C for B; removing B then A records C for both.
    removed_below_uuids_.push_back(storage_->FindUuidAbove(uuid, ElementStateFilter::kAlive));
    if (!storage_->SetLiveness(std::vector<std::string>{uuid}, ElementState::kDead)) {
      return roll_back();
    }
  }
  for (const proto::ElementBundle& bundle : bundles_to_add) added_uuids_.push_back(bundle.uuid());
  // The storage adds the block whole or not at all.
  if (!storage_->Add(bundles_to_add, below_uuid_)) return roll_back();
  state_ = kApplied;
  return true;
}

std::vector<std::string> ReplaceAction::AffectedUuids() const {
  // Added elements come first, then the removed ones, each group in the order it was recorded.
  std::vector<std::string> uuids = added_uuids_;
  uuids.insert(uuids.end(), removed_uuids_.begin(), removed_uuids_.end());
  return uuids;
}

bool ReplaceAction::UndoImpl() {
  // An action emptied by a refused restore counts as undone without a storage call, so the history
  // can step past it.
  if (added_uuids_.empty() && removed_uuids_.empty()) return true;
  if (!storage_->SetLiveness(added_uuids_, ElementState::kDead)) return false;
  NotifyHostRemove(added_uuids_);
  // Goes backwards, so the last element removed returns first. If A was removed before B, B is
  // back before A, and A can be announced below it. The condition tests i before lowering it, so
  // three entries visit 2, 1, 0 and an empty list is skipped without the unsigned index wrapping.
  for (size_t i = removed_uuids_.size(); i-- > 0;) {
    const std::vector<std::string> back = NotAlive({removed_uuids_[i]});
    if (!storage_->SetLiveness(std::vector<std::string>{removed_uuids_[i]},
                               ElementState::kAlive)) {
      return false;
    }
    // Sent within the loop, while the elements still to come are dead. Each announcement thus
    // names a neighbour the listeners already hold.
    NotifyHostAdd(back);
  }
  return true;
}

bool ReplaceAction::RedoImpl() {
  if (added_uuids_.empty() && removed_uuids_.empty()) return true;
  const std::vector<std::string> back = NotAlive(added_uuids_);
  // The new elements return before the old ones go, the reverse of UndoImpl, so the listeners
  // briefly hold both sets.
  if (!storage_->SetLiveness(added_uuids_, ElementState::kAlive)) return false;
  NotifyHostAdd(back);
  if (!storage_->SetLiveness(removed_uuids_, ElementState::kDead)) return false;
  NotifyHostRemove(removed_uuids_);
  return true;
}

void ReplaceAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  proto::ReplaceAction* replace = proto->mutable_replace_action();
  for (const std::string& uuid : added_uuids_) replace->add_uuids_to_add(uuid);
  replace->set_below_uuid(below_uuid_);
  for (const std::string& uuid : removed_uuids_) replace->add_uuids_to_remove(uuid);
  for (const std::string& uuid : removed_below_uuids_) replace->add_was_below_uuids(uuid);
}

void ReplaceAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  // Emptied before the size check, so a refused proto leaves none of the earlier data behind.
  Reset();
  const proto::ReplaceAction& replace = proto.replace_action();
  // Undo reads the two removal lists at the same positions.
  if (replace.uuids_to_remove_size() != replace.was_below_uuids_size()) {
    SLOG(kLogError,
         "replace action cannot be restored from proto having %s uuids_to_remove and %s "
         "was_below_uuids",
         std::to_string(replace.uuids_to_remove_size()).c_str(),
         std::to_string(replace.was_below_uuids_size()).c_str());
    return;
  }
  added_uuids_.assign(replace.uuids_to_add().begin(), replace.uuids_to_add().end());
  below_uuid_ = replace.below_uuid();
  removed_uuids_.assign(replace.uuids_to_remove().begin(), replace.uuids_to_remove().end());
  removed_below_uuids_.assign(replace.was_below_uuids().begin(),
                              replace.was_below_uuids().end());
}

// ---------------------------------------------------------------------------------------
// SetTransformAction

bool SetTransformAction::Apply(const std::vector<std::string>& uuids,
                               const std::vector<proto::AffineTransform>& new_transforms) {
  Expect(uuids.size() == new_transforms.size(), "uuids.size() == new_transforms.size()", "Apply",
         __FILE__, __LINE__);
  std::unordered_map<std::string, const proto::AffineTransform*> requested;
  // The storage answers in its own order, so the requested transforms are found again by uuid.
  // emplace keeps the first entry: a listed twice with T1 and T2 gets T1. The pointers stay valid
  // as long as the caller's vector is unchanged.
  for (size_t i = 0; i < uuids.size(); ++i) requested.emplace(uuids[i], &new_transforms[i]);

  std::vector<proto::ElementBundle> current;
  if (!storage_->GetBundlesForUuids(uuids, BundlePartFlags::TransformOnly(),
                                    ElementStateFilter::kAlive, &current)) {
    return false;
  }
  // Keyed by uuid, bottom first.
  std::vector<const proto::ElementBundle*> found;
  std::unordered_set<std::string> seen;
  for (const proto::ElementBundle& bundle : current) {
    if (seen.insert(bundle.uuid()).second) found.push_back(&bundle);
  }
  // A shortfall is logged but does not stop the action. With three requested and one of them dead,
  // the other two are transformed. A uuid listed twice also makes the counts differ.
  if (found.size() != uuids.size()) {
    SLOG(kLogWarning, "could not get the set of current transforms!");
    SLOG(kLogWarning, "requested %s transforms, found %s", std::to_string(uuids.size()).c_str(),
         std::to_string(found.size()).c_str());
  }
  if (found.empty()) {
    SLOG(kLogWarning, "SetTransformAction failed. No elements found to transform.");
    return false;
  }
  // Replaced only after the checks, so a refused call keeps the earlier record. The three lists
  // are filled together and share one index.
  uuids_.clear();
  old_transforms_.clear();
  new_transforms_.clear();
  for (const proto::ElementBundle* bundle : found) {
    uuids_.push_back(bundle->uuid());
    // Copied from the query made before the write below, as the storage's own value is about to be
    // replaced.
    old_transforms_.push_back(bundle->transform());
    new_transforms_.push_back(*requested.at(bundle->uuid()));
  }
  const bool ok = storage_->SetTransforms(uuids_, new_transforms_);
  if (ok) state_ = kApplied;
  return ok;
}

// The common path of undo and redo, which differ in the list they pass. The lists hold complete
// transforms rather than differences, so undo writes the old values back and needs no inverse.
// Each transform belongs to the uuid at the same index.
bool SetTransformAction::SetAndNotify(const std::vector<proto::AffineTransform>& transforms) {
  if (uuids_.empty()) return true;  // A restored action without data changes nothing.
  if (!storage_->SetTransforms(uuids_, transforms)) return false;
  NotifyHostMutate(uuids_, transforms);
  return true;
}

bool SetTransformAction::UndoImpl() { return SetAndNotify(old_transforms_); }

bool SetTransformAction::RedoImpl() { return SetAndNotify(new_transforms_); }

void SetTransformAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  proto::SetTransformAction* set = proto->mutable_set_transform_action();
  for (const std::string& uuid : uuids_) set->add_uuids(uuid);
  for (const auto& t : old_transforms_) *set->add_old_transforms() = t;
  for (const auto& t : new_transforms_) *set->add_new_transforms() = t;
}

void SetTransformAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  // Cleared before the sizes are compared: two uuids with two old transforms and one new are
  // refused, and the empty list then makes SetAndNotify succeed without a storage call.
  uuids_.clear();
  old_transforms_.clear();
  new_transforms_.clear();
  const proto::SetTransformAction& set = proto.set_transform_action();
  // Undo and redo hand the uuids and one transform list together to the storage.
  if (set.uuids_size() != set.old_transforms_size() ||
      set.uuids_size() != set.new_transforms_size()) {
    SLOG(kLogError,
         "set transform action cannot be restored from proto having %s uuids, %s old transforms "
         "and %s new transforms",
         std::to_string(set.uuids_size()).c_str(), std::to_string(set.old_transforms_size()).c_str(),
         std::to_string(set.new_transforms_size()).c_str());
    return;
  }
  uuids_.assign(set.uuids().begin(), set.uuids().end());
  old_transforms_.assign(set.old_transforms().begin(), set.old_transforms().end());
  new_transforms_.assign(set.new_transforms().begin(), set.new_transforms().end());
}

// ---------------------------------------------------------------------------------------
// SetPageBoundsAction

SetPageBoundsAction::SetPageBoundsAction(
    std::shared_ptr<DocumentStorage> storage,
    std::shared_ptr<EventDispatch<IElementListener>> element_listeners,
    std::shared_ptr<EventDispatch<IPagePropertiesListener>> page_properties_listeners)
    : StorageAction(std::move(storage), std::move(element_listeners)),
      page_properties_listeners_(std::move(page_properties_listeners)) {}

// Runs before the base destructor, so this share is released ahead of the element listeners and
// the storage.
SetPageBoundsAction::~SetPageBoundsAction() { page_properties_listeners_.reset(); }

bool SetPageBoundsAction::Apply(const proto::Rect& bounds) {
  new_bounds_ = bounds;
  // The whole set of properties is read, one field changed and the set written back, so the other
  // page properties survive.
  proto::PageProperties properties = storage_->GetPageProperties();
  // Needed beside old_bounds_, because reading an unset field yields an empty rectangle that
  // cannot be told from a stored one.
  had_old_bounds_ = properties.has_page_bounds();
  old_bounds_ = properties.page_bounds();
  SLOG(kLogDocumentApply, "applying SetPageBoundsAction from %s to %s",
       RectToString(old_bounds_).c_str(), RectToString(bounds).c_str());
  *properties.mutable_page_bounds() = bounds;
  const bool ok = storage_->SetPageProperties(properties);
  if (ok) state_ = kApplied;
  return ok;
}

bool SetPageBoundsAction::SetBounds(const proto::Rect& bounds, bool present) {
  // Read afresh rather than kept from Apply, so other page properties changed since then are not
  // rolled back with the bounds.
  proto::PageProperties properties = storage_->GetPageProperties();
  if (present) {
    *properties.mutable_page_bounds() = bounds;
  } else {
    // Removes the field instead of storing an empty rectangle, so a later has_page_bounds() is
    // false, as it was before the action.
    properties.clear_page_bounds();
  }
  if (!storage_->SetPageProperties(properties)) return false;
  // Without bounds the listeners get the empty rectangle, which has no area: the page's
  // starting state.
  const proto::Rect sent = present ? bounds : proto::Rect();
  const proto::SourceDetails source = HostSourceDetails();
  if (page_properties_listeners_) {
    page_properties_listeners_->Send(&IPagePropertiesListener::PageBoundsChanged, sent, source);
  }
  return true;
}

// Passes the recorded flag along, so undoing the first bounds a page ever had takes them away
// again.
bool SetPageBoundsAction::UndoImpl() { return SetBounds(old_bounds_, had_old_bounds_); }

// Always present, since Apply sets bounds whatever the page had before.
bool SetPageBoundsAction::RedoImpl() { return SetBounds(new_bounds_, true); }

void SetPageBoundsAction::SaveToProtoImpl(proto::StorageAction* proto) const {
  proto::SetPageBoundsAction* set = proto->mutable_set_page_bounds_action();
  if (had_old_bounds_) {
    *set->mutable_old_bounds() = old_bounds_;
  } else {
    // Leaves the field present but empty. It takes zero bytes, which RestoreFromProtoImpl reads as
    // a page without bounds.
    set->mutable_old_bounds()->Clear();
  }
  *set->mutable_new_bounds() = new_bounds_;
}

void SetPageBoundsAction::RestoreFromProtoImpl(const proto::StorageAction& proto) {
  const proto::SetPageBoundsAction& set = proto.set_page_bounds_action();
  old_bounds_ = set.old_bounds();
  new_bounds_ = set.new_bounds();
  // An old rectangle without any field stands for "no bounds".
  had_old_bounds_ = set.old_bounds().ByteSizeLong() != 0;
}

}  // namespace corvane
