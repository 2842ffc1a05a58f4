#include "public/document/storage/document_storage.h"

namespace corvane {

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
