/*
 * Forwards page requests: commands, tool settings and images to the engine, element edits and
 * snapshots to the engine's document, and frames, fullscreen and outgoing messages to the
 * instance. The pending-mutation calls touch none of these and work only on the snapshot passed
 * in, so a snapshot has to be taken before a packet can be extracted from it. A second, smaller
 * forwarder gives the host controller its access to the instance.
 */
#include "public/tolm/instance_page_target.h"

#include <memory>
#include <utility>

#include "engine/public/vengine.h"
#include "platform/kx/fullscreen.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"
#include "public/tolm/orv_tolm.h"

namespace corvane {

// The snapshot operations of the mutation packets (public/mutations).
bool HasPendingMutations(const proto::Snapshot& snapshot);
bool ExtractMutationPacket(const proto::Snapshot& snapshot, proto::MutationPacket* packet);
bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared);

void InstancePageTarget::HandleCommand(const proto::Command& command) {
  engine_->HandleCommand(command);
}

void InstancePageTarget::Clear() { engine_->Clear(); }

void InstancePageTarget::SetToolParams(const proto::ToolParams& params) {
  engine_->SetToolParams(params);
}

void InstancePageTarget::AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) {
  engine_->AddImageData(info, bitmap);
}

// Hands out a bare pointer without a share in ownership, so callers may use it only while the
// engine still holds the service.
input::InputPredictor* InstancePageTarget::InputPredictor() {
  return engine_->GetService<input::InputPredictor>().get();
}

void InstancePageTarget::AddElement(const proto::ElementBundle& bundle,
                                    const std::string& below_uuid) {
  // Goes straight to the document, as the other element edits here do, rather than through the
  // engine's own AddElement.
  engine_->document()->Add(bundle, below_uuid);
}

void InstancePageTarget::ApplyMutation(const proto::ElementMutation& mutation) {
  engine_->document()->ApplyMutation(mutation);
}

void InstancePageTarget::RemoveElements(const std::vector<std::string>& uuids) {
  engine_->document()->Remove(uuids);
}

void InstancePageTarget::RemoveAll() { engine_->document()->RemoveAll(); }

// The undo list stays in, since ExtractMutationPacket builds its packet from it.
void InstancePageTarget::GetSnapshot(proto::Snapshot* snapshot) {
  *snapshot = engine_->document()->GetSnapshot(/*without_undo=*/false);
}

void InstancePageTarget::LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) {
  std::shared_ptr<DocumentStorage> storage = std::make_shared<InMemoryStorage>();
  // Later edits reach the new document, because each one asks the engine for it again.
  engine_->SetDocument(std::make_shared<SingleUserDocument>(std::move(storage), snapshot));
}

bool InstancePageTarget::HasPendingMutations(const proto::Snapshot& snapshot) {
  // Unqualified, the name would find this member and recurse without end.
  return corvane::HasPendingMutations(snapshot);
}

bool InstancePageTarget::ExtractMutationPacket(const proto::Snapshot& snapshot,
                                               proto::MutationPacket* packet) {
  return corvane::ExtractMutationPacket(snapshot, packet);
}

// Writes only `cleared`; the engine's document keeps its own undo list.
bool InstancePageTarget::ClearPendingMutations(const proto::Snapshot& snapshot,
                                               proto::Snapshot* cleared) {
  return corvane::ClearPendingMutations(snapshot, cleared);
}

void InstancePageTarget::SetFullscreen(bool fullscreen) {
  kx::Fullscreen(instance_).SetFullscreen(fullscreen);
}

int32_t InstancePageTarget::target_fps() const { return instance_->target_fps(); }

void InstancePageTarget::set_target_fps(int32_t fps) { instance_->set_target_fps(fps); }

// Asks the instance for the frame rather than calling the engine's Draw.
void InstancePageTarget::DrawFrame() { instance_->DrawFrame(); }

void InstancePageTarget::PostMessage(const kx::Var& message) { instance_->PostMessage(message); }

void InstanceHostSide::PostMessage(const kx::Var& message) { instance_->PostMessage(message); }

int32_t InstanceHostSide::target_fps() const { return instance_->target_fps(); }

void InstanceHostSide::set_target_fps(int32_t fps) { instance_->set_target_fps(fps); }

void InstanceHostSide::ScheduleFrame() { instance_->ScheduleFrame(); }

}  // namespace corvane
