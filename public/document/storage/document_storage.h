#ifndef CORVANE_PUBLIC_DOCUMENT_STORAGE_DOCUMENT_STORAGE_H_
#define CORVANE_PUBLIC_DOCUMENT_STORAGE_DOCUMENT_STORAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/util/dbg/log.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"

namespace corvane {

// The state of a stored element. A dead element is out of the document but keeps its
// data and its place in the z-order, so that an undo can bring it back.
enum class ElementState : int32_t {
  kAlive = 0,
  kDead = 1,
};

// Which elements a bundle query returns. The first two values equal ElementState's.
enum class ElementStateFilter : int32_t {
  kAlive = 0,
  kDead = 1,
  kAll = 2,
};

inline bool StateMatches(ElementStateFilter filter, ElementState state) {
  return filter == ElementStateFilter::kAll ||
         static_cast<int32_t>(filter) == static_cast<int32_t>(state);
}

// The parts of a stored bundle that a query copies out besides the uuid.
struct BundlePartFlags {
  bool transform = false;     // field 3
  bool compressed = false;    // field 2, the element
  bool uncompressed = false;  // field 4

  static BundlePartFlags UuidOnly() { return BundlePartFlags(); }
  static BundlePartFlags TransformOnly() { return BundlePartFlags{true, false, false}; }
  static BundlePartFlags TransformAndCompressed() { return BundlePartFlags{true, true, false}; }
};

// The store behind a document: every element it ever held, by uuid, with its z-order
// place and state, and the page properties. Lists are read during a call only; the
// storage keeps copies. Main thread only.
class DocumentStorage {
 public:
  DocumentStorage() = default;
  DocumentStorage(const DocumentStorage&) = delete;
  DocumentStorage& operator=(const DocumentStorage&) = delete;
  virtual ~DocumentStorage() = default;

  // The bundles of the elements matching `filter`, bottom first.
  virtual bool GetBundles(BundlePartFlags flags, ElementStateFilter filter,
                          std::vector<proto::ElementBundle>* bundles) = 0;
  virtual bool IsAlive(const std::string& uuid) = 0;
  virtual bool SetPageProperties(const proto::PageProperties& properties) = 0;
  virtual proto::PageProperties GetPageProperties() = 0;
  virtual bool SupportsSnapshots() = 0;
  // Appends to `snapshot`, which the caller passes freshly constructed.
  virtual void WriteToSnapshot(proto::Snapshot* snapshot, bool without_undo) = 0;
  // The alive elements of WriteToSnapshot, bottom first, each with its uuid and every
  // stored part, and a transform (the identity for one stored without). The bundles stay
  // as they are while the caller holds them, on any thread; a storage may share its own
  // with the caller instead of copying them. Default: taken from WriteToSnapshot.
  virtual std::vector<std::shared_ptr<const proto::ElementBundle>> GetAliveElements();
  // Replaces the whole content.
  virtual void ReadFromSnapshot(const proto::Snapshot& snapshot) = 0;
  // The same for a snapshot the caller gives up: the storage may take the bundles of its
  // alive and dead elements instead of copying them; everything else in `snapshot` stays
  // as it was. Default: the form above.
  virtual void ReadFromSnapshot(proto::Snapshot&& snapshot);
  virtual std::string ToString() = 0;
  // True when no element is alive.
  virtual bool IsEmpty() = 0;
  // Stores new elements as a block, first lowest: on top for an empty `below_id`,
  // otherwise directly below it.
  virtual bool Add(const std::vector<const proto::ElementBundle*>& bundles,
                   const std::string& below_id) = 0;
  // Erases elements for good.
  virtual bool Remove(const std::vector<const std::string*>& uuids) = 0;
  virtual bool SetLiveness(const std::vector<const std::string*>& uuids, ElementState state) = 0;
  // `uuids` and `transforms` correspond by position.
  virtual bool SetTransforms(const std::vector<const std::string*>& uuids,
                             const std::vector<const proto::AffineTransform*>& transforms) = 0;
  // The held ones among `uuids`, bottom first, filtered by state.
  virtual bool GetBundlesForUuids(const std::vector<const std::string*>& uuids,
                                  BundlePartFlags flags, ElementStateFilter filter,
                                  std::vector<proto::ElementBundle>* bundles) = 0;
  virtual bool RemoveDeadElementsExcept(const std::vector<const std::string*>& uuids_to_keep) = 0;

  // The uuid of the element directly above `uuid` among the elements matching `filter`;
  // empty for the topmost one or a uuid that does not match.
  std::string FindUuidAbove(const std::string& uuid, ElementStateFilter filter);

  // The same, passing over the elements in `skip` as well. This version lists every
  // element; a storage that can walk its z-order directly does better.
  virtual std::string FindUuidAboveSkipping(const std::string& uuid, ElementStateFilter filter,
                                            const std::unordered_set<std::string>& skip);

  // For each alive element of `uuids`, the uuid of the nearest alive element above it
  // that is not one of `uuids`: where it stands among the others. Empty for an element
  // with none above it, and for a uuid that is not alive. When elements come back to
  // life, this places each of them, announced bottom first, among those already shown.
  // This version lists every alive element; a storage that can walk its z-order directly
  // does better.
  virtual std::vector<std::string> FindUuidsAboveOthers(
      const std::vector<const std::string*>& uuids);

  // Range forms: any sequence of bundles, uuid strings or transforms.

  // Checked: the uuids must be distinct and `below_id` none of them.
  template <typename Bundles>
  bool Add(const Bundles& bundles, const std::string& below_id) {
    std::vector<const proto::ElementBundle*> list;
    std::unordered_set<std::string> uuids;
    for (const proto::ElementBundle& bundle : bundles) {
      list.push_back(&bundle);
      uuids.insert(bundle.uuid());
    }
    if (uuids.size() != list.size()) {
      SLOG(kLogError, "cannot add, not all ids are unique");
      return false;
    }
    if (uuids.count(below_id) != 0) {
      SLOG(kLogError, "cannot add, below_id cannot refer to an element in bundles");
      return false;
    }
    return Add(list, below_id);
  }

  template <typename Uuids>
  bool GetBundlesForUuids(const Uuids& uuids, BundlePartFlags flags, ElementStateFilter filter,
                          std::vector<proto::ElementBundle>* bundles) {
    return GetBundlesForUuids(Pointers<std::string>(uuids), flags, filter, bundles);
  }

  template <typename Uuids>
  bool SetLiveness(const Uuids& uuids, ElementState state) {
    return SetLiveness(Pointers<std::string>(uuids), state);
  }

  template <typename Uuids, typename Transforms>
  bool SetTransforms(const Uuids& uuids, const Transforms& transforms) {
    return SetTransforms(Pointers<std::string>(uuids),
                         Pointers<proto::AffineTransform>(transforms));
  }

 private:
  template <typename T, typename Sequence>
  static std::vector<const T*> Pointers(const Sequence& sequence) {
    std::vector<const T*> out;
    for (const T& value : sequence) out.push_back(&value);
    return out;
  }
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_STORAGE_DOCUMENT_STORAGE_H_
