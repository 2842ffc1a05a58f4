#ifndef CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_
#define CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "public/document/storage/document_storage.h"

namespace corvane {

// A DocumentStorage held in memory. Nothing is ever erased by the edits: removed elements
// stay, dead, in their z-order place.
class InMemoryStorage : public DocumentStorage {
 public:
  InMemoryStorage() = default;
  ~InMemoryStorage() override = default;

  using DocumentStorage::Add;
  using DocumentStorage::GetBundlesForUuids;
  using DocumentStorage::SetLiveness;
  using DocumentStorage::SetTransforms;

  bool GetBundles(BundlePartFlags flags, ElementStateFilter filter,
                  std::vector<proto::ElementBundle>* bundles) override;
  bool IsAlive(const std::string& uuid) override;
  bool SetPageProperties(const proto::PageProperties& properties) override;
  proto::PageProperties GetPageProperties() override;
  bool SupportsSnapshots() override { return true; }
  void WriteToSnapshot(proto::Snapshot* snapshot, bool without_undo) override;
  // Shares the stored bundles: one that is shared is replaced when its transform is set,
  // never changed in place.
  std::vector<std::shared_ptr<const proto::ElementBundle>> GetAliveElements() override;
  // Every element is kept as it is stored, alive or dead, in its order; only what the
  // storage cannot hold is left out, with an error: an empty uuid, a uuid stored already,
  // a state index entry without its element. An element without a transform is given
  // the identity (an empty transform message), which is what its fingerprint counts, so
  // that it is shown, relayed and moved like any other; it is written as it was read,
  // without one, until it is moved and again once the move is undone.
  void ReadFromSnapshot(const proto::Snapshot& snapshot) override;
  // Takes the element bundles out of `snapshot` instead of copying them.
  void ReadFromSnapshot(proto::Snapshot&& snapshot) override;
  std::string ToString() override { return "<InMemoryStorage>"; }
  bool IsEmpty() override;
  // Refuses, before changing anything, a uuid that is already stored (alive or dead: a
  // dead element comes back only through its own undo) and an unknown `below_id`.
  bool Add(const std::vector<const proto::ElementBundle*>& bundles,
           const std::string& below_id) override;
  bool Remove(const std::vector<const std::string*>& uuids) override;
  bool SetLiveness(const std::vector<const std::string*>& uuids, ElementState state) override;
  bool SetTransforms(const std::vector<const std::string*>& uuids,
                     const std::vector<const proto::AffineTransform*>& transforms) override;
  bool GetBundlesForUuids(const std::vector<const std::string*>& uuids, BundlePartFlags flags,
                          ElementStateFilter filter,
                          std::vector<proto::ElementBundle>* bundles) override;
  bool RemoveDeadElementsExcept(const std::vector<const std::string*>& uuids_to_keep) override;
  // Walks the z-order upwards from `uuid`: proportional to the distance once the index's
  // caches are current.
  std::string FindUuidAboveSkipping(const std::string& uuid, ElementStateFilter filter,
                                    const std::unordered_set<std::string>& skip) override;
  // Walks the z-order upwards from each listed element, top first, stopping at the next
  // listed one: proportional to the span of the listed elements.
  std::vector<std::string> FindUuidsAboveOthers(
      const std::vector<const std::string*>& uuids) override;

 private:
  // One stored element. The records are linked in z-order; `order_` caches that order as
  // a vector along with each record's position in it.
  struct Record {
    // Shared with the holders of GetAliveElements' lists, who may read it on another
    // thread.
    std::shared_ptr<proto::ElementBundle> bundle;
    ElementState state = ElementState::kAlive;
    // Set when the load gave the element the identity for a transform it did not have:
    // the element is written without one while it holds that identity, the empty
    // transform message, again (a move undone gives it back).
    bool identity_given = false;
    bool read_without_transform = false;
    const std::string* uuid = nullptr;  // The record's key in `records_`.
    Record* below = nullptr;
    Record* above = nullptr;
    uint32_t position = 0;  // In `order_`; current while `order_dirty_` is false.
  };

  // Both forms of ReadFromSnapshot: with `movable` (`snapshot` itself, or null) the
  // element bundles are moved out of it.
  void Read(const proto::Snapshot& snapshot, proto::Snapshot* movable);
  // The record of `uuid`, or null.
  Record* Find(const std::string& uuid);
  // Stores a new record for `uuid` on top; null (nothing changed) when `uuid` is held.
  Record* Insert(const std::string& uuid, std::shared_ptr<proto::ElementBundle> bundle,
                 ElementState state);
  // Moves `record`, just inserted on top, directly below `below`.
  void MoveBelow(Record* record, Record* below);
  // Erases `uuid`'s record; logs an unknown uuid and ignores it.
  void Erase(const std::string& uuid);
  // Every record, bottom first, with current positions.
  const std::vector<Record*>& Ordered();
  // Copies the uuid and the requested parts of a stored bundle; false when a requested
  // part is missing.
  bool AttachBundle(const Record& record, BundlePartFlags flags, proto::ElementBundle* bundle);
  // Appends the bundles of `ordered` (bottom first) matching `filter`.
  void CollectBundles(const std::vector<Record*>& ordered, BundlePartFlags flags,
                      ElementStateFilter filter, std::vector<proto::ElementBundle>* bundles);

  // Each uuid is hashed and stored once, here; the records never move.
  std::unordered_map<std::string, Record> records_;
  Record* bottom_ = nullptr;
  Record* top_ = nullptr;
  std::vector<Record*> order_;
  // Set when a record is inserted below another or erased; Ordered() rebuilds `order_`.
  bool order_dirty_ = false;
  proto::PageProperties page_properties_;
  // The number of alive elements, so that IsEmpty, asked after every edit, is constant
  // time.
  size_t alive_count_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_
