#include "test_support/zlib_payload_fuzz.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {
namespace testing {
namespace {

constexpr size_t kMaxExpected = 256 * 1024;

// Property bytes that no LZMA decoder takes, so only the zlib path can accept.
const uint8_t kNoLzma[5] = {225, 0, 0, 0, 0};

}  // namespace

bool InflateToTheEnd(const uint8_t* payload, size_t size, size_t expected,
                     std::vector<uint8_t>* out) {
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (inflateInit(&stream) != Z_OK) return false;
  out->assign(expected, 0);
  stream.next_in = const_cast<Bytef*>(payload);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(out->size());
  int result = Z_OK;
  while (result == Z_OK) result = inflate(&stream, Z_NO_FLUSH);
  const bool ok = result == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return ok;
}

bool PayloadDecodesAsInflate(const uint8_t* data, size_t size) {
  if (size < 3) return true;
  const size_t expected =
      (static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8) |
       (static_cast<size_t>(data[2]) << 16)) % (kMaxExpected + 1);
  const uint8_t* payload = data + 3;
  const size_t payload_size = size - 3;
  std::vector<uint8_t> reference;
  const bool inflated = InflateToTheEnd(payload, payload_size, expected, &reference);
  std::vector<uint8_t> decoded;
  const bool accepted = CtmDecodePayload(payload, payload_size, kNoLzma, expected, &decoded);
  if (accepted != inflated) return false;
  return !accepted || decoded == reference;
}

}  // namespace testing
}  // namespace corvane
