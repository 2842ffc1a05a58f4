#ifndef CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_
#define CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace testing {

// The codec decodes zlib payloads with libdeflate; these hold it to zlib's inflate.
//
// Every payload inflate takes, the codec takes, with the same bytes. Every payload
// inflate refuses, the codec refuses too, except for malformed deflate data on which
// libdeflate is knowingly more lenient. zlib's deflate writes none of these, and the
// payload must still decode to exactly the expected size with the right Adler-32.
// inflate refuses them with one of these messages:
//  - "too many length or distance symbols": a dynamic block declaring 287 or 288
//    literal/length or 31 or 32 distance code lengths (the format's header allows up to
//    32 distance lengths); libdeflate reads and uses them.
//  - "invalid bit length repeat", for a repeat that runs past the declared code
//    lengths: libdeflate drops the lengths past the end. (A repeat with no previous
//    length is refused by both.)
//  - "invalid literal/length code": length symbols 286 and 287 of the fixed code
//    (libdeflate decodes them as length 258), and the unused one-bit pattern of a
//    literal/length code with a single one-bit codeword (libdeflate decodes it as that
//    codeword's symbol).
//  - "invalid distance code": distance symbols 30 and 31 of the fixed code (libdeflate
//    decodes them as symbol 29: 24577 plus 13 extra bits), the unused one-bit pattern of
//    a distance code with a single one-bit codeword (decoded as that codeword's
//    distance), and any distance in a block whose distance code is empty (libdeflate
//    reads one bit and decodes distance 1).
// Elsewhere the two agree: the header (check bits, method 8, window at most 32 KiB, no
// preset dictionary), stored block lengths and their complements, over-subscribed and
// other incomplete codes, a missing end-of-block code, distances past the start of the
// output, data that ends early, the Adler-32, bytes after it (ignored by both) and the
// decoded size. (libdeflate also takes a code-length code of a single one-bit codeword,
// which inflate refuses as "invalid code lengths set", but every length then has the
// same value and no block made with it can decode.)

// Whether inflate's error `message` is one of the above.
bool LenientRefusal(const std::string& message);

// zlib's inflate run to the end of the stream over a buffer of exactly `expected` bytes
// (`out`): true when it reaches the stream's end with that many bytes out. `message`,
// when given, receives inflate's error message (empty when it gives none).
bool InflateToTheEnd(const uint8_t* payload, size_t size, size_t expected,
                     std::vector<uint8_t>* out, std::string* message = nullptr);

// Decodes `payload` as the zlib payload of a packed record of `expected` bytes with the
// codec and with inflate. False when the two disagree beyond the differences above.
bool DecodesAsInflate(const uint8_t* payload, size_t size, size_t expected);

// Which decoder FitChecksum runs on the deflate data.
enum class RawDecoder { kInflate, kLibdeflate };

// Makes the checksum and size of a zlib `payload` fit what `decoder` makes of its deflate
// data (read raw after the two header bytes, at most `limit` bytes out): the bytes after
// the deflate data become the Adler-32 of that output, and `expected` its size. False,
// leaving both alone, when the deflate data does not decode to 1 to `limit` bytes.
// Damaged data then reaches the two decoders' handling of the deflate data instead of
// failing the checksum.
bool FitChecksum(RawDecoder decoder, size_t limit, std::vector<uint8_t>* payload,
                 size_t* expected);

// Reads `data` (at least 3 bytes) as the zlib payload of a packed mesh record. The
// first three bytes (little-endian) hold the decoded size the record asks for in their
// low 22 bits (modulo 256 KiB + 1); with bit 23 set the payload's checksum and that size
// are then fitted to what inflate (bit 22 clear) or libdeflate (bit 22 set) makes of its
// deflate data. The rest is the payload.
void ReadPayloadInput(const uint8_t* data, size_t size, std::vector<uint8_t>* payload,
                      size_t* expected);

// ReadPayloadInput, then DecodesAsInflate. The fuzz target and the corpus test share
// this entry.
bool PayloadDecodesAsInflate(const uint8_t* data, size_t size);

// The codec hands libdeflate a zlib payload with zero bytes after it, so that the
// decoder reads ahead in its fast loop. These hold the codec to libdeflate's own verdict
// on the payload as it is, with nothing readable after its last byte.

// libdeflate's whole-buffer zlib decoder on a copy of exactly `size` bytes, with an
// output buffer of exactly `expected` bytes: true when it decodes to that many. Records
// of no bytes are refused, as the codec refuses them.
bool LibdeflateTakesAsIs(const uint8_t* payload, size_t size, size_t expected,
                         std::vector<uint8_t>* out);

// Whether the codec takes `payload` exactly when libdeflate takes it as it is, giving
// the same bytes.
bool DecodesAsLibdeflateAsIs(const uint8_t* payload, size_t size, size_t expected);

// ReadPayloadInput, then DecodesAsLibdeflateAsIs.
bool PayloadDecodesAsLibdeflateAsIs(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_
