#ifndef CORVANE_TEST_SUPPORT_RECORDING_PAGE_TARGET_H_
#define CORVANE_TEST_SUPPORT_RECORDING_PAGE_TARGET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/swappable_predictor.h"
#include "platform/kx/var.h"
#include "public/tolm/page_messages.h"

namespace corvane {
namespace testing {

// A PageMessageTarget that writes every call into one ordered log, as text:
//   "HandleCommand(<serialized size> bytes)"
//   "Clear"
//   "SetToolParams(tool=T rgba=0xRRGGBBAA brush=B width=W units=U flag=F)"
//   "AddImageData(uri=U asset=A WxH, <buffer bytes> bytes, first=0xNN)"
//   "AddElement(<uuid>, below=<below uuid>)"
//   "ApplyMutation(<uuid>:<tx>, ...)"
//   "RemoveElements(<uuid>, ...)"  "RemoveAll"  "GetSnapshot"
//   "LoadDocumentFromSnapshot(<n> alive)"
//   "HasPendingMutations"  "ExtractMutationPacket"  "ClearPendingMutations"
//   "SetFullscreen(1)"  "set_target_fps(N)"  "DrawFrame"  "Post(<event_type>)"
// The predictor is a real swappable one; snapshot answers are set by the test.
class RecordingPageTarget : public PageMessageTarget {
 public:
  void HandleCommand(const proto::Command& command) override;
  void Clear() override;
  void SetToolParams(const proto::ToolParams& params) override;
  void AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) override;
  input::InputPredictor* InputPredictor() override { return &predictor; }
  void AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid) override;
  void ApplyMutation(const proto::ElementMutation& mutation) override;
  void RemoveElements(const std::vector<std::string>& uuids) override;
  void RemoveAll() override;
  void GetSnapshot(proto::Snapshot* snapshot) override;
  void LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) override;
  bool HasPendingMutations(const proto::Snapshot& snapshot) override;
  bool ExtractMutationPacket(const proto::Snapshot& snapshot,
                             proto::MutationPacket* packet) override;
  bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared) override;
  void SetFullscreen(bool fullscreen) override;
  int32_t target_fps() const override { return fps; }
  void set_target_fps(int32_t value) override;
  void DrawFrame() override;
  void PostMessage(const kx::Var& message) override;

  std::vector<std::string> log;
  std::vector<kx::Var> posted;
  // The last arguments, for closer looks.
  proto::Command last_command;
  proto::ToolParams last_tool_params;
  proto::ElementBundle last_bundle;
  proto::Snapshot loaded_snapshot;

  // Answers.
  input::SwappablePredictor predictor;
  int32_t fps = 0;
  proto::Snapshot snapshot;           // what GetSnapshot gives
  bool has_pending = false;
  bool extract_ok = true;
  proto::MutationPacket packet;       // what ExtractMutationPacket gives
  bool clear_ok = true;
  proto::Snapshot cleared;            // what ClearPendingMutations gives
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_PAGE_TARGET_H_
