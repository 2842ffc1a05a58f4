/*
 * Turns engine callbacks into page messages: a posting method starts a dictionary with Event, adds
 * its values and hands it to the instance, which does the sending. Elements and mutations first
 * pass through the zarn encoders, and a failed encoding ends the call before anything is posted.
 * The frame rate is not stored here but read from and written to the instance, so both work on one
 * value. BindScreen looks up the weakly held render target on every call, so once the target is
 * gone it goes back to framebuffer 0.
 */
#include "public/tolm/tolm_host_controller.h"

#include <cstring>
#include <limits>
#include <utility>

#include "engine/rendering/baseGL/render_target.h"
#include "engine/util/dbg/log.h"
#include "platform/gles2/kxapi.h"
#include "proto/elements.pb.h"
#include "proto/zarn.pb.h"
#include "public/zarn/zarn.h"

namespace corvane {
namespace {

// Keys keep the order in which they are set, so event_type has to go in here, before a caller adds
// its own.
kx::VarDictionary Event(const char* event_type) {
  kx::VarDictionary event;
  event.Set("event_type", event_type);
  return event;
}

template <typename Strings>
kx::VarArray StringArray(const Strings& strings) {
  kx::VarArray array;
  // Sized up front so that the loop only fills existing slots: two strings give length 2 and i
  // runs over 0 and 1. An empty list gives an array of length 0, not a missing value.
  array.SetLength(static_cast<uint32_t>(strings.size()));
  uint32_t i = 0;
  for (const std::string& s : strings) array.Set(i++, kx::Var(s));
  return array;
}

}  // namespace

TolmHostController::TolmHostController(HostControllerInstance* instance,
                                       std::string platform_id)
    : instance_(instance), platform_id_(std::move(platform_id)) {}

TolmHostController::~TolmHostController() = default;

// The caller must keep its own reference for as long as the target is to be used. Passing null
// empties the weak reference and selects framebuffer 0 again.
void TolmHostController::SetRenderTarget(std::shared_ptr<RenderTarget> target) {
  render_target_ = std::move(target);
}

void TolmHostController::ElementAdded(const proto::ElementBundle& bundle,
                                      const std::string& below_uuid,
                                      const proto::SourceDetails&) {
  proto::ZarnElementBundle zarn;
  // The encoder has already logged the reason, such as a missing transform, and its output is
  // empty then, so there is nothing worth posting.
  if (!EncodeZarnElement(bundle, &zarn)) return;
  kx::VarDictionary event = Event("element_added");
  event.Set("uuid", zarn.uuid());
  event.Set("encoded_element", zarn.encoded_element());
  event.Set("encoded_transform", zarn.encoded_transform());
  // Set even when the string is empty, so the message has the same five keys in both cases.
  event.Set("below_uuid", below_uuid);
  instance_->PostMessage(event);
}

void TolmHostController::ElementsMutated(const proto::ElementMutation& mutation,
                                         const proto::SourceDetails&) {
  proto::ZarnElementMutation zarn;
  // Fails when the numbers of uuids and transforms differ. After success the two arrays below are
  // parallel: entry i of encoded_transforms belongs to entry i of uuids.
  if (!EncodeZarnMutation(mutation, &zarn)) return;
  kx::VarDictionary event = Event("elements_mutated");
  event.Set("uuids", StringArray(zarn.uuids()));
  event.Set("encoded_transforms", StringArray(zarn.encoded_transforms()));
  instance_->PostMessage(event);
}

void TolmHostController::ElementsRemoved(const proto::ElementIdList& removed,
                                         const proto::SourceDetails&) {
  kx::VarDictionary event = Event("elements_removed");
  // Uuids go out as they are, with no encoding that could fail, so even an empty list posts an
  // event.
  event.Set("uuids", StringArray(removed.uuids()));
  instance_->PostMessage(event);
}

void TolmHostController::ImageExportComplete(int32_t width, int32_t height,
                                             const std::vector<uint8_t>& pixels,
                                             uint64_t fingerprint) {
  SLOG(kLogHost, "Image export gives fingerprint %llu",
       static_cast<unsigned long long>(fingerprint));
  kx::VarDictionary event = Event("image_export");
  event.Set("width", kx::Var(width));
  event.Set("height", kx::Var(height));
  // A page buffer holds at most 4 GiB - 1 bytes; the exporter stays far below.
  const uint32_t size = pixels.size() > std::numeric_limits<uint32_t>::max()
                            ? 0
                            : static_cast<uint32_t>(pixels.size());
  kx::VarArrayBuffer bytes(size);
  // The data() of an empty vector may be null, and memcpy must not be given a null pointer even
  // for 0 bytes.
  if (size > 0) {
    std::memcpy(bytes.Map(), pixels.data(), size);
    bytes.Unmap();
  }
  event.Set("bytes", bytes);
  instance_->PostMessage(event);
}

void TolmHostController::ToolEventEmitted(const proto::ToolEvent&) {}

void TolmHostController::SequencePointReached(int32_t id) {
  kx::VarDictionary event = Event("sequence_point_reached");
  event.Set("id", kx::Var(id));
  instance_->PostMessage(event);
}

void TolmHostController::UndoRedoStateChanged(bool can_undo, bool can_redo) {
  kx::VarDictionary event = Event("undo_redo_state_changed");
  event.Set("can_undo", kx::Var(can_undo));
  event.Set("can_redo", kx::Var(can_redo));
  instance_->PostMessage(event);
}

void TolmHostController::FlagChanged(const int32_t& which, bool enabled) {
  kx::VarDictionary event = Event("flag_changed");
  event.Set("which", kx::Var(which));
  event.Set("enabled", kx::Var(enabled));
  instance_->PostMessage(event);
}

void TolmHostController::PageBoundsChanged(const proto::Rect&, const proto::SourceDetails&) {}
void TolmHostController::BackgroundColorChanged(const proto::Color&,
                                                const proto::SourceDetails&) {}
void TolmHostController::BackgroundImageChanged(const proto::BackgroundImageInfo&,
                                                const proto::SourceDetails&) {}
void TolmHostController::BorderChanged(const proto::Border&, const proto::SourceDetails&) {}
void TolmHostController::GridChanged(const proto::GridInfo&, const proto::SourceDetails&) {}

void TolmHostController::SetTargetFPS(uint32_t fps) {
  // Read before the setter below overwrites it, because the decision to schedule needs the earlier
  // rate.
  const int32_t old_fps = instance_->target_fps();
  // The engine's rates are small; anything beyond int32 is held at its largest value.
  const int32_t new_fps = fps > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                              ? std::numeric_limits<int32_t>::max()
                              : static_cast<int32_t>(fps);
  instance_->set_target_fps(new_fps);
  // Only leaving 0 starts a frame: 0 to 60 schedules one, 60 to 30 does not, since frames already
  // run at a non-zero rate. The new rate is stored first, so ScheduleFrame can rely on it.
  if (new_fps != 0 && old_fps == 0) instance_->ScheduleFrame();
}

uint32_t TolmHostController::GetTargetFPS() const {
  const int32_t fps = instance_->target_fps();
  // The instance's rate is signed; a plain cast would turn -1 into 4294967295.
  return fps < 0 ? 0u : static_cast<uint32_t>(fps);
}

void TolmHostController::BindScreen() {
  // The lock keeps the target alive during Bind, and gives null if none was set or its owner has
  // released it.
  if (const std::shared_ptr<RenderTarget> target = render_target_.lock()) {
    target->Bind();
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

void TolmHostController::RequestImage(const std::string&) {}

std::string TolmHostController::GetPlatformId() const { return platform_id_; }

}  // namespace corvane
