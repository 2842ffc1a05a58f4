#ifndef CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_
#define CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {
namespace testing {

// Reads `data` as the zlib payload of a packed mesh record: its first three bytes give
// the decoded size the record asks for (little-endian, at most 256 KiB, so both the
// codec's own decoder of small records and the zlib path of large ones are reached), the
// rest is the payload. The codec must take exactly the payloads that zlib's inflate takes
// (run to the end of the stream over a buffer of that size) and give the same bytes.
// False when the two disagree. The fuzz target and the corpus test share this entry.
bool PayloadDecodesAsInflate(const uint8_t* data, size_t size);

// zlib's inflate run to the end of the stream over a buffer of exactly `expected` bytes
// (`out`): true when it reaches the stream's end with that many bytes out.
bool InflateToTheEnd(const uint8_t* payload, size_t size, size_t expected,
                     std::vector<uint8_t>* out);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_ZLIB_PAYLOAD_FUZZ_H_
