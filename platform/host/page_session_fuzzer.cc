// libFuzzer entry for whole page sessions: page-script lines and page messages built
// from bytes, run on a fresh headless host with the real module for every input, so a
// saved crash reproduces from its file. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/page_session_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::RunPageSessionKeepsPromises(data, size)) abort();
  return 0;
}
