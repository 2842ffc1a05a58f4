/*
 * Turns fuzz bytes into one command, hands it to the engine and draws, so the command's effect on
 * frames is exercised too.
 */
#include "test_support/vengine_command_fuzz.h"

#include "proto/vengine.pb.h"

namespace corvane {
namespace testing {

void ApplyFuzzedCommand(EngineFixture& fixture, const uint8_t* data, size_t size) {
  proto::Command command;
  if (!command.ParseFromArray(data, static_cast<int>(size))) return;
  fixture.engine().HandleCommand(command);
  for (int i = 0; i < 3; ++i) fixture.engine().Draw();
}

}  // namespace testing
}  // namespace corvane
