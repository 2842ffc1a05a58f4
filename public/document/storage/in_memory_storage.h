#ifndef CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_
#define CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "public/document/storage/document_storage.h"

namespace corvane {

// A DocumentStorage held in memory. Nothing is ever erased by the edits: removed elements
// stay, dead, in their z-order place.
//
// Each element carries an order label that grows with the z-order, and the alive ones are
// also kept in a tree by label, each knowing its place in it. An edit and the queries it
// makes cost what they touch plus at most a logarithm of the document's size: an insertion
// finds a label between its neighbours (relabelling a few nearby elements now and then),
// comparing two elements' places reads their labels, and the nearest alive element above
// an alive one is the next place in the tree, however many dead elements lie between. Only
// the full listings walk the whole document.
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
  // A sweep over every stored element, like a full listing.
  bool RemoveDeadElementsExcept(const std::vector<const std::string*>& uuids_to_keep) override;
  // For kAlive, steps through the alive elements above `uuid` in the tree, one step per
  // alive element skipped, whatever dead ones lie between. For kAll, walks up from `uuid`,
  // one step per element skipped. For kDead (which the engine does not ask), walks up from
  // `uuid` to the answer, over every element between.
  std::string FindUuidAboveSkipping(const std::string& uuid, ElementStateFilter filter,
                                    const std::unordered_set<std::string>& skip) override;
  // Sorts the listed elements by label and takes, top first, each one's next place in the
  // tree; a listed one there passes on its own answer. A logarithm of the list's length
  // per listed element, whatever dead elements lie between.
  std::vector<std::string> FindUuidsAboveOthers(
      const std::vector<const std::string*>& uuids) override;

 private:
  struct Record;

  // A place in the tree of alive records. It holds its record's label (kept equal by
  // relabelling, which never changes the labels' order) so that the tree's searches do
  // not visit the records.
  struct AliveEntry {
    mutable uint64_t label;
    Record* record;
  };
  struct ByLabel {
    using is_transparent = void;
    bool operator()(const AliveEntry& a, const AliveEntry& b) const { return a.label < b.label; }
    bool operator()(const AliveEntry& a, uint64_t b) const { return a.label < b; }
    bool operator()(uint64_t a, const AliveEntry& b) const { return a < b.label; }
  };

  // The alive tree's nodes, kept in blocks. A clear gives every node back and its undo
  // takes them all again: here that costs a few instructions a node and the nodes lie
  // together, where the general allocator's work on so many small blocks costs more than
  // the tree's own. The blocks, as many as the most alive elements held at once need, are
  // kept until Release.
  class NodePool {
   public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A node of `size` bytes; every node of a pool has the same size.
    void* Take(size_t size);
    void Give(void* node);
    // Frees the blocks; no node may be taken.
    void Release();

   private:
    static constexpr size_t kNodesPerBlock = 512;
    size_t slot_ = 0;  // The node size, rounded up for alignment; set by the first Take.
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t used_in_last_block_ = kNodesPerBlock;
    void* free_ = nullptr;  // Given back nodes, each holding the next one's address.
  };

  // Hands a tree its nodes from a NodePool.
  template <typename T>
  class PoolAllocator {
   public:
    using value_type = T;
    explicit PoolAllocator(NodePool* pool) : pool_(pool) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool()) {}  // NOLINT

    T* allocate(size_t n) {
      if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
      return static_cast<T*>(pool_->Take(sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
      if (n != 1) {
        ::operator delete(p);
      } else {
        pool_->Give(p);
      }
    }
    NodePool* pool() const { return pool_; }
    template <typename U>
    bool operator==(const PoolAllocator<U>& other) const {
      return pool_ == other.pool();
    }
    template <typename U>
    bool operator!=(const PoolAllocator<U>& other) const {
      return pool_ != other.pool();
    }

   private:
    NodePool* pool_;
  };

  using AliveTree = std::set<AliveEntry, ByLabel, PoolAllocator<AliveEntry>>;

  // One stored element. The records are linked in z-order, and their labels grow along
  // it; `order_` caches that order as a vector.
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
    // Greater than the label of every record below it. Relabelling changes labels but
    // never their order.
    uint64_t label = 0;
    // The record's place in `alive_`, while it is alive.
    AliveTree::iterator alive_at;
  };

  // Both forms of ReadFromSnapshot: with `movable` (`snapshot` itself, or null) the
  // element bundles are moved out of it.
  void Read(const proto::Snapshot& snapshot, proto::Snapshot* movable);
  // The record of `uuid`, or null.
  Record* Find(const std::string& uuid);
  // Stores a new record for `uuid` directly below `below`, or on top when `below` is null;
  // null (nothing changed) when `uuid` is held.
  Record* Insert(const std::string& uuid, std::shared_ptr<proto::ElementBundle> bundle,
                 ElementState state, Record* below);
  // Gives `record`, just linked in, a label between its neighbours' labels, spreading
  // nearby labels out when there is no room (order_labels::Place).
  void Label(Record* record);
  // Erases `uuid`'s record; logs an unknown uuid and ignores it.
  void Erase(const std::string& uuid);
  // Every record, bottom first.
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
  // The alive records, by label. The pool outlives the tree.
  NodePool alive_nodes_;
  AliveTree alive_{ByLabel(), PoolAllocator<AliveEntry>(&alive_nodes_)};
  proto::PageProperties page_properties_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_STORAGE_IN_MEMORY_STORAGE_H_
