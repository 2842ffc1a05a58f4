#include "test_support/snapshot_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "proto/document.pb.h"
#include "public/mutations/mutations.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/scene_replica.h"

namespace corvane {
namespace testing {
namespace {

bool Broken(const char* what) {
  std::fprintf(stderr, "snapshot replay broke a promise: %s\n", what);
  return false;
}

std::vector<std::string> AliveOrder(SingleUserDocument* document) {
  std::vector<std::string> out;
  const proto::Snapshot live = document->GetSnapshot(true);
  for (const auto& b : live.alive_elements()) out.push_back(b.uuid());
  return out;
}

bool Consistent(SingleUserDocument* document) {
  const std::vector<std::string> alive = AliveOrder(document);
  if (document->IsEmpty() != alive.empty()) return Broken("emptiness");
  if (document->LiveElementCount() != static_cast<int>(alive.size())) {
    return Broken("live element count");
  }
  return true;
}

}  // namespace

bool LoadSnapshotAndReplayKeepsPromises(const uint8_t* data, size_t size) {
  proto::Snapshot snapshot;
  if (!snapshot.ParseFromArray(data, static_cast<int>(size))) return true;

  // The mutation packet of any snapshot stays in proportion to it.
  {
    proto::MutationPacket packet;
    if (ExtractMutationPacket(snapshot, &packet)) {
      uint64_t bundle_bytes = 0;
      for (const proto::ElementBundle& b : packet.element_bundles()) {
        bundle_bytes += b.ByteSizeLong();
      }
      if (bundle_bytes > snapshot.ByteSizeLong() + kMutationPacketBundleSlackBytes) {
        return Broken("mutation packet out of proportion to its snapshot");
      }
    }
  }

  auto document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                       snapshot);
  const proto::Snapshot loaded = document->GetSnapshot(false);
  // What the snapshot stores, the document keeps: every element its state index names,
  // in that order and state, as it was stored, but for those the storage cannot hold (an
  // empty uuid, a uuid named before). What an element holds is no reason to drop it.
  {
    proto::Snapshot kept;
    std::set<std::string> seen;
    auto keep = [&](const proto::ElementBundle& b, bool alive) {
      if (b.uuid().empty() || !seen.insert(b.uuid()).second) return;
      *(alive ? kept.add_alive_elements() : kept.add_dead_elements()) = b;
      kept.add_element_state_index(alive ? proto::Snapshot::ALIVE : proto::Snapshot::DEAD);
    };
    if (snapshot.element_state_index_size() == 0) {
      for (const proto::ElementBundle& b : snapshot.alive_elements()) keep(b, true);
    } else {
      int alive = 0, dead = 0;
      for (int entry : snapshot.element_state_index()) {
        if (entry == proto::Snapshot::ALIVE && alive < snapshot.alive_elements_size()) {
          keep(snapshot.alive_elements(alive++), true);
        } else if (entry != proto::Snapshot::ALIVE && dead < snapshot.dead_elements_size()) {
          keep(snapshot.dead_elements(dead++), false);
        }
      }
    }
    proto::Snapshot written;
    *written.mutable_alive_elements() = loaded.alive_elements();
    *written.mutable_dead_elements() = loaded.dead_elements();
    *written.mutable_element_state_index() = loaded.element_state_index();
    if (written.SerializeAsString() != kept.SerializeAsString()) {
      return Broken("the document does not keep every element the snapshot stores");
    }
  }
  const std::string saved = loaded.SerializeAsString();
  {
    proto::Snapshot reparsed;
    if (!reparsed.ParseFromString(saved)) return Broken("saved snapshot does not parse");
    SingleUserDocument again(std::make_shared<InMemoryStorage>(), reparsed);
    if (again.GetSnapshot(false).SerializeAsString() != saved) {
      return Broken("snapshot -> load -> snapshot changed the bytes");
    }
  }

  // The scene side starts with the live elements, as the engine replays them on attach.
  // A history that does not fit the elements (possible only in a damaged snapshot) may
  // announce changes the scene side cannot apply; it must not break the document.
  SceneReplica scene;
  proto::SourceDetails host;
  host.set_origin(proto::SourceDetails::HOST);
  const proto::Snapshot live = document->GetSnapshot(true);
  for (const auto& b : live.alive_elements()) scene.ElementAdded(b, "", host);
  document->AddElementListener(&scene);
  if (!Consistent(document.get())) return false;

  const int undo_entries = snapshot.undo_actions_size();
  const int redo_entries = snapshot.redo_actions_size();
  int steps = 0;
  while (document->CanUndo()) {
    if (++steps > undo_entries) return Broken("more undos than undo entries");
    document->Undo();
    if (!Consistent(document.get())) return false;
  }
  steps = 0;
  while (document->CanRedo()) {
    if (++steps > undo_entries + redo_entries) return Broken("more redos than entries");
    document->Redo();
    if (!Consistent(document.get())) return false;
  }
  return true;
}

}  // namespace testing
}  // namespace corvane
