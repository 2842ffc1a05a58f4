#include "engine/public/proto_validators.h"

#include <string>
#include <unordered_set>

#include "engine/util/dbg/log.h"
#include "public/mutations/mutations.h"

namespace corvane {

namespace {

bool ValidateUuid(const proto::ElementBundle& bundle) {
  if (!bundle.has_uuid()) {
    SLOG(kLogError, "missing uuid");
    return false;
  }
  if (!IsValidUuid(bundle.uuid())) {
    SLOG(kLogError, "invalid uuid");
    return false;
  }
  return true;
}

// An element without a stroke or a path has nothing the scene could convert: stored
// alive, it would stay in the document while neither the scene nor the page ever heard
// of it.
bool ValidateElementData(const proto::ElementBundle& bundle) {
  if (!bundle.has_element()) {
    SLOG(kLogError, "missing element");
    return false;
  }
  if (!bundle.element().has_stroke() && !bundle.element().has_path()) {
    SLOG(kLogError, "element holds neither a stroke nor a path");
    return false;
  }
  return true;
}

}  // namespace

bool ValidateElementBundle(const proto::ElementBundle& bundle) {
  if (!ValidateUuid(bundle)) return false;
  if (!bundle.has_transform()) {
    SLOG(kLogError, "missing transform");
    return false;
  }
  return true;
}

bool ValidateAdd(const proto::ElementBundle& bundle) {
  return ValidateElementBundle(bundle) && ValidateElementData(bundle);
}

bool ValidateStoredElement(const proto::ElementBundle& bundle) {
  return ValidateUuid(bundle) && ValidateElementData(bundle);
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
