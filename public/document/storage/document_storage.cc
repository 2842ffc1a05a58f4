/*
 * Supplies default behaviour for a storage on top of its own GetBundles, WriteToSnapshot and const
 * ReadFromSnapshot. The lookups depend on GetBundles listing elements bottom first, so "above"
 * means later in the list. A failed query is logged and yields empty uuids, which a caller cannot
 * tell from having nothing above.
 */
#include "public/document/storage/document_storage.h"

#include <unordered_map>
#include <utility>

namespace corvane {

std::vector<std::shared_ptr<const proto::ElementBundle>> DocumentStorage::GetAliveElements() {
  proto::Snapshot snapshot;
  WriteToSnapshot(&snapshot, true);
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  bundles.reserve(static_cast<size_t>(snapshot.alive_elements_size()));
  for (proto::ElementBundle& bundle : *snapshot.mutable_alive_elements()) {
    // An element stored without a transform stands at the identity.
    bundle.mutable_transform();
    // Moving is fine because `snapshot` is local, and each bundle then lives on independently of
    // it.
    bundles.push_back(std::make_shared<const proto::ElementBundle>(std::move(bundle)));
  }
  return bundles;
}

void DocumentStorage::ReadFromSnapshot(proto::Snapshot&& snapshot) {
  // The const reference selects the copying overload; passing an rvalue on would dispatch back to
  // this form.
  const proto::Snapshot& read_only = snapshot;
  ReadFromSnapshot(read_only);
}

std::string DocumentStorage::FindUuidAbove(const std::string& uuid, ElementStateFilter filter) {
  return FindUuidAboveSkipping(uuid, filter, {});
}

std::string DocumentStorage::FindUuidAboveSkipping(const std::string& uuid,
                                                   ElementStateFilter filter,
                                                   const std::unordered_set<std::string>& skip) {
  std::vector<proto::ElementBundle> bundles;
  if (!GetBundles(BundlePartFlags::UuidOnly(), filter, &bundles)) {
    SLOG(kLogError, "Couldn't get bundles!");
    return std::string();
  }
  bool found = false;
  // With a, b, c from the bottom, `uuid` a and `skip` {b}, a sets `found`, b is passed over and c
  // is returned. A `uuid` missing from the list never sets `found`, so the result is empty.
  for (const proto::ElementBundle& bundle : bundles) {
    if (!found) {
      found = bundle.uuid() == uuid;
    } else if (skip.count(bundle.uuid()) == 0) {
      return bundle.uuid();
    }
  }
  return std::string();
}

std::vector<std::string> DocumentStorage::FindUuidsAboveOthers(
    const std::vector<const std::string*>& uuids) {
  std::vector<std::string> out(uuids.size());
  std::unordered_map<std::string, std::string> above;
  // Entries start empty, which remains the answer for uuids that are not alive; duplicates share
  // one entry.
  for (const std::string* uuid : uuids) above.emplace(*uuid, std::string());
  std::vector<proto::ElementBundle> alive;
  if (!GetBundles(BundlePartFlags::UuidOnly(), ElementStateFilter::kAlive, &alive)) {
    SLOG(kLogError, "Couldn't get bundles!");
    return out;
  }
  // Top down, remembering the nearest alive element that is not listed.
  const std::string* nearest = nullptr;
  // With a, b, c, d alive from the bottom and a, b, d listed, d stays empty, c becomes `nearest`,
  // and both b and a get c.
  for (auto it = alive.rbegin(); it != alive.rend(); ++it) {
    auto listed = above.find(it->uuid());
    if (listed == above.end()) {
      nearest = &it->uuid();
    } else if (nearest != nullptr) {
      listed->second = *nearest;
    }
  }
  for (size_t i = 0; i < uuids.size(); ++i) out[i] = above[*uuids[i]];
  return out;
}

}  // namespace corvane
