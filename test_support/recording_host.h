#ifndef CORVANE_TEST_SUPPORT_RECORDING_HOST_H_
#define CORVANE_TEST_SUPPORT_RECORDING_HOST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/public/host/ihost.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"

namespace corvane {
namespace testing {

// A page host that writes every call it receives into one ordered log, as text:
//   element events   "ElementAdded <uuid>", "ElementsMutated <uuid> ...",
//                    "ElementsRemoved <uuid> ..."
//   engine events    "ImageExportComplete(w, h)", "ToolEventEmitted",
//                    "SequencePointReached(id)", "UndoRedoStateChanged(u, r)" (0 or 1),
//                    "FlagChanged(which, enabled)"
//   page properties  "PageBoundsChanged", "BackgroundColorChanged", ...
// IPlatform calls are kept apart (target rate, bound screens) and not logged. The last
// exported image is kept.
class RecordingHost : public Host {
 public:
  // IElementListener.
  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override;
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override;
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override;
  // IEngineListener.
  void ImageExportComplete(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                           uint64_t fingerprint) override;
  void ToolEventEmitted(const proto::ToolEvent& event) override;
  void SequencePointReached(int32_t id) override;
  void UndoRedoStateChanged(bool can_undo, bool can_redo) override;
  void FlagChanged(const int32_t& which, bool enabled) override;
  // IPagePropertiesListener.
  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override;
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override;
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override;
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override;
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override;
  // IPlatform.
  void SetTargetFPS(uint32_t fps) override { target_fps_ = fps; }
  uint32_t GetTargetFPS() const override { return target_fps_; }
  void BindScreen() override { ++bind_screen_count_; }
  void RequestImage(const std::string& uri) override { requested_images_.push_back(uri); }
  std::string GetPlatformId() const override { return "Fake/NoMSAA"; }

  const std::vector<std::string>& log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The entries of the log that start with `prefix`.
  std::vector<std::string> Entries(const std::string& prefix) const;

  // The bundles of ElementAdded, in order.
  std::vector<proto::ElementBundle> added;
  struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    uint64_t fingerprint = 0;
  };
  std::vector<Image> images;
  int bind_screen_count() const { return bind_screen_count_; }

 private:
  std::vector<std::string> log_;
  uint32_t target_fps_ = 0;
  int bind_screen_count_ = 0;
  std::vector<std::string> requested_images_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_HOST_H_
