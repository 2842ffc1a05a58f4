// libFuzzer entry for the page-message path: arbitrary page values (nested arrays,
// dictionaries, numbers, strings, byte buffers) into the message handler. Built by
// scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/page_message_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::HandlePageMessageKeepsPromises(data, size)) abort();
  return 0;
}
