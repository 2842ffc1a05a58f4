#include "public/document/storage/in_memory_storage.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "public/fingerprint/fingerprint.h"

namespace corvane {

bool InMemoryStorage::AttachBundle(const std::string& uuid, BundlePartFlags flags,
                                   proto::ElementBundle* bundle) {
  auto it = bundles_.find(uuid);
  if (!index_.Contains(uuid) || it == bundles_.end()) {
    SLOG(kLogWarning, "not attaching bundle for id %s, id not found", uuid.c_str());
    return false;
  }
  bundle->set_uuid(uuid);
  const proto::ElementBundle& stored = *it->second;
  bool ok = true;
  if (flags.transform) {
    if (stored.has_transform()) {
      *bundle->mutable_transform() = stored.transform();
    } else {
      SLOG(kLogWarning, "not attaching bundle for id %s, missing transform data", uuid.c_str());
      ok = false;
    }
  }
  if (flags.compressed) {
    if (stored.has_element()) {
      *bundle->mutable_element() = stored.element();
    } else {
      SLOG(kLogWarning, "not attaching bundle for id %s, missing compressed data", uuid.c_str());
      ok = false;
    }
  }
  if (flags.uncompressed) {
    if (stored.has_uncompressed_element()) {
      *bundle->mutable_uncompressed_element() = stored.uncompressed_element();
    } else {
      SLOG(kLogWarning, "not attaching bundle for id %s, missing uncompressed data",
           uuid.c_str());
      ok = false;
    }
  }
  return ok;
}

void InMemoryStorage::CollectBundles(const std::vector<std::string>& ordered,
                                     BundlePartFlags flags, ElementStateFilter filter,
                                     std::vector<proto::ElementBundle>* bundles) {
  for (const std::string& uuid : ordered) {
    auto state = element_states_.find(uuid);
    if (state == element_states_.end() || !StateMatches(filter, state->second)) continue;
    proto::ElementBundle bundle;
    if (AttachBundle(uuid, flags, &bundle)) bundles->push_back(std::move(bundle));
  }
}

bool InMemoryStorage::GetBundles(BundlePartFlags flags, ElementStateFilter filter,
                                 std::vector<proto::ElementBundle>* bundles) {
  bundles->clear();
  CollectBundles(index_.OrderedIds(), flags, filter, bundles);
  return true;
}

bool InMemoryStorage::GetBundlesForUuids(const std::vector<const std::string*>& uuids,
                                         BundlePartFlags flags, ElementStateFilter filter,
                                         std::vector<proto::ElementBundle>* bundles) {
  bundles->clear();
  // Sorted by z-index, bottom first, each position looked up once.
  index_.RefreshZIndexCache();
  const auto& positions = index_.position_cache();
  std::vector<std::pair<uint32_t, const std::string*>> held;
  held.reserve(uuids.size());
  for (const std::string* uuid : uuids) {
    auto it = positions.find(*uuid);
    if (it != positions.end() && index_.Contains(*uuid)) held.emplace_back(it->second, uuid);
  }
  std::sort(held.begin(), held.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> ordered;
  ordered.reserve(held.size());
  for (const auto& entry : held) ordered.push_back(*entry.second);
  CollectBundles(ordered, flags, filter, bundles);
  return true;
}

bool InMemoryStorage::IsAlive(const std::string& uuid) {
  auto it = element_states_.find(uuid);
  return index_.Contains(uuid) && it != element_states_.end() &&
         it->second == ElementState::kAlive;
}

bool InMemoryStorage::SetPageProperties(const proto::PageProperties& properties) {
  page_properties_ = properties;
  return true;
}

proto::PageProperties InMemoryStorage::GetPageProperties() { return page_properties_; }

bool InMemoryStorage::IsEmpty() { return alive_count_ == 0; }

bool InMemoryStorage::Add(const std::vector<const proto::ElementBundle*>& bundles,
                          const std::string& below_id) {
  for (const proto::ElementBundle* bundle : bundles) {
    if (index_.Contains(bundle->uuid())) {
      SLOG(kLogError, "cannot add id %s, it already exists", bundle->uuid().c_str());
      return false;
    }
  }
  if (!below_id.empty() && !index_.Contains(below_id)) {
    SLOG(kLogError, "cannot add below unknown id %s", below_id.c_str());
    return false;
  }
  // The checked range form refuses repeated uuids; the index would end the process.
  std::unordered_set<std::string> seen;
  for (const proto::ElementBundle* bundle : bundles) {
    if (!seen.insert(bundle->uuid()).second) {
      SLOG(kLogError, "cannot add, not all ids are unique");
      return false;
    }
  }
  if (seen.count(below_id) != 0) {
    SLOG(kLogError, "cannot add, below_id cannot refer to an element in bundles");
    return false;
  }
  for (const proto::ElementBundle* bundle : bundles) {
    const std::string& uuid = bundle->uuid();
    bundles_[uuid] = std::make_shared<proto::ElementBundle>(*bundle);
    element_states_[uuid] = ElementState::kAlive;
    ++alive_count_;
    if (below_id.empty()) {
      index_.AddToTop(uuid);
    } else {
      index_.AddBelow(uuid, below_id);
    }
  }
  return true;
}

bool InMemoryStorage::Remove(const std::vector<const std::string*>& uuids) {
  for (const std::string* uuid : uuids) {
    index_.Remove(*uuid);
    bundles_.erase(*uuid);
    auto state = element_states_.find(*uuid);
    if (state != element_states_.end()) {
      if (state->second == ElementState::kAlive) --alive_count_;
      element_states_.erase(state);
    }
  }
  return true;
}

bool InMemoryStorage::SetLiveness(const std::vector<const std::string*>& uuids,
                                  ElementState state) {
  for (const std::string* uuid : uuids) {
    auto it = element_states_.find(*uuid);
    if (!index_.Contains(*uuid) || it == element_states_.end()) {
      SLOG(kLogWarning, "cannot set liveness for unknown id %s", uuid->c_str());
      continue;
    }
    if (it->second != state) {
      if (state == ElementState::kAlive) {
        ++alive_count_;
      } else {
        --alive_count_;
      }
    }
    it->second = state;
  }
  return true;
}

bool InMemoryStorage::SetTransforms(const std::vector<const std::string*>& uuids,
                                    const std::vector<const proto::AffineTransform*>& transforms) {
  const size_t n = std::min(uuids.size(), transforms.size());
  if (uuids.size() != transforms.size()) {
    SLOG(kLogError, "cannot set %u transforms for %u ids", static_cast<unsigned>(transforms.size()),
         static_cast<unsigned>(uuids.size()));
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    auto it = bundles_.find(*uuids[i]);
    if (!index_.Contains(*uuids[i]) || it == bundles_.end()) {
      SLOG(kLogWarning, "cannot set transform for unknown id %s", uuids[i]->c_str());
      continue;
    }
    std::shared_ptr<proto::ElementBundle>& stored = it->second;
    // A bundle shared with a holder of GetAliveElements' list is replaced by an edited
    // copy. The last holder lets go on this thread (the engine's tasks, which convert
    // them on the worker, die on the main thread), so a count of one means nobody else
    // reads it.
    if (stored.use_count() > 1) stored = std::make_shared<proto::ElementBundle>(*stored);
    *stored->mutable_transform() = *transforms[i];
  }
  return true;
}

bool InMemoryStorage::RemoveDeadElementsExcept(
    const std::vector<const std::string*>& uuids_to_keep) {
  std::unordered_set<std::string> keep;
  for (const std::string* uuid : uuids_to_keep) keep.insert(*uuid);
  std::unordered_set<std::string> dead;
  for (const auto& entry : element_states_) {
    if (entry.second == ElementState::kDead && keep.count(entry.first) == 0) {
      dead.insert(entry.first);
    }
  }
  std::vector<const std::string*> list;
  list.reserve(dead.size());
  for (const std::string& uuid : dead) list.push_back(&uuid);
  return Remove(list);
}

std::string InMemoryStorage::FindUuidAboveSkipping(const std::string& uuid,
                                                   ElementStateFilter filter,
                                                   const std::unordered_set<std::string>& skip) {
  auto state = element_states_.find(uuid);
  if (!index_.Contains(uuid) || state == element_states_.end() ||
      !StateMatches(filter, state->second)) {
    return std::string();
  }
  const std::vector<std::string>& ids = index_.OrderedIds();
  for (size_t i = index_.ZIndexOf(uuid) + 1; i < ids.size(); ++i) {
    if (StateMatches(filter, element_states_.at(ids[i])) && skip.count(ids[i]) == 0) {
      return ids[i];
    }
  }
  return std::string();
}

namespace {

// The uuid and every present part of a stored bundle.
void CopyStoredBundle(const std::string& uuid, const proto::ElementBundle& stored,
                      proto::ElementBundle* out) {
  out->set_uuid(uuid);
  if (stored.has_transform()) *out->mutable_transform() = stored.transform();
  if (stored.has_element()) *out->mutable_element() = stored.element();
  if (stored.has_uncompressed_element()) {
    *out->mutable_uncompressed_element() = stored.uncompressed_element();
  }
}

}  // namespace

std::vector<std::shared_ptr<const proto::ElementBundle>> InMemoryStorage::GetAliveElements() {
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  bundles.reserve(alive_count_);
  for (const std::string& uuid : index_.OrderedIds()) {
    if (element_states_.at(uuid) == ElementState::kAlive) bundles.push_back(bundles_.at(uuid));
  }
  return bundles;
}

void InMemoryStorage::WriteToSnapshot(proto::Snapshot* snapshot, bool without_undo) {
  *snapshot->mutable_page_properties() = page_properties_;
  Fingerprinter fingerprinter;
  for (const std::string& uuid : index_.OrderedIds()) {
    const proto::ElementBundle& stored = *bundles_.at(uuid);
    if (element_states_.at(uuid) == ElementState::kAlive) {
      proto::ElementBundle* bundle = snapshot->add_alive_elements();
      snapshot->add_element_state_index(proto::Snapshot::ALIVE);
      CopyStoredBundle(uuid, stored, bundle);
      fingerprinter.Add(*bundle);
    } else if (!without_undo) {
      CopyStoredBundle(uuid, stored, snapshot->add_dead_elements());
      snapshot->add_element_state_index(proto::Snapshot::DEAD);
    }
  }
  snapshot->set_fingerprint(fingerprinter.GetFingerprint());
}

void InMemoryStorage::ReadFromSnapshot(const proto::Snapshot& snapshot) {
  index_.Clear();
  bundles_.clear();
  element_states_.clear();
  alive_count_ = 0;
  page_properties_ = snapshot.has_page_properties() ? snapshot.page_properties()
                                                     : proto::PageProperties();

  // One store per element: its uuid is looked up once and the bundle copied once.
  const size_t count =
      static_cast<size_t>(snapshot.alive_elements_size() + snapshot.dead_elements_size());
  bundles_.reserve(count);
  element_states_.reserve(count);
  // A stored element without a transform stands where its own coordinates put it: the
  // identity, as its fingerprint counts it. Every element the page or the engine adds
  // carries one, and the scene, the undo of a removal and a move all need one; a snapshot
  // element without it is given the identity (an empty transform message) when it is
  // read, so that it is shown, relayed and moved like any other.
  auto store = [this](const proto::ElementBundle& bundle, ElementState state) {
    auto stored = std::make_shared<proto::ElementBundle>(bundle);
    stored->mutable_transform();
    bundles_[bundle.uuid()] = std::move(stored);
    element_states_[bundle.uuid()] = state;
    index_.AddToTop(bundle.uuid());
  };
  // Refuses what Add of the one bundle on top refuses, with the same messages: an empty
  // uuid (it names the place "on top") and a uuid already stored.
  auto add_alive = [this, &store](const proto::ElementBundle& bundle) {
    SLOG(kLogStorage, "Adding live element %s", bundle.uuid().c_str());
    if (bundle.uuid().empty()) {
      SLOG(kLogError, "cannot add, below_id cannot refer to an element in bundles");
      SLOG(kLogError, "Failed to add element from snapshot.");
      return;
    }
    if (index_.Contains(bundle.uuid())) {
      SLOG(kLogError, "cannot add id %s, it already exists", bundle.uuid().c_str());
      SLOG(kLogError, "Failed to add element from snapshot.");
      return;
    }
    store(bundle, ElementState::kAlive);
    ++alive_count_;
  };

  if (snapshot.element_state_index_size() == 0) {
    for (const proto::ElementBundle& bundle : snapshot.alive_elements()) add_alive(bundle);
    return;
  }
  int alive_taken = 0;
  int dead_taken = 0;
  for (int entry : snapshot.element_state_index()) {
    if (entry == proto::Snapshot::ALIVE) {
      if (alive_taken >= snapshot.alive_elements_size()) {
        SLOG(kLogError,
             "Snapshot element state index is corrupt. Expected at least %d alive elements but "
             "there are only %d.",
             alive_taken + 1, snapshot.alive_elements_size());
        continue;
      }
      add_alive(snapshot.alive_elements(alive_taken++));
    } else {
      if (dead_taken >= snapshot.dead_elements_size()) {
        SLOG(kLogError,
             "Snapshot element state index is corrupt. Expected at least %d dead elements but "
             "there are only %d.",
             dead_taken + 1, snapshot.dead_elements_size());
        continue;
      }
      const proto::ElementBundle& bundle = snapshot.dead_elements(dead_taken++);
      SLOG(kLogStorage, "Adding dead element %s", bundle.uuid().c_str());
      // A uuid named twice would end the process in the index: skip it like a refused
      // alive element.
      if (index_.Contains(bundle.uuid()) || bundle.uuid().empty()) {
        SLOG(kLogError, "Failed to add element from snapshot.");
        continue;
      }
      store(bundle, ElementState::kDead);
    }
  }
}

}  // namespace corvane
