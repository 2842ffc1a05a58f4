// libFuzzer entry for the Zarn decoders: any bytes, split into the page's three strings,
// must decode cleanly or be refused with everything left as it was. Built by
// scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "public/zarn/zarn_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::DecodeZarnKeepsPromises(data, size)) abort();
  return 0;
}
