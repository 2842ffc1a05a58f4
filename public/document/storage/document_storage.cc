#include "public/document/storage/document_storage.h"

#include <utility>

namespace corvane {

std::vector<std::shared_ptr<const proto::ElementBundle>> DocumentStorage::GetAliveElements() {
  proto::Snapshot snapshot;
  WriteToSnapshot(&snapshot, true);
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  bundles.reserve(static_cast<size_t>(snapshot.alive_elements_size()));
  for (proto::ElementBundle& bundle : *snapshot.mutable_alive_elements()) {
    bundles.push_back(std::make_shared<const proto::ElementBundle>(std::move(bundle)));
  }
  return bundles;
}

void DocumentStorage::ReadFromSnapshot(proto::Snapshot&& snapshot) {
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
  for (const proto::ElementBundle& bundle : bundles) {
    if (!found) {
      found = bundle.uuid() == uuid;
    } else if (skip.count(bundle.uuid()) == 0) {
      return bundle.uuid();
    }
  }
  return std::string();
}

}  // namespace corvane
