#ifndef CORVANE_ENGINE_REALTIME_CROP_MODE_H_
#define CORVANE_ENGINE_REALTIME_CROP_MODE_H_

#include <cstdint>
#include <memory>

#include "engine/settings/flags.h"

namespace corvane {

class RootRenderer;

namespace input {
class InputDispatch;
}  // namespace input

namespace tools {
class CropController;
}  // namespace tools

// Crop mode through the crop flag, whatever tool is active: while the flag is set the
// crop display is drawn over everything (the root renderer's topmost layer) and the
// crop controller takes input directly from the dispatch, with moving the whole
// rectangle locked. An engine service; main thread only.
class CropMode : public settings::FlagListener {
 public:
  CropMode(std::shared_ptr<tools::CropController> crop_controller,
           std::shared_ptr<input::InputDispatch> input_dispatch,
           std::shared_ptr<RootRenderer> root_renderer, std::shared_ptr<settings::Flags> flags);
  ~CropMode() override;
  CropMode(const CropMode&) = delete;
  CropMode& operator=(const CropMode&) = delete;

  // Follows the crop flag. Flags notify on every assignment: a notification that does
  // not change whether crop mode is shown here changes nothing.
  void OnFlagChanged(settings::Flag flag, bool value) override;

  // The controller's registration with the input dispatch; 0 while the flag is clear.
  uint32_t handler_id() const { return handler_id_; }

 private:
  std::shared_ptr<tools::CropController> crop_controller_;
  std::shared_ptr<input::InputDispatch> input_dispatch_;
  std::shared_ptr<RootRenderer> root_renderer_;
  uint32_t handler_id_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_CROP_MODE_H_
