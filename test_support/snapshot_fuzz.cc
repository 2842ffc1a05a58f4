#include "test_support/snapshot_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <memory>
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
  // Every stored element has a transform, element data (a stroke or a path) and a valid
  // uuid: the scene needs them to show it, and an element it cannot show would be one
  // that only the document holds, alive now or after an undo.
  for (const auto* list : {&loaded.alive_elements(), &loaded.dead_elements()}) {
    for (const proto::ElementBundle& b : *list) {
      if (!b.has_transform()) return Broken("a stored element has no transform");
      if (!b.element().has_stroke() && !b.element().has_path()) {
        return Broken("a stored element has no element data");
      }
      if (!IsValidUuid(b.uuid())) return Broken("a stored element has an invalid uuid");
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
