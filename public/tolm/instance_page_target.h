#ifndef CORVANE_PUBLIC_TOLM_INSTANCE_PAGE_TARGET_H_
#define CORVANE_PUBLIC_TOLM_INSTANCE_PAGE_TARGET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "public/tolm/page_messages.h"
#include "public/tolm/tolm_host_controller.h"

namespace corvane {

class OrvInstance;
class VEngine;

// What the page messages reach in a composed engine: the instance, its VEngine and the
// document attached to the engine at the moment of each call. Made for one message (or
// kept by the composed engine); holds no state of its own.
class InstancePageTarget : public PageMessageTarget {
 public:
  InstancePageTarget(OrvInstance* instance, VEngine* engine)
      : instance_(instance), engine_(engine) {}

  void HandleCommand(const proto::Command& command) override;
  void Clear() override;
  void SetToolParams(const proto::ToolParams& params) override;
  void AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) override;
  input::InputPredictor* InputPredictor() override;
  void AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid) override;
  void ApplyMutation(const proto::ElementMutation& mutation) override;
  void RemoveElements(const std::vector<std::string>& uuids) override;
  void RemoveAll() override;
  void GetSnapshot(proto::Snapshot* snapshot) override;
  // A new single-user document over a new in-memory storage, filled from the snapshot.
  void LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) override;
  bool HasPendingMutations(const proto::Snapshot& snapshot) override;
  bool ExtractMutationPacket(const proto::Snapshot& snapshot,
                             proto::MutationPacket* packet) override;
  bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared) override;
  void SetFullscreen(bool fullscreen) override;
  int32_t target_fps() const override;
  void set_target_fps(int32_t fps) override;
  void DrawFrame() override;
  void PostMessage(const kx::Var& message) override;

 private:
  OrvInstance* instance_;
  VEngine* engine_;
};

// The host controller's view of its instance.
class InstanceHostSide : public HostControllerInstance {
 public:
  explicit InstanceHostSide(OrvInstance* instance) : instance_(instance) {}

  void PostMessage(const kx::Var& message) override;
  int32_t target_fps() const override;
  void set_target_fps(int32_t fps) override;
  void ScheduleFrame() override;

 private:
  OrvInstance* instance_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_TOLM_INSTANCE_PAGE_TARGET_H_
