#ifndef CORVANE_ENGINE_INPUT_INPUT_HANDLER_H_
#define CORVANE_ENGINE_INPUT_INPUT_HANDLER_H_

#include <cstdint>
#include <memory>

#include "engine/input/input_data.h"

namespace corvane {

class Camera;

namespace input {

class InputDispatch;

// A handler's answer to a pointer sample.
enum class CaptureResult : int {
  // Neither takes nor refuses the pointer; a capture already held stays.
  kNone = 0,
  // Takes the pointer: its later samples go to this handler and to handlers of higher
  // priority only.
  kCapture = 1,
  // Gives up: loses its captures and is offered nothing until no pointer is in contact.
  kRefuse = 2,
};

class IInputHandler {
 public:
  virtual ~IInputHandler() = default;
  virtual CaptureResult OnInput(const InputData& data, const Camera& camera) = 0;
  // True: the handler is treated as refusing.
  virtual bool RefuseAllNewInput() = 0;
  // Higher numbers are offered samples first.
  virtual int Priority() = 0;
};

// The common base of input handlers: registers once and leaves the dispatch when it
// dies.
class InputHandler : public IInputHandler {
 public:
  explicit InputHandler(int priority);
  ~InputHandler() override;
  InputHandler(const InputHandler&) = delete;
  InputHandler& operator=(const InputHandler&) = delete;

  bool RefuseAllNewInput() override { return refuse_all_new_input_; }
  int Priority() override { return priority_; }

  // Registers this handler with `dispatch`; a handler registers once.
  void RegisterInputHandler(std::shared_ptr<InputDispatch> dispatch);

 protected:
  std::shared_ptr<InputDispatch> dispatch_;
  bool registered_ = false;
  uint32_t id_ = 0;
  bool refuse_all_new_input_ = false;

 private:
  const int priority_;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_INPUT_HANDLER_H_
