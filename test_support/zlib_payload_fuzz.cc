#include "test_support/zlib_payload_fuzz.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {
namespace testing {
namespace {

constexpr size_t kMaxExpected = 256 * 1024;

// Property bytes that no LZMA decoder takes, so only the zlib path can accept.
const uint8_t kNoLzma[5] = {225, 0, 0, 0, 0};

}  // namespace

bool LenientRefusal(const std::string& message) {
  return message == "too many length or distance symbols" ||
         message == "invalid bit length repeat" || message == "invalid literal/length code" ||
         message == "invalid distance code";
}

bool InflateToTheEnd(const uint8_t* payload, size_t size, size_t expected,
                     std::vector<uint8_t>* out, std::string* message) {
  if (message != nullptr) message->clear();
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
  if (message != nullptr && stream.msg != nullptr) *message = stream.msg;
  inflateEnd(&stream);
  return ok;
}

bool DecodesAsInflate(const uint8_t* payload, size_t size, size_t expected) {
  std::vector<uint8_t> reference;
  std::string message;
  const bool inflated = InflateToTheEnd(payload, size, expected, &reference, &message);
  std::vector<uint8_t> decoded;
  const bool accepted = CtmDecodePayload(payload, size, kNoLzma, expected, &decoded);
  if (inflated) return accepted && decoded == reference;
  // Taken by the codec only: one of the known differences.
  return !accepted || LenientRefusal(message);
}

bool PayloadDecodesAsInflate(const uint8_t* data, size_t size) {
  if (size < 3) return true;
  const size_t expected =
      (static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8) |
       (static_cast<size_t>(data[2]) << 16)) % (kMaxExpected + 1);
  return DecodesAsInflate(data + 3, size - 3, expected);
}

}  // namespace testing
}  // namespace corvane
