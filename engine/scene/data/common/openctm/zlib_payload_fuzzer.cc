// libFuzzer entry for the zlib payloads of packed mesh records: the codec's decoder
// (libdeflate) and zlib's inflate must take the same payloads and give the same bytes,
// apart from the malformed streams listed in test_support/zlib_payload_fuzz.h; and the
// codec, which hands libdeflate the payload with zero bytes after it, must take exactly
// what libdeflate takes of the payload as it is. Built by scripts/fuzz.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "test_support/zlib_payload_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!corvane::testing::PayloadDecodesAsInflate(data, size)) abort();
  if (!corvane::testing::PayloadDecodesAsLibdeflateAsIs(data, size)) abort();
  return 0;
}
