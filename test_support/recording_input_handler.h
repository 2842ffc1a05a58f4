#ifndef CORVANE_TEST_SUPPORT_RECORDING_INPUT_HANDLER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_INPUT_HANDLER_H_

#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_handler.h"

namespace corvane {
namespace testing {

// An input handler offered every sample before the engine's own handlers: keeps each
// sample with the camera's pixels per inch at that moment, and never takes or refuses
// a pointer.
class RecordingInputHandler : public input::InputHandler {
 public:
  struct Seen {
    input::InputData data;
    float ppi = 0;
  };

  explicit RecordingInputHandler(std::shared_ptr<input::InputDispatch> dispatch)
      : input::InputHandler(1000000) {
    RegisterInputHandler(std::move(dispatch));
  }

  input::CaptureResult OnInput(const input::InputData& data, const Camera& camera) override {
    seen.push_back(Seen{data, camera.GetPpi()});
    return input::CaptureResult::kNone;
  }

  std::vector<Seen> seen;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_INPUT_HANDLER_H_
