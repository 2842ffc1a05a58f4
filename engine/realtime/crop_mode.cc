/*
 * Ties crop mode to a settings flag: each real change of the flag switches the shared crop
 * controller, its place in the renderer and its input registration together. The nonzero handler
 * id doubles as the record that crop mode is shown, so there is no separate state to keep in step.
 */
#include "engine/realtime/crop_mode.h"

#include <utility>

#include "engine/input/input_dispatch.h"
#include "engine/realtime/crop_controller.h"
#include "engine/rendering/root_renderer.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

CropMode::CropMode(std::shared_ptr<tools::CropController> crop_controller,
                   std::shared_ptr<input::InputDispatch> input_dispatch,
                   std::shared_ptr<RootRenderer> root_renderer,
                   std::shared_ptr<settings::Flags> flags)
    : crop_controller_(std::move(crop_controller)),
      input_dispatch_(std::move(input_dispatch)),
      root_renderer_(std::move(root_renderer)) {
  CV_EXPECT_NOT_NULL(crop_controller_.get());
  CV_EXPECT_NOT_NULL(input_dispatch_.get());
  CV_EXPECT_NOT_NULL(root_renderer_.get());
  CV_EXPECT_NOT_NULL(flags.get());
  flags->AddListener(this);
}

CropMode::~CropMode() {
  // The dispatch keeps a plain pointer to the controller; it must not outlive this
  // registration.
  if (handler_id_ != 0) input_dispatch_->UnregisterHandler(handler_id_);
}

void CropMode::OnFlagChanged(settings::Flag flag, bool value) {
  if (flag != settings::Flag::kCropMode) return;
  const bool shown = handler_id_ != 0;
  // Without this, a repeated `true` would register again and overwrite the first id, which could
  // then no longer be unregistered.
  if (value == shown) return;
  if (value) {
    crop_controller_->set_move_locked(1);
    crop_controller_->SetEnabled(true);
    root_renderer_->AddDrawable(crop_controller_, kRenderLayer5);
    handler_id_ = input_dispatch_->RegisterHandler(crop_controller_.get());
  } else {
    crop_controller_->SetEnabled(false);
    root_renderer_->RemoveDrawable(crop_controller_.get());
    input_dispatch_->UnregisterHandler(handler_id_);
    // Marks crop mode as not shown, so the next `true` registers afresh and the destructor skips
    // unregistering.
    handler_id_ = 0;
  }
}

}  // namespace corvane
