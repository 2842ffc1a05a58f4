/*
 * Ties a handler's registration to its lifetime: it joins one dispatch, and its destructor takes
 * it out.
 */
#include "engine/input/input_handler.h"

#include "engine/input/input_dispatch.h"
#include "engine/util/dbg/errors.h"

namespace corvane {
namespace input {

InputHandler::InputHandler(int priority) : priority_(priority) {}

InputHandler::~InputHandler() {
  if (registered_) dispatch_->UnregisterHandler(id_);
}

void InputHandler::RegisterInputHandler(std::shared_ptr<InputDispatch> dispatch) {
  CV_EXPECT(!registered_);
  CV_EXPECT_NOT_NULL(dispatch.get());
  // Shared ownership keeps the dispatch alive for the destructor's call.
  dispatch_ = std::move(dispatch);
  id_ = dispatch_->RegisterHandler(this);
  registered_ = true;
}

}  // namespace input
}  // namespace corvane
