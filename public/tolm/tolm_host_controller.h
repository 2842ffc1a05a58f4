#ifndef CORVANE_PUBLIC_TOLM_TOLM_HOST_CONTROLLER_H_
#define CORVANE_PUBLIC_TOLM_TOLM_HOST_CONTROLLER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/ihost.h"
#include "platform/kx/var.h"

namespace corvane {

class RenderTarget;

// What the host controller needs of the plug-in instance that made it: posting to the
// page, and the instance's target frame rate with the frame scheduling behind it.
class HostControllerInstance {
 public:
  virtual ~HostControllerInstance() = default;
  virtual void PostMessage(const kx::Var& message) = 0;
  // Frames per second the engine wants; 0 means none.
  virtual int32_t target_fps() const = 0;
  virtual void set_target_fps(int32_t fps) = 0;
  // Posts one frame to the main loop.
  virtual void ScheduleFrame() = 0;
};

// The engine's host on the page. Every element change and engine event that reaches it
// becomes exactly one page event (a dictionary, "event_type" first, then its keys in a
// fixed order); tool events and page-property changes never reach the page. As the
// engine's platform it keeps the instance's frame rate, binds the screen (the render
// target in single-buffer mode, else the default framebuffer) and gives the platform
// id. Main thread only; the instance outlives it.
class TolmHostController : public Host {
 public:
  TolmHostController(HostControllerInstance* instance, std::string platform_id);
  ~TolmHostController() override;
  TolmHostController(const TolmHostController&) = delete;
  TolmHostController& operator=(const TolmHostController&) = delete;

  // Single-buffer mode: the engine draws into `target` instead of the screen. The
  // instance owns the target; it is held weakly, since the target holds the GL resources
  // and they hold this controller as their platform.
  void SetRenderTarget(std::shared_ptr<RenderTarget> target);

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

  // IPagePropertiesListener: none of these reaches the page.
  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override;
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override;
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override;
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override;
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override;

  // IPlatform.
  void SetTargetFPS(uint32_t fps) override;
  uint32_t GetTargetFPS() const override;
  void BindScreen() override;
  // Images reach the engine only through the page's "addImageData"; requests are
  // ignored.
  void RequestImage(const std::string& uri) override;
  std::string GetPlatformId() const override;

 private:
  HostControllerInstance* instance_;
  std::string platform_id_;
  std::weak_ptr<RenderTarget> render_target_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_TOLM_TOLM_HOST_CONTROLLER_H_
