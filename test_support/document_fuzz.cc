#include "test_support/document_fuzz.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "proto/document.pb.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"
#include "test_support/engine_fixture.h"
#include "test_support/element_balance.h"
#include "test_support/scene_agreement.h"
#include "test_support/scene_replica.h"

namespace corvane {
namespace testing {
namespace {

// Bounds that keep one input quick: undo and redo steps and packet actions each.
constexpr int kMaxSteps = 24;
// How long a step may take until the scene holds the document's elements (the
// engine's worker threads convert them; a loaded machine or an emulator may be slow).
constexpr std::chrono::milliseconds kMaxTimePerStep(3000);

bool Broken(const std::string& what) {
  std::fprintf(stderr, "document round trip broke a promise: %s\n", what.c_str());
  return false;
}


class RoundTrip {
 public:
  explicit RoundTrip(EngineFixture& fixture) : fixture_(fixture) {}

  // Attaches a document loaded from `snapshot`, as loadFromSnapshot does.
  void Load(const proto::Snapshot& snapshot) {
    if (document_) {
      document_->RemoveElementListener(&balance_);
      document_->RemoveElementListener(&relayed_);
    }
    fixture_.engine().Clear();
    document_ = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(),
                                                     snapshot);
    fixture_.engine().SetDocument(document_);
    balance_.Attach(document_.get());
    // What the document announces from here on, played onto its live elements as the
    // engine received them.
    relayed_.order = LiveOrder(document_.get());
    relayed_.transforms.clear();
    relayed_.errors.clear();
    document_->AddElementListener(&relayed_);
  }

  // Once idle, the scene holds every live element, in the document's order, drawn or
  // without a shape; what the document announced places them in that order too, and
  // balances its live count.
  bool Agrees(const std::string& step) {
    const std::vector<std::string> live = LiveOrder(document_.get());
    if (static_cast<int>(live.size()) != document_->LiveElementCount()) {
      return Broken(step + ": live element count");
    }
    if (balance_.live != document_->LiveElementCount()) {
      return Broken(step + ": added - removed is " + std::to_string(balance_.live) +
                    ", live count " + std::to_string(document_->LiveElementCount()));
    }
    if (!relayed_.errors.empty()) return Broken(step + ": " + relayed_.errors.front());
    if (relayed_.order != live) {
      return Broken(step + ": the announced order is not the document's live order");
    }
    VEngine& engine = fixture_.engine();
    const auto deadline = std::chrono::steady_clock::now() + kMaxTimePerStep;
    fixture_.DrawUntil(
        [&] { return SceneOrder(engine) == live || std::chrono::steady_clock::now() > deadline; },
        1 << 20);
    const std::vector<std::string> shown = SceneOrder(engine);
    if (shown != live) {
      if (shown.size() == live.size()) {
        return Broken(step + ": the scene's order is not the document's");
      }
      return Broken(step + ": the scene holds " + std::to_string(shown.size()) +
                    " elements, the document " + std::to_string(live.size()));
    }
    // And each where a fresh load of the document puts it.
    const std::vector<std::string> misplaced = PlacementDisagreements(document_.get(), engine);
    if (!misplaced.empty()) return Broken(step + ": " + misplaced.front());
    return true;
  }

  // The document's own answers agree with each other. A history that does not fit the
  // elements (only a damaged snapshot has one) may announce what nothing can apply, such
  // as the removal of an element that is not alive; as long as it has not, every element
  // that came back was announced where the document holds it. Whatever the history, an
  // element that is alive is never announced again.
  bool Whole(const std::string& step) {
    for (const std::string& error : relayed_.errors) {
      if (error.rfind("added twice", 0) == 0) return Broken(step + ": " + error);
    }
    const proto::Snapshot live = document_->GetSnapshot(true);
    if (document_->IsEmpty() != (live.alive_elements_size() == 0)) {
      return Broken(step + ": emptiness");
    }
    if (document_->LiveElementCount() != live.alive_elements_size()) {
      return Broken(step + ": live element count");
    }
    if (relayed_.errors.empty() && relayed_.order != LiveOrder(document_.get())) {
      return Broken(step + ": the announced order is not the document's live order");
    }
    return true;
  }

  SingleUserDocument* document() { return document_.get(); }

 private:
  EngineFixture& fixture_;
  std::shared_ptr<SingleUserDocument> document_;
  ElementBalance balance_;
  SceneReplica relayed_;
};

// Applies one packet action as the page's host edits; `next_bundle` walks the packet's
// bundles, which come in the order of the adds.
void ApplyAction(const proto::StorageAction& action, const proto::MutationPacket& packet,
                 int* next_bundle, Document* document) {
  auto take = [&](const std::string& uuid, std::vector<proto::ElementBundle>* out) {
    if (*next_bundle >= packet.element_bundles_size()) return;
    const proto::ElementBundle& bundle = packet.element_bundles((*next_bundle)++);
    if (bundle.uuid() == uuid) out->push_back(bundle);
  };
  if (action.has_add_action()) {
    std::vector<proto::ElementBundle> bundles;
    take(action.add_action().uuid(), &bundles);
    for (const auto& b : bundles) document->Add(b, action.add_action().below_uuid());
  } else if (action.has_remove_action()) {
    const auto& uuids = action.remove_action().uuids();
    document->Remove(std::vector<std::string>(uuids.begin(), uuids.end()));
  } else if (action.has_clear_action()) {
    document->RemoveAll();
  } else if (action.has_replace_action()) {
    const auto& replace = action.replace_action();
    std::vector<proto::ElementBundle> bundles;
    for (const std::string& uuid : replace.uuids_to_add()) take(uuid, &bundles);
    document->Replace(bundles, std::vector<std::string>(replace.uuids_to_remove().begin(),
                                                        replace.uuids_to_remove().end()));
  } else if (action.has_set_transform_action()) {
    const auto& set = action.set_transform_action();
    proto::ElementMutation mutation;
    for (int i = 0; i < set.uuids_size() && i < set.new_transforms_size(); ++i) {
      mutation.add_uuids(set.uuids(i));
      *mutation.add_transforms() = set.new_transforms(i);
    }
    document->ApplyMutation(mutation);
  } else if (action.has_set_page_bounds_action()) {
    document->SetPageBounds(action.set_page_bounds_action().new_bounds());
  }
}

}  // namespace

bool DocumentRoundTripsKeepPromises(const uint8_t* data, size_t size) {
  proto::Snapshot snapshot;
  if (!snapshot.ParseFromArray(data, static_cast<int>(size))) return true;

  // The page's snapshot queries take the bytes as they come: a packet keeps every
  // pending action, and a cleared snapshot has none.
  {
    proto::MutationPacket packet;
    if (ExtractMutationPacket(snapshot, &packet) &&
        packet.storage_actions_size() != snapshot.undo_actions_size()) {
      return Broken("the mutation packet lost actions");
    }
    proto::Snapshot cleared;
    if (ClearPendingMutations(snapshot, &cleared) && HasPendingMutations(cleared)) {
      return Broken("a cleared snapshot has pending mutations");
    }
  }

  EngineFixture fixture(64, 48);
  if (!fixture.IsValid()) return Broken("no engine");
  RoundTrip trip(fixture);
  trip.Load(snapshot);
  if (!trip.Agrees("load")) return false;

  // Snapshot -> load -> snapshot.
  const proto::Snapshot saved = trip.document()->GetSnapshot(false);
  const std::string saved_bytes = saved.SerializeAsString();
  {
    SingleUserDocument again(std::make_shared<InMemoryStorage>(), saved);
    if (again.GetSnapshot(false).SerializeAsString() != saved_bytes) {
      return Broken("snapshot -> load -> snapshot changed the bytes");
    }
  }

  // Extract and clear, on what the document saved.
  proto::MutationPacket packet;
  const bool extracted = ExtractMutationPacket(saved, &packet);
  proto::Snapshot cleared;
  if (!ClearPendingMutations(saved, &cleared)) return Broken("clear refused");
  if (HasPendingMutations(cleared)) return Broken("cleared snapshot has pending mutations");
  {
    SingleUserDocument from_cleared(std::make_shared<InMemoryStorage>(), cleared);
    if (from_cleared.GetSnapshot(true).SerializeAsString() !=
        trip.document()->GetSnapshot(true).SerializeAsString()) {
      return Broken("the cleared snapshot loads to another live state");
    }
  }

  // Undo everything, redo everything. A history that does not fit the elements (only a
  // damaged snapshot has one) may announce changes that nothing can apply; the document
  // must stay whole, and a reload of what it holds must agree with the scene again.
  int steps = 0;
  while (trip.document()->CanUndo() && steps++ < kMaxSteps) {
    trip.document()->Undo();
    if (!trip.Whole("undo " + std::to_string(steps))) return false;
  }
  const proto::Snapshot base = trip.document()->GetSnapshot(true);
  steps = 0;
  while (trip.document()->CanRedo() && steps++ < 2 * kMaxSteps) {
    trip.document()->Redo();
    if (!trip.Whole("redo " + std::to_string(steps))) return false;
  }
  trip.Load(trip.document()->GetSnapshot(false));
  if (!trip.Agrees("reload after undo and redo")) return false;

  // Loads `base` and applies the packet's actions one by one as host edits, checking
  // every step.
  auto replay = [&trip, &base](const proto::MutationPacket& p, const std::string& name) {
    trip.Load(base);
    if (!trip.Agrees("before the " + name)) return false;
    int next_bundle = 0;
    const int actions = std::min(p.storage_actions_size(), kMaxSteps);
    for (int i = 0; i < actions; ++i) {
      ApplyAction(p.storage_actions(i), p, &next_bundle, trip.document());
      if (!trip.Agrees(name + " action " + std::to_string(i))) return false;
    }
    return true;
  };

  // The packet of the bytes as they came, as a page replays what it stored (another
  // writer may have put anything into it), action by action as host edits onto the same
  // state: the document keeps the scene and its announcements in step.
  {
    proto::MutationPacket incoming;
    if (ExtractMutationPacket(snapshot, &incoming) && incoming.storage_actions_size() > 0 &&
        (!extracted || incoming.SerializeAsString() != packet.SerializeAsString())) {
      if (!replay(incoming, "incoming packet")) return false;
    }
  }

  // The packet, action by action, as host edits onto the document as it was before its
  // actions; every edit is checked, so what the document announces is what it did.
  if (!extracted || packet.storage_actions_size() == 0) return true;
  if (!replay(packet, "packet")) return false;

  // The history those edits made is the document's own: undoing and redoing it keeps
  // the scene and the announcements in step, and it saves and loads unchanged.
  steps = 0;
  while (trip.document()->CanUndo() && steps++ < kMaxSteps) {
    trip.document()->Undo();
    if (!trip.Agrees("own undo " + std::to_string(steps))) return false;
  }
  steps = 0;
  while (trip.document()->CanRedo() && steps++ < kMaxSteps) {
    trip.document()->Redo();
    if (!trip.Agrees("own redo " + std::to_string(steps))) return false;
  }
  const std::string own = trip.document()->GetSnapshot(false).SerializeAsString();
  {
    proto::Snapshot reparsed;
    if (!reparsed.ParseFromString(own)) return Broken("own snapshot does not parse");
    SingleUserDocument again(std::make_shared<InMemoryStorage>(), reparsed);
    if (again.GetSnapshot(false).SerializeAsString() != own) {
      return Broken("own history: snapshot -> load -> snapshot changed the bytes");
    }
  }
  return true;
}

}  // namespace testing
}  // namespace corvane
