// A decoder for the small zlib streams of packed records, whose decoded size is known.
// It takes exactly the streams that zlib's inflate takes (run to Z_STREAM_END over a
// buffer of the expected size) and gives the same bytes; any stream it refuses, inflate
// refuses too. The rules kept, in inflate's words:
//  - header: check bits, method 8, window at most 32 KiB, no preset dictionary;
//  - block type 3 is invalid; a stored block's length must match its complement;
//  - dynamic blocks: at most 286 length and 30 distance symbols; the code-length code
//    must be complete (or empty: then every code length reads as 0 from one bit); a
//    repeat needs a previous length and must stay within the lengths; the end-of-block
//    symbol needs a code; length and distance codes must not be over-subscribed and
//    may be incomplete only when they hold a single code of one bit (the other bit
//    pattern is then an invalid code); an empty distance code is allowed until a
//    distance is read;
//  - length symbols 286 and 287 and distance symbols 30 and 31 (reachable in fixed
//    blocks) are invalid codes; a distance past the start of the output is invalid;
//  - after the last block, at the next byte boundary, the Adler-32 of the output
//    (big-endian); later bytes are not read.
// Running out of input anywhere refuses the stream, but bits are looked at ahead of
// the input's end as zeros, and only bits actually used count.

#include <cstring>

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {

namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kLiteralTableBits = 9;
constexpr int kDistanceTableBits = 7;
constexpr int kCodeLengthTableBits = 7;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0,  8, 7,  9, 6,  10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

enum class CodeKind { kCodeLengths, kLiteralsLengths, kDistances };

// Bytes with their bit order reversed.
struct ReversedBytes {
  uint8_t values[256];
  constexpr ReversedBytes() : values() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
      values[i] = static_cast<uint8_t>(r);
    }
  }
};
constexpr ReversedBytes kReversedBytes;

// The low `length` bits of `code` (length at most 15) in reverse order.
uint32_t ReverseBits(uint32_t code, int length) {
  const uint32_t reversed16 = (static_cast<uint32_t>(kReversedBytes.values[code & 0xFF]) << 8) |
                              kReversedBytes.values[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// A canonical prefix code: a table indexed by the next kTableBits stream bits whose
// entries hold symbol << 4 | length, 0 for bits that start no code of at most that
// length; longer codes are found from the counts and the sorted symbols.
template <int kTableBits, int kSymbols>
struct PrefixCode {
  uint16_t table[1 << kTableBits];
  uint16_t count[kMaxCodeLength + 1];
  uint16_t symbols[kSymbols];
  int maxLength;

  // Builds the code of `n` lengths; false where inflate refuses the lengths.
  bool Build(const uint8_t* lengths, int n, CodeKind kind) {
    std::memset(count, 0, sizeof(count));
    // Most lengths of a small stream's codes are zero: eight of them are passed at once.
    for (int s = 0; s < n;) {
      if (s + 8 <= n && LoadWord(lengths + s) == 0) {
        s += 8;
        continue;
      }
      ++count[lengths[s]];
      ++s;
    }
    maxLength = kMaxCodeLength;
    while (maxLength >= 1 && count[maxLength] == 0) --maxLength;
    if (maxLength == 0) {
      // No codes: accepted, and any read fails.
      std::memset(table, 0, sizeof(table));
      return true;
    }
    int left = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      left <<= 1;
      left -= count[length];
      if (left < 0) return false;  // over-subscribed
    }
    if (left > 0 && (kind == CodeKind::kCodeLengths || maxLength != 1)) return false;
    uint16_t offsets[kMaxCodeLength + 2];
    offsets[1] = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      offsets[length + 1] = static_cast<uint16_t>(offsets[length] + count[length]);
    }
    for (int s = 0; s < n;) {
      if (s + 8 <= n && LoadWord(lengths + s) == 0) {
        s += 8;
        continue;
      }
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
      ++s;
    }
    // The table is filled for ever longer codes over a growing prefix of itself:
    // doubling the filled part repeats each shorter code at all its indices. Indices
    // no code reaches keep the zero they start from.
    table[0] = 0;
    table[1] = 0;
    uint32_t filled = 2;
    uint32_t code = 0;
    int index = 0;
    const int last = maxLength < kTableBits ? maxLength : kTableBits;
    for (int length = 1; length <= last; ++length) {
      while (filled < (1u << length)) {
        std::memcpy(table + filled, table, filled * sizeof(table[0]));
        filled *= 2;
      }
      for (int k = 0; k < count[length]; ++k) {
        table[ReverseBits(code, length)] =
            static_cast<uint16_t>((symbols[index++] << 4) | length);
        ++code;
      }
      code <<= 1;
    }
    while (filled < (1u << kTableBits)) {
      std::memcpy(table + filled, table, filled * sizeof(table[0]));
      filled *= 2;
    }
    return true;
  }
};

using LiteralCode = PrefixCode<kLiteralTableBits, 288>;
using DistanceCode = PrefixCode<kDistanceTableBits, 32>;
using CodeLengthCode = PrefixCode<kCodeLengthTableBits, 19>;

struct FixedCodes {
  LiteralCode literals;
  DistanceCode distances;
  FixedCodes() {
    uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    literals.Build(lengths, 288, CodeKind::kLiteralsLengths);
    std::memset(lengths, 5, 32);
    distances.Build(lengths, 32, CodeKind::kDistances);
  }
};

const FixedCodes& Fixed() {
  static const FixedCodes codes;
  return codes;
}

// Least significant bit first, as deflate packs them. Past the input it delivers zero
// bytes and counts them, so looking ahead never fails; using them does (Used()).
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // At least 56 bits in the buffer (and at most 63).
  void Refill() {
    if (position_ + 8 <= size_) {
      uint64_t word;
      std::memcpy(&word, data_ + position_, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      buffer_ |= word << available_;
      position_ += (63 - available_) >> 3;
      available_ |= 56;
      return;
    }
    while (available_ < 56) {
      const uint64_t byte = position_ < size_ ? data_[position_] : 0;
      ++position_;
      buffer_ |= byte << available_;
      available_ += 8;
    }
  }
  int Available() const { return available_; }
  uint32_t Peek(int count) const {
    return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1));
  }
  void Drop(int count) {
    buffer_ >>= count;
    available_ -= count;
  }
  uint32_t Take(int count) {
    const uint32_t value = Peek(count);
    Drop(count);
    return value;
  }
  // Goes to the next byte boundary and hands the buffered bytes back: the next byte
  // to read is then Position().
  void AlignToByte() {
    Drop(available_ & 7);
    position_ -= static_cast<size_t>(available_ >> 3);
    buffer_ = 0;
    available_ = 0;
  }
  // After AlignToByte: the next byte, possibly past the input (then input ran out).
  size_t Position() const { return position_; }
  void Skip(size_t bytes) { position_ += bytes; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  uint64_t buffer_ = 0;
  int available_ = 0;
};

// The next symbol of `code` (buffer refilled by the caller with enough bits); -1 for
// an invalid code.
template <typename Code>
int DecodeSymbol(const Code& code, int tableBits, BitReader* bits) {
  const uint16_t entry = code.table[bits->Peek(tableBits)];
  if (entry != 0) {
    bits->Drop(entry & 15);
    return entry >> 4;
  }
  if (code.maxLength <= tableBits) return -1;
  // A code longer than the table: walk the lengths.
  const uint32_t window = bits->Peek(code.maxLength);
  int first = 0;
  int index = 0;
  int value = 0;
  for (int length = 1; length <= code.maxLength; ++length) {
    value |= static_cast<int>((window >> (length - 1)) & 1);
    const int count = code.count[length];
    if (value - first < count) {
      if (length <= tableBits) return -1;  // such codes are in the table
      bits->Drop(length);
      return code.symbols[index + value - first];
    }
    index += count;
    first += count;
    first <<= 1;
    value <<= 1;
  }
  return -1;
}

// Reads a dynamic block's code lengths and builds its codes.
bool ReadDynamicCodes(BitReader* bits, LiteralCode* literals, DistanceCode* distances) {
  bits->Refill();
  const int literalCount = static_cast<int>(bits->Take(5)) + 257;
  const int distanceCount = static_cast<int>(bits->Take(5)) + 1;
  const int codeLengthCount = static_cast<int>(bits->Take(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  uint8_t codeLengths[19] = {};
  for (int i = 0; i < codeLengthCount; ++i) {
    bits->Refill();
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits->Take(3));
  }
  CodeLengthCode codeLengthCode;
  if (!codeLengthCode.Build(codeLengths, 19, CodeKind::kCodeLengths)) return false;
  const bool noCodeLengthCodes = codeLengthCode.maxLength == 0;
  uint8_t lengths[286 + 30];
  const int total = literalCount + distanceCount;
  int have = 0;
  while (have < total) {
    // A code-length code (at most 7 bits) and its repeat count (at most 7).
    if (bits->Available() < 14) bits->Refill();
    int symbol;
    if (noCodeLengthCodes) {
      // inflate reads every code length as 0 from one bit here.
      bits->Drop(1);
      symbol = 0;
    } else {
      symbol = DecodeSymbol(codeLengthCode, kCodeLengthTableBits, bits);
      if (symbol < 0) return false;
    }
    if (symbol < 16) {
      lengths[have++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int copies;
    if (symbol == 16) {
      if (have == 0) return false;
      repeated = lengths[have - 1];
      copies = 3 + static_cast<int>(bits->Take(2));
    } else if (symbol == 17) {
      copies = 3 + static_cast<int>(bits->Take(3));
    } else {
      copies = 11 + static_cast<int>(bits->Take(7));
    }
    if (have + copies > total) return false;
    std::memset(lengths + have, repeated, static_cast<size_t>(copies));
    have += copies;
  }
  if (lengths[256] == 0) return false;
  return literals->Build(lengths, literalCount, CodeKind::kLiteralsLengths) &&
         distances->Build(lengths + literalCount, distanceCount, CodeKind::kDistances);
}

// True for a table entry that holds a literal (a code of at most the table's bits).
inline bool IsLiteralEntry(uint16_t entry) {
  return static_cast<uint16_t>(entry - 1) < (256 << 4) - 1;
}

// Decodes one block's symbols into [*out, end); false on an invalid code, a distance
// past `start` or more output than fits. The buffer holds kCtmInflateSlack bytes past
// `end`, which copies may overwrite.
bool InflateBlock(const LiteralCode& literals, const DistanceCode& distances, BitReader* bits,
                  uint8_t* start, uint8_t** out, uint8_t* end) {
  uint8_t* o = *out;
  for (;;) {
    bits->Refill();
    // Literals straight from the table (at most 9 bits each) while 56 bits last.
    int n = 0;
    for (; n < 6; ++n) {
      const uint16_t entry = literals.table[bits->Peek(kLiteralTableBits)];
      if (!IsLiteralEntry(entry)) break;
      if (o == end) return false;
      *o++ = static_cast<uint8_t>(entry >> 4);
      bits->Drop(entry & 15);
    }
    if (n == 6) continue;
    if (n > 0) bits->Refill();
    int symbol = DecodeSymbol(literals, kLiteralTableBits, bits);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (o == end) return false;
      *o++ = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) break;
    symbol -= 257;
    if (symbol >= 29) return false;  // 286 and 287
    const size_t length = kLengthBase[symbol] + bits->Take(kLengthExtra[symbol]);
    const int distanceSymbol = DecodeSymbol(distances, kDistanceTableBits, bits);
    if (distanceSymbol < 0 || distanceSymbol >= 30) return false;
    const size_t distance =
        kDistanceBase[distanceSymbol] + bits->Take(kDistanceExtra[distanceSymbol]);
    if (distance > static_cast<size_t>(o - start)) return false;
    if (length > static_cast<size_t>(end - o)) return false;
    const uint8_t* from = o - distance;
    uint8_t* const stop = o + length;
    if (distance >= 8) {
      // Eight bytes at a time; the last piece may run into the slack.
      do {
        uint64_t piece;
        std::memcpy(&piece, from, 8);
        std::memcpy(o, &piece, 8);
        from += 8;
        o += 8;
      } while (o < stop);
      o = stop;
    } else if (distance == 1) {
      std::memset(o, *from, length);
      o = stop;
    } else {
      while (o < stop) *o++ = *from++;
    }
  }
  *out = o;
  return true;
}

}  // namespace

bool CtmInflateZlib(const uint8_t* payload, size_t size, uint8_t* output, size_t expected) {
  if (size < 2 || expected == 0) return false;
  const unsigned cmf = payload[0];
  const unsigned flg = payload[1];
  if (((cmf << 8) | flg) % 31 != 0 || (cmf & 0x0F) != 8 || (cmf >> 4) + 8 > 15 ||
      (flg & 0x20) != 0) {
    return false;
  }
  BitReader bits(payload + 2, size - 2);
  uint8_t* out = output;
  uint8_t* const end = output + expected;
  LiteralCode literals;
  DistanceCode distances;
  bool last = false;
  while (!last) {
    bits.Refill();
    last = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    if (type == 0) {
      bits.AlignToByte();
      const size_t at = bits.Position();
      if (at > size - 2 || size - 2 - at < 4) return false;
      const uint8_t* header = payload + 2 + at;
      const uint32_t length = header[0] | (static_cast<uint32_t>(header[1]) << 8);
      const uint32_t complement = header[2] | (static_cast<uint32_t>(header[3]) << 8);
      if (length != (complement ^ 0xFFFFu)) return false;
      if (size - 2 - at - 4 < length || length > static_cast<size_t>(end - out)) return false;
      std::memcpy(out, header + 4, length);
      out += length;
      bits.Skip(4 + length);
    } else if (type == 1) {
      const FixedCodes& fixed = Fixed();
      if (!InflateBlock(fixed.literals, fixed.distances, &bits, output, &out, end)) return false;
    } else if (type == 2) {
      if (!ReadDynamicCodes(&bits, &literals, &distances)) return false;
      if (!InflateBlock(literals, distances, &bits, output, &out, end)) return false;
    } else {
      return false;
    }
  }
  bits.AlignToByte();
  const size_t at = bits.Position();
  // Bits past the input were used, or the checksum is not all there.
  if (at > size - 2 || size - 2 - at < 4) return false;
  if (out != end) return false;
  const uint8_t* trailer = payload + 2 + at;
  const uint32_t stored = (static_cast<uint32_t>(trailer[0]) << 24) |
                          (static_cast<uint32_t>(trailer[1]) << 16) |
                          (static_cast<uint32_t>(trailer[2]) << 8) |
                          static_cast<uint32_t>(trailer[3]);
  return stored == CtmAdler32(output, expected);
}

}  // namespace corvane
