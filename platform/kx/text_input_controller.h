#ifndef PLATFORM_KX_TEXT_INPUT_CONTROLLER_H_
#define PLATFORM_KX_TEXT_INPUT_CONTROLLER_H_

#include "platform/kx/kx_types.h"

namespace kx {

class Instance;

// Tells the host what kind of text input an instance takes.
class TextInputController {
 public:
  explicit TextInputController(const Instance* instance) : instance_(instance) {}

  void SetTextInputType(KX_TextInput_Type type);

 private:
  const Instance* instance_;
};

}  // namespace kx

#endif  // PLATFORM_KX_TEXT_INPUT_CONTROLLER_H_
