/*
 * Decides whether an element message from outside, or one about an element already held, is
 * complete enough to be used. The public functions choose a uuid rule and pass the message to one
 * of two shared checks, so the strict and the held form differ in nothing but that rule. A check
 * stops at its first failure.
 */
#include "engine/public/proto_validators.h"

#include <string>
#include <unordered_set>

#include "engine/util/dbg/log.h"
#include "public/mutations/mutations.h"

namespace corvane {

namespace {

// Which uuids a check takes: those of the uuid rule, or any the document holds.
enum class UuidRule { kValid, kHeld };

bool UuidPasses(const std::string& uuid, UuidRule rule) {
  return rule == UuidRule::kHeld ? !uuid.empty() : IsValidUuid(uuid);
}

// Presence is tested before the rule, so an absent uuid is logged as missing and one set to the
// empty string as invalid, under both rules.
bool CheckBundle(const proto::ElementBundle& bundle, UuidRule rule) {
  if (!bundle.has_uuid()) {
    SLOG(kLogError, "missing uuid");
    return false;
  }
  if (!UuidPasses(bundle.uuid(), rule)) {
    SLOG(kLogError, "invalid uuid");
    return false;
  }
  if (!bundle.has_transform()) {
    SLOG(kLogError, "missing transform");
    return false;
  }
  return true;
}

// The counts are compared first, so the loop may rely on one transform for each index.
bool CheckMutation(const proto::ElementMutation& mutation, UuidRule rule) {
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
    if (!UuidPasses(mutation.uuids(i), rule)) {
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

}  // namespace

bool ValidateElementBundle(const proto::ElementBundle& bundle) {
  return CheckBundle(bundle, UuidRule::kValid);
}

// The shared check comes first, so a bundle lacking both transform and element logs only the
// missing transform.
bool ValidateAdd(const proto::ElementBundle& bundle) {
  if (!ValidateElementBundle(bundle)) return false;
  if (!bundle.has_element()) {
    SLOG(kLogError, "missing element");
    return false;
  }
  return true;
}

bool ValidateElementMutation(const proto::ElementMutation& mutation) {
  return CheckMutation(mutation, UuidRule::kValid);
}

bool ValidateHeldElementBundle(const proto::ElementBundle& bundle) {
  return CheckBundle(bundle, UuidRule::kHeld);
}

bool ValidateHeldElementMutation(const proto::ElementMutation& mutation) {
  return CheckMutation(mutation, UuidRule::kHeld);
}

}  // namespace corvane
