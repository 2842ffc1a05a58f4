#include "public/mutations/mutations.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/util/dbg/log.h"
#include "engine/util/security.h"

namespace corvane {

bool IsValidUuid(const std::string& uuid) {
  if (!util::BoundsCheckLowerExclusive(uuid.size(), 0u, 40u)) return false;
  for (char c : uuid) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                    (c >= 'A' && c <= 'F') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool HasPendingMutations(const proto::Snapshot& snapshot) {
  return snapshot.undo_actions_size() > 0;
}

bool ExtractMutationPacket(const proto::Snapshot& snapshot, proto::MutationPacket* packet) {
  packet->Clear();
  if (snapshot.undo_actions_size() == 0) {
    SLOG(kLogHost, "no mutations");
    return true;
  }
  // Live bundles first, so that a live bundle wins over a dead one of the same uuid, and
  // an earlier one over a later one.
  struct Stored {
    const proto::ElementBundle* bundle;
    uint64_t bytes;
  };
  std::unordered_map<std::string, Stored> bundles;
  for (const proto::ElementBundle& bundle : snapshot.alive_elements()) {
    bundles.emplace(bundle.uuid(), Stored{&bundle, bundle.ByteSizeLong()});
  }
  for (const proto::ElementBundle& bundle : snapshot.dead_elements()) {
    bundles.emplace(bundle.uuid(), Stored{&bundle, bundle.ByteSizeLong()});
  }
  // Each bundle is checked against the limit before it is copied, so the packet never
  // holds more than the limit of bundle bytes.
  const uint64_t limit = snapshot.ByteSizeLong() + kMutationPacketBundleSlackBytes;
  uint64_t copied = 0;
  auto append_bundle = [&bundles, &copied, limit, packet](const std::string& uuid) {
    auto it = bundles.find(uuid);
    if (it == bundles.end()) {
      SLOG(kLogError, "undoable add with uuid %s does not have matching element bundle",
           uuid.c_str());
      packet->Clear();
      return false;
    }
    copied += it->second.bytes;
    if (copied > limit) {
      SLOG(kLogError,
           "mutation packet refused: its element bundles exceed %llu bytes (the snapshot's "
           "size and 1 MiB)",
           static_cast<unsigned long long>(limit));
      packet->Clear();
      return false;
    }
    *packet->add_element_bundles() = *it->second.bundle;
    return true;
  };
  for (const proto::StorageAction& action : snapshot.undo_actions()) {
    *packet->add_storage_actions() = action;
    if (action.has_add_action()) {
      if (!append_bundle(action.add_action().uuid())) return false;
    } else if (action.has_replace_action()) {
      // The elements a replace adds are new to the receiver as much as those of an add.
      for (const std::string& uuid : action.replace_action().uuids_to_add()) {
        if (!append_bundle(uuid)) return false;
      }
    }
  }
  return true;
}

bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared) {
  // The state index lists the dead elements too; with their bundles gone those entries
  // would point at nothing, so they go as well.
  std::vector<proto::Snapshot::Liveness> states;
  for (int entry : snapshot.element_state_index()) {
    if (entry != proto::Snapshot::DEAD) {
      states.push_back(static_cast<proto::Snapshot::Liveness>(entry));
    }
  }
  if (cleared != &snapshot) *cleared = snapshot;
  cleared->clear_dead_elements();
  cleared->clear_undo_actions();
  cleared->clear_redo_actions();
  cleared->clear_element_state_index();
  for (proto::Snapshot::Liveness state : states) cleared->add_element_state_index(state);
  return true;
}

}  // namespace corvane
