/*
 * Checks the mesh codec's zlib decoding against two references, zlib's inflate and libdeflate run
 * on the payload as it is. Fuzz bytes pass through CheckPayloadInput, which reads a payload and an
 * expected size from them, with the checksum fitted on request, and hands both to one of the two
 * comparisons. Each comparison runs its reference and the codec, then judges the two results.
 */
#include "test_support/zlib_payload_fuzz.h"

#include <libdeflate.h>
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

// inflate reports all of these as Z_DATA_ERROR, so only the message tells them apart, and the
// texts must match zlib's letter for letter.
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
  // inflate gives Z_OK while it makes progress; when input or output room runs out it gives
  // Z_BUF_ERROR, which ends the loop.
  int result = Z_OK;
  while (result == Z_OK) result = inflate(&stream, Z_NO_FLUSH);
  // A stream that ends early leaves room: 3 bytes out of 5 expected leave avail_out at 2, which is
  // a refusal.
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
  // A payload cut short ends with no message, so LenientRefusal is false and the codec must refuse
  // it too.
  if (inflated) return accepted && decoded == reference;
  // Taken by the codec only: one of the known differences.
  return !accepted || LenientRefusal(message);
}

bool FitChecksum(RawDecoder decoder, size_t limit, std::vector<uint8_t>* payload,
                 size_t* expected) {
  if (payload->size() < 3 || limit == 0) return false;
  const uint8_t* deflate = payload->data() + 2;
  const size_t available = payload->size() - 2;
  std::vector<uint8_t> out(limit);
  size_t used = 0;
  size_t made = 0;
  if (decoder == RawDecoder::kLibdeflate) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) return false;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        d, deflate, available, out.data(), out.size(), &used, &made);
    libdeflate_free_decompressor(d);
    if (result != LIBDEFLATE_SUCCESS) return false;
  } else {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // Negative window bits make inflate read raw deflate data, so the old header and checksum play
    // no part.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(deflate);
    stream.avail_in = static_cast<uInt>(available);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = Z_OK;
    while (result == Z_OK) result = inflate(&stream, Z_NO_FLUSH);
    used = stream.total_in;
    made = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return false;
  }
  if (made == 0) return false;
  const uLong sum = adler32(adler32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(made));
  // Drops the old checksum and anything else after the deflate data. `used` is at most
  // `available`, so this never grows the payload.
  payload->resize(2 + used);
  // zlib stores the Adler-32 high byte first: 0x11223344 is written as 11 22 33 44.
  for (int shift = 24; shift >= 0; shift -= 8) {
    payload->push_back(static_cast<uint8_t>(sum >> shift));
  }
  *expected = made;
  return true;
}

void ReadPayloadInput(const uint8_t* data, size_t size, std::vector<uint8_t>* payload,
                      size_t* expected) {
  // Bytes 05 00 80 give 0x800005: a size of 5, with bit 23 set and bit 22 clear, so checksum and
  // size are then fitted to inflate.
  const uint32_t field = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                         (static_cast<uint32_t>(data[2]) << 16);
  *expected = (field & 0x3FFFFFu) % (kMaxExpected + 1);
  payload->assign(data + 3, data + size);
  if ((field & 0x800000u) != 0) {
    // The result is not needed: when fitting fails, payload and size stay as read and are checked
    // that way.
    FitChecksum((field & 0x400000u) != 0 ? RawDecoder::kLibdeflate : RawDecoder::kInflate,
                kMaxExpected, payload, expected);
  }
}

namespace {

// ReadPayloadInput, then `check` on what it read.
bool CheckPayloadInput(const uint8_t* data, size_t size,
                       bool (*check)(const uint8_t*, size_t, size_t)) {
  if (size < 3) return true;
  std::vector<uint8_t> payload;
  size_t expected = 0;
  ReadPayloadInput(data, size, &payload, &expected);
  return check(payload.data(), payload.size(), expected);
}

}  // namespace

bool PayloadDecodesAsInflate(const uint8_t* data, size_t size) {
  return CheckPayloadInput(data, size, &DecodesAsInflate);
}

bool LibdeflateTakesAsIs(const uint8_t* payload, size_t size, size_t expected,
                         std::vector<uint8_t>* out) {
  out->clear();
  if (expected == 0) return false;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return false;
  // A read past the end then leaves this allocation instead of landing in bytes that follow
  // `payload`.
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

bool DecodesAsLibdeflateAsIs(const uint8_t* payload, size_t size, size_t expected) {
  const uint8_t noLzma[5] = {225, 0, 0, 0, 0};  // no LZMA decoder takes these
  std::vector<uint8_t> reference;
  const bool taken = LibdeflateTakesAsIs(payload, size, expected, &reference);
  std::vector<uint8_t> decoded;
  const bool accepted = CtmDecodePayload(payload, size, noLzma, expected, &decoded);
  // A refusal leaves `reference` empty, so the codec must then leave `decoded` empty too.
  return accepted == taken && decoded == reference;
}

bool PayloadDecodesAsLibdeflateAsIs(const uint8_t* data, size_t size) {
  return CheckPayloadInput(data, size, &DecodesAsLibdeflateAsIs);
}

}  // namespace testing
}  // namespace corvane
