#include "public/document/storage/document_storage.h"

namespace corvane {

std::string DocumentStorage::FindUuidAbove(const std::string& uuid, ElementStateFilter filter) {
  std::vector<proto::ElementBundle> bundles;
  if (!GetBundles(BundlePartFlags::UuidOnly(), filter, &bundles)) {
    SLOG(kLogError, "Couldn't get bundles!");
    return std::string();
  }
  for (size_t i = 0; i < bundles.size(); ++i) {
    if (bundles[i].uuid() == uuid) {
      return i + 1 < bundles.size() ? bundles[i + 1].uuid() : std::string();
    }
  }
  return std::string();
}

}  // namespace corvane
