#include "public/document/storage/in_memory_storage.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/order_labels.h"
#include "public/fingerprint/fingerprint.h"

namespace corvane {

InMemoryStorage::Record* InMemoryStorage::Find(const std::string& uuid) {
  auto it = records_.find(uuid);
  return it == records_.end() ? nullptr : &it->second;
}

void* InMemoryStorage::NodePool::Take(size_t size) {
  if (free_ != nullptr) {
    void* node = free_;
    free_ = *static_cast<void**>(node);
    return node;
  }
  if (slot_ == 0) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    slot_ = (std::max(size, sizeof(void*)) + kAlign - 1) / kAlign * kAlign;
  }
  CV_EXPECT(size <= slot_);
  if (used_in_last_block_ == kNodesPerBlock) {
    blocks_.push_back(std::make_unique<unsigned char[]>(slot_ * kNodesPerBlock));
    used_in_last_block_ = 0;
  }
  return blocks_.back().get() + slot_ * used_in_last_block_++;
}

void InMemoryStorage::NodePool::Give(void* node) {
  *static_cast<void**>(node) = free_;
  free_ = node;
}

void InMemoryStorage::NodePool::Release() {
  blocks_.clear();
  used_in_last_block_ = kNodesPerBlock;
  free_ = nullptr;
}

InMemoryStorage::Record* InMemoryStorage::Insert(const std::string& uuid,
                                                 std::shared_ptr<proto::ElementBundle> bundle,
                                                 ElementState state, Record* below) {
  auto inserted = records_.try_emplace(uuid);
  if (!inserted.second) return nullptr;
  Record* record = &inserted.first->second;
  record->bundle = std::move(bundle);
  record->state = state;
  record->uuid = &inserted.first->first;
  if (below == nullptr) {
    record->below = top_;
    if (top_ != nullptr) {
      top_->above = record;
    } else {
      bottom_ = record;
    }
    top_ = record;
    // A current order stays current; a stale one is rebuilt whole anyway.
    if (!order_dirty_) order_.push_back(record);
  } else {
    record->above = below;
    record->below = below->below;
    if (below->below != nullptr) {
      below->below->above = record;
    } else {
      bottom_ = record;
    }
    below->below = record;
    order_dirty_ = true;
  }
  Label(record);
  if (state == ElementState::kAlive) {
    // The tree's place is found without a search on top and below an alive record.
    AliveTree::iterator next = alive_.end();
    if (below != nullptr) {
      next = below->state == ElementState::kAlive ? below->alive_at
                                                  : alive_.lower_bound(record->label);
    }
    record->alive_at = alive_.emplace_hint(next, AliveEntry{record->label, record});
  }
  return record;
}

void InMemoryStorage::Label(Record* record) {
  // The alive tree holds each alive record's label too; `record` joins it after this.
  struct Links {
    Record* placed;
    bool Has(const Record* r) const { return r != nullptr; }
    Record* Below(const Record* r) const { return r->below; }
    Record* Above(const Record* r) const { return r->above; }
    uint64_t Label(const Record* r) const { return r->label; }
    void SetLabel(Record* r, uint64_t label) const {
      r->label = label;
      if (r != placed && r->state == ElementState::kAlive) r->alive_at->label = label;
    }
  } links{record};
  order_labels::Place(record, links);
}

void InMemoryStorage::Erase(const std::string& uuid) {
  auto it = records_.find(uuid);
  if (it == records_.end()) {
    SLOG(kLogError, "removing unmapped id: %s!", uuid.c_str());
    return;
  }
  Record& record = it->second;
  if (record.below != nullptr) {
    record.below->above = record.above;
  } else {
    bottom_ = record.above;
  }
  if (record.above != nullptr) {
    record.above->below = record.below;
  } else {
    top_ = record.below;
  }
  if (record.state == ElementState::kAlive) alive_.erase(record.alive_at);
  records_.erase(it);
  order_dirty_ = true;
}

const std::vector<InMemoryStorage::Record*>& InMemoryStorage::Ordered() {
  if (order_dirty_) {
    order_.clear();
    order_.reserve(records_.size());
    for (Record* record = bottom_; record != nullptr; record = record->above) {
      order_.push_back(record);
    }
    order_dirty_ = false;
  }
  return order_;
}

bool InMemoryStorage::AttachBundle(const Record& record, BundlePartFlags flags,
                                   proto::ElementBundle* bundle) {
  const std::string& uuid = *record.uuid;
  bundle->set_uuid(uuid);
  const proto::ElementBundle& stored = *record.bundle;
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

void InMemoryStorage::CollectBundles(const std::vector<Record*>& ordered, BundlePartFlags flags,
                                     ElementStateFilter filter,
                                     std::vector<proto::ElementBundle>* bundles) {
  for (const Record* record : ordered) {
    if (!StateMatches(filter, record->state)) continue;
    proto::ElementBundle bundle;
    if (AttachBundle(*record, flags, &bundle)) bundles->push_back(std::move(bundle));
  }
}

bool InMemoryStorage::GetBundles(BundlePartFlags flags, ElementStateFilter filter,
                                 std::vector<proto::ElementBundle>* bundles) {
  bundles->clear();
  CollectBundles(Ordered(), flags, filter, bundles);
  return true;
}

bool InMemoryStorage::GetBundlesForUuids(const std::vector<const std::string*>& uuids,
                                         BundlePartFlags flags, ElementStateFilter filter,
                                         std::vector<proto::ElementBundle>* bundles) {
  bundles->clear();
  // Sorted by label, bottom first, each record looked up once; the labels are copied so
  // that sorting does not visit the records.
  std::vector<std::pair<uint64_t, Record*>> labelled;
  labelled.reserve(uuids.size());
  for (const std::string* uuid : uuids) {
    if (Record* record = Find(*uuid)) labelled.emplace_back(record->label, record);
  }
  std::sort(labelled.begin(), labelled.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Record*> held;
  held.reserve(labelled.size());
  for (const auto& entry : labelled) held.push_back(entry.second);
  CollectBundles(held, flags, filter, bundles);
  return true;
}

bool InMemoryStorage::IsAlive(const std::string& uuid) {
  const Record* record = Find(uuid);
  return record != nullptr && record->state == ElementState::kAlive;
}

bool InMemoryStorage::SetPageProperties(const proto::PageProperties& properties) {
  page_properties_ = properties;
  return true;
}

proto::PageProperties InMemoryStorage::GetPageProperties() { return page_properties_; }

bool InMemoryStorage::IsEmpty() { return alive_.empty(); }

bool InMemoryStorage::Add(const std::vector<const proto::ElementBundle*>& bundles,
                          const std::string& below_id) {
  for (const proto::ElementBundle* bundle : bundles) {
    if (Find(bundle->uuid()) != nullptr) {
      SLOG(kLogError, "cannot add id %s, it already exists", bundle->uuid().c_str());
      return false;
    }
  }
  Record* below = below_id.empty() ? nullptr : Find(below_id);
  if (!below_id.empty() && below == nullptr) {
    SLOG(kLogError, "cannot add below unknown id %s", below_id.c_str());
    return false;
  }
  // Repeated uuids are refused before anything is stored.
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
    Insert(bundle->uuid(), std::make_shared<proto::ElementBundle>(*bundle), ElementState::kAlive,
           below);
  }
  return true;
}

bool InMemoryStorage::Remove(const std::vector<const std::string*>& uuids) {
  for (const std::string* uuid : uuids) Erase(*uuid);
  return true;
}

bool InMemoryStorage::SetLiveness(const std::vector<const std::string*>& uuids,
                                  ElementState state) {
  // A list as long as the alive tree may make every alive record dead, as a clear does:
  // their places are then left all at once, after the list.
  std::vector<Record*> dying;
  const bool may_empty = state == ElementState::kDead && uuids.size() >= alive_.size();
  if (may_empty) dying.reserve(alive_.size());
  // Where the last record came back to the alive tree.
  auto next = alive_.end();
  for (const std::string* uuid : uuids) {
    Record* record = Find(*uuid);
    if (record == nullptr) {
      SLOG(kLogWarning, "cannot set liveness for unknown id %s", uuid->c_str());
      continue;
    }
    if (record->state != state) {
      if (state == ElementState::kAlive) {
        // Listed bottom first, as the undo of a clear lists them, each record goes in
        // right at `next`, without a search.
        record->alive_at = alive_.emplace_hint(next, AliveEntry{record->label, record});
        next = std::next(record->alive_at);
      } else if (may_empty) {
        dying.push_back(record);
      } else {
        alive_.erase(record->alive_at);
      }
    }
    record->state = state;
  }
  if (dying.size() == alive_.size()) {
    alive_.clear();
  } else {
    for (const Record* record : dying) alive_.erase(record->alive_at);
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
    Record* record = Find(*uuids[i]);
    if (record == nullptr) {
      SLOG(kLogWarning, "cannot set transform for unknown id %s", uuids[i]->c_str());
      continue;
    }
    std::shared_ptr<proto::ElementBundle>& stored = record->bundle;
    // A bundle shared with a holder of GetAliveElements' list is replaced by an edited
    // copy. The last holder lets go on this thread (the engine's tasks, which convert
    // them on the worker, die on the main thread), so a count of one means nobody else
    // reads it.
    if (stored.use_count() > 1) stored = std::make_shared<proto::ElementBundle>(*stored);
    *stored->mutable_transform() = *transforms[i];
    record->identity_given =
        record->read_without_transform && transforms[i]->ByteSizeLong() == 0;
  }
  return true;
}

bool InMemoryStorage::RemoveDeadElementsExcept(
    const std::vector<const std::string*>& uuids_to_keep) {
  std::unordered_set<std::string> keep;
  for (const std::string* uuid : uuids_to_keep) keep.insert(*uuid);
  std::unordered_set<std::string> dead;
  for (const auto& entry : records_) {
    if (entry.second.state == ElementState::kDead && keep.count(entry.first) == 0) {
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
  const Record* record = Find(uuid);
  if (record == nullptr || !StateMatches(filter, record->state)) return std::string();
  if (filter == ElementStateFilter::kAlive) {
    for (auto it = std::next(record->alive_at); it != alive_.end(); ++it) {
      if (skip.count(*it->record->uuid) == 0) return *it->record->uuid;
    }
    return std::string();
  }
  for (const Record* above = record->above; above != nullptr; above = above->above) {
    if (StateMatches(filter, above->state) && skip.count(*above->uuid) == 0) return *above->uuid;
  }
  return std::string();
}

std::vector<std::string> InMemoryStorage::FindUuidsAboveOthers(
    const std::vector<const std::string*>& uuids) {
  std::vector<std::string> out(uuids.size());
  // The alive listed records, top first, with the index of their answer. The labels are
  // copied so that sorting does not visit the records.
  struct Lookup {
    uint64_t label;
    const Record* record;
    size_t index;
  };
  std::vector<Lookup> lookups;
  lookups.reserve(uuids.size());
  for (size_t i = 0; i < uuids.size(); ++i) {
    const Record* record = Find(*uuids[i]);
    if (record != nullptr && record->state == ElementState::kAlive) {
      lookups.push_back({record->label, record, i});
    }
  }
  std::sort(lookups.begin(), lookups.end(),
            [](const Lookup& a, const Lookup& b) { return a.label > b.label; });
  // The alive record next above a listed one is its answer, unless it is the lowest listed
  // record above it (`higher`): then that one's answer, known by then, is its answer too.
  const Record* higher = nullptr;
  size_t higher_index = 0;
  for (const Lookup& lookup : lookups) {
    if (lookup.record == higher) {  // Listed twice.
      out[lookup.index] = out[higher_index];
      continue;
    }
    auto above = std::next(lookup.record->alive_at);
    if (above != alive_.end()) {
      out[lookup.index] = above->record == higher ? out[higher_index] : *above->record->uuid;
    }
    higher = lookup.record;
    higher_index = lookup.index;
  }
  return out;
}

namespace {

// A stored bundle as it was stored (its uuid included), fields this program does not know
// too; not the identity a load gave an element without a transform.
void CopyStoredBundle(const proto::ElementBundle& stored, bool identity_given,
                      proto::ElementBundle* out) {
  *out = stored;
  if (identity_given) out->clear_transform();
}

}  // namespace

std::vector<std::shared_ptr<const proto::ElementBundle>> InMemoryStorage::GetAliveElements() {
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  bundles.reserve(alive_.size());
  for (const Record* record : Ordered()) {
    if (record->state == ElementState::kAlive) bundles.push_back(record->bundle);
  }
  return bundles;
}

void InMemoryStorage::WriteToSnapshot(proto::Snapshot* snapshot, bool without_undo) {
  *snapshot->mutable_page_properties() = page_properties_;
  Fingerprinter fingerprinter;
  for (const Record* record : Ordered()) {
    const proto::ElementBundle& stored = *record->bundle;
    if (record->state == ElementState::kAlive) {
      proto::ElementBundle* bundle = snapshot->add_alive_elements();
      snapshot->add_element_state_index(proto::Snapshot::ALIVE);
      CopyStoredBundle(stored, record->identity_given, bundle);
      fingerprinter.Add(*bundle);
    } else if (!without_undo) {
      CopyStoredBundle(stored, record->identity_given, snapshot->add_dead_elements());
      snapshot->add_element_state_index(proto::Snapshot::DEAD);
    }
  }
  snapshot->set_fingerprint(fingerprinter.GetFingerprint());
}

void InMemoryStorage::ReadFromSnapshot(const proto::Snapshot& snapshot) {
  Read(snapshot, nullptr);
}

void InMemoryStorage::ReadFromSnapshot(proto::Snapshot&& snapshot) { Read(snapshot, &snapshot); }

void InMemoryStorage::Read(const proto::Snapshot& snapshot, proto::Snapshot* movable) {
  records_.clear();
  bottom_ = nullptr;
  top_ = nullptr;
  order_.clear();
  order_dirty_ = false;
  alive_.clear();
  alive_nodes_.Release();
  page_properties_ = snapshot.has_page_properties() ? snapshot.page_properties()
                                                     : proto::PageProperties();

  // One store per element: its uuid is hashed and copied once and the bundle copied
  // (or moved) once.
  const size_t count =
      static_cast<size_t>(snapshot.alive_elements_size() + snapshot.dead_elements_size());
  records_.reserve(count);
  order_.reserve(count);
  // A stored element without a transform stands where its own coordinates put it: the
  // identity, as its fingerprint counts it. Every element the page or the engine adds
  // carries one, and the scene, the undo of a removal and a move all need one; a snapshot
  // element without it is given the identity (an empty transform message) when it is
  // read, so that it is shown, relayed and moved like any other, and is written without
  // it again until it is moved.
  //
  // Stores `bundle`, moved out of `from` when that is not null (`from` is then `bundle`
  // itself); false, storing nothing, when the uuid is already stored.
  auto store = [this](const proto::ElementBundle& bundle, proto::ElementBundle* from,
                      ElementState state) {
    Record* record = Insert(bundle.uuid(), nullptr, state, nullptr);
    if (record == nullptr) return false;
    record->identity_given = !bundle.has_transform();
    record->read_without_transform = record->identity_given;
    record->bundle = from != nullptr ? std::make_shared<proto::ElementBundle>(std::move(*from))
                                     : std::make_shared<proto::ElementBundle>(bundle);
    record->bundle->mutable_transform();
    return true;
  };
  // Refuses what Add of the one bundle on top refuses, with the same messages: an empty
  // uuid (it names the place "on top") and a uuid already stored. Whatever else the
  // element holds is stored as it is: the scene shows it, or holds it without a shape
  // when it cannot be drawn. The element alone is left out, the rest is loaded.
  auto add_alive = [this, &snapshot, movable, &store](int i) {
    const proto::ElementBundle& bundle = snapshot.alive_elements(i);
    SLOG(kLogStorage, "Adding live element %s", bundle.uuid().c_str());
    if (bundle.uuid().empty()) {
      SLOG(kLogError, "cannot add, below_id cannot refer to an element in bundles");
      SLOG(kLogError, "Failed to add element from snapshot.");
      return;
    }
    if (!store(bundle, movable != nullptr ? movable->mutable_alive_elements(i) : nullptr,
               ElementState::kAlive)) {
      SLOG(kLogError, "cannot add id %s, it already exists", bundle.uuid().c_str());
      SLOG(kLogError, "Failed to add element from snapshot.");
      return;
    }
  };

  if (snapshot.element_state_index_size() == 0) {
    for (int i = 0; i < snapshot.alive_elements_size(); ++i) add_alive(i);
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
      add_alive(alive_taken++);
    } else {
      if (dead_taken >= snapshot.dead_elements_size()) {
        SLOG(kLogError,
             "Snapshot element state index is corrupt. Expected at least %d dead elements but "
             "there are only %d.",
             dead_taken + 1, snapshot.dead_elements_size());
        continue;
      }
      const int i = dead_taken++;
      const proto::ElementBundle& bundle = snapshot.dead_elements(i);
      SLOG(kLogStorage, "Adding dead element %s", bundle.uuid().c_str());
      // A uuid named twice, or none, is skipped like a refused alive element.
      if (bundle.uuid().empty() ||
          !store(bundle, movable != nullptr ? movable->mutable_dead_elements(i) : nullptr,
                 ElementState::kDead)) {
        SLOG(kLogError, "Failed to add element from snapshot.");
      }
    }
  }
}

}  // namespace corvane
