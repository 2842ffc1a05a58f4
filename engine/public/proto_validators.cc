#include "engine/public/proto_validators.h"

#include <string>
#include <unordered_set>

#include "engine/util/dbg/log.h"
#include "public/mutations/mutations.h"

namespace corvane {

bool ValidateElementBundle(const proto::ElementBundle& bundle) {
  if (!bundle.has_uuid()) {
    SLOG(kLogError, "missing uuid");
    return false;
  }
  if (!IsValidUuid(bundle.uuid())) {
    SLOG(kLogError, "invalid uuid");
    return false;
  }
  if (!bundle.has_transform()) {
    SLOG(kLogError, "missing transform");
    return false;
  }
  return true;
}

bool ValidateAdd(const proto::ElementBundle& bundle) {
  if (!ValidateElementBundle(bundle)) return false;
  if (!bundle.has_element()) {
    SLOG(kLogError, "missing element");
    return false;
  }
  return true;
}

bool ValidateElementMutation(const proto::ElementMutation& mutation) {
  const int n = mutation.uuids_size();
  if (n == 0) {
    SLOG(kLogError, "Got bad ElementMutation, invalid size");
    return false;
  }
  if (mutation.transforms_size() != n) {
    SLOG(kLogError, "Got bad ElementMutation, mismatched size");
    return false;
  }
  std::unordered_set<std::string> seen;
  for (int i = 0; i < n; ++i) {
    if (!IsValidUuid(mutation.uuids(i))) {
      SLOG(kLogError, "Invalid uuid in mutation at index %d", i);
      return false;
    }
    // The storage keeps one transform per element: a uuid named twice would leave the
    // stored and the shown transform disagreeing.
    if (!seen.insert(mutation.uuids(i)).second) {
      SLOG(kLogError, "Duplicate uuid in mutation at index %d", i);
      return false;
    }
  }
  return true;
}

}  // namespace corvane
