// libFuzzer entry for the zlib payloads of packed mesh records: the codec's decoder
// (libdeflate) and zlib's inflate must take the same payloads and give the same bytes,
// apart from the malformed streams listed in test_support/zlib_payload_fuzz.h. Built by
// scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/zlib_payload_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::PayloadDecodesAsInflate(data, size)) abort();
  return 0;
}
