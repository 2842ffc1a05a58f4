#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_ZLIB_PAYLOAD_AS_IS_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_ZLIB_PAYLOAD_AS_IS_H_

// The codec hands libdeflate a zlib payload with zero bytes after it, so that the
// decoder reads ahead in its fast loop. These hold the codec to libdeflate's own verdict
// on the payload as it is, with nothing readable after its last byte: the same payloads
// taken, with the same bytes. Shared by the tests and the zlib payload fuzz target.

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "test_support/zlib_payload_fuzz.h"

namespace corvane {
namespace testing {

// libdeflate's whole-buffer zlib decoder on a copy of exactly `size` bytes, with an
// output buffer of exactly `expected` bytes: true when it decodes to that many. Records
// of no bytes are refused, as the codec refuses them.
inline bool LibdeflateTakesAsIs(const uint8_t* payload, size_t size, size_t expected,
                                std::vector<uint8_t>* out) {
  out->clear();
  if (expected == 0) return false;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return false;
  const std::vector<uint8_t> exact(payload, payload + size);
  out->resize(expected);
  size_t made = 0;
  const bool ok = libdeflate_zlib_decompress(d, exact.data(), exact.size(), out->data(),
                                             out->size(), &made) == LIBDEFLATE_SUCCESS &&
                  made == expected;
  libdeflate_free_decompressor(d);
  if (!ok) out->clear();
  return ok;
}

// Whether the codec takes `payload` exactly when libdeflate takes it as it is, giving
// the same bytes.
inline bool DecodesAsLibdeflateAsIs(const uint8_t* payload, size_t size, size_t expected) {
  const uint8_t noLzma[5] = {225, 0, 0, 0, 0};  // no LZMA decoder takes these
  std::vector<uint8_t> reference;
  const bool taken = LibdeflateTakesAsIs(payload, size, expected, &reference);
  std::vector<uint8_t> decoded;
  const bool accepted = CtmDecodePayload(payload, size, noLzma, expected, &decoded);
  return accepted == taken && decoded == reference;
}

// ReadPayloadInput, then DecodesAsLibdeflateAsIs.
inline bool PayloadDecodesAsLibdeflateAsIs(const uint8_t* data, size_t size) {
  if (size < 3) return true;
  std::vector<uint8_t> payload;
  size_t expected = 0;
  ReadPayloadInput(data, size, &payload, &expected);
  return DecodesAsLibdeflateAsIs(payload.data(), payload.size(), expected);
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_ZLIB_PAYLOAD_AS_IS_H_
