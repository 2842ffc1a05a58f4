// libFuzzer entry for page commands: any bytes, read as a command, are applied to one
// engine on a real GL context and a few frames are drawn. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "test_support/engine_fixture.h"
#include "test_support/vengine_command_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static corvane::testing::EngineFixture* fixture = new corvane::testing::EngineFixture();
  if (!fixture->IsValid()) return 0;
  corvane::testing::ApplyFuzzedCommand(*fixture, data, size);
  return 0;
}
