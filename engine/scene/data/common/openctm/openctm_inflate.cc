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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The symbols of the codes that have a meaning: 286 and 287 of the literal/length code
// and 30 and 31 of the distance code are invalid codes.
constexpr int kValidLiteralSymbols = 286;
constexpr int kValidDistanceSymbols = 30;

// A decoding table entry tells all a symbol needs:
//  - bits 0-4: the bits it takes from the stream, its code and its extra bits;
//  - bits 8-11: the length of its code (the extra bits follow the code);
//  - bits 16-30: its value: a literal's byte, kEndOfBlockValue, a length's or a
//    distance's base; for the code-length code the code length or the repeat's base
//    (bits 16-23) and the symbol (bits 24-28);
//  - bit 31: set for a literal.
// Bits that start no code of at most the table's bits index an entry of 0.
constexpr uint32_t kLiteralFlag = 0x80000000u;
constexpr uint32_t kEndOfBlockValue = 1;

// Each symbol's entry without the length of its code.
struct EntryTemplates {
  uint32_t literals[288];
  uint32_t distances[32];
  uint32_t codeLengths[19];
  constexpr EntryTemplates() : literals(), distances(), codeLengths() {
    for (uint32_t s = 0; s < 256; ++s) literals[s] = kLiteralFlag | (s << 16);
    literals[256] = kEndOfBlockValue << 16;
    for (int s = 0; s < 29; ++s) {
      literals[257 + s] = (static_cast<uint32_t>(kLengthBase[s]) << 16) | kLengthExtra[s];
    }
    for (int s = 0; s < 30; ++s) {
      distances[s] = (static_cast<uint32_t>(kDistanceBase[s]) << 16) | kDistanceExtra[s];
    }
    for (uint32_t s = 0; s < 16; ++s) codeLengths[s] = (s << 24) | (s << 16);
    codeLengths[16] = (16u << 24) | (3u << 16) | 2;
    codeLengths[17] = (17u << 24) | (3u << 16) | 3;
    codeLengths[18] = (18u << 24) | (11u << 16) | 7;
  }
};
constexpr EntryTemplates kTemplates;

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

// The longest length with a count (0 for none), counts[0] being 0.
int LongestLength(const uint16_t counts[kMaxCodeLength + 1]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 8));
  // Two bits for each count that is not zero.
  const uint32_t mask =
      ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(low, zero)) |
                             (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) << 16));
  return mask == 0 ? 0 : (31 - __builtin_clz(mask)) / 2;
#else
  int length = kMaxCodeLength;
  while (length >= 1 && counts[length] == 0) --length;
  return length;
#endif
}

// A canonical prefix code: a table of entries indexed by the next stream bits, as
// many as its longest code has but at most kTableBits (the index is the bits & mask);
// longer codes are found from the counts and the sorted symbols.
template <int kTableBits, int kSymbols>
struct PrefixCode {
  uint32_t table[1 << kTableBits];
  uint32_t mask;
  uint16_t count[kMaxCodeLength + 1];
  uint16_t symbols[kSymbols];  // by code length, then by symbol
  int maxLength;

  // Builds the code of the symbols whose lengths are lengths[first...]: `present` lists,
  // ascending, the `presentCount` positions in `lengths` that are not zero, `counts`
  // how many there are of each length (counts[0] is not read). A symbol's entry is
  // templates[symbol] with the length of its code; symbols from `valid` on get none.
  // False where inflate refuses the lengths.
  bool Build(const uint8_t* lengths, int first, const uint16_t* present, int presentCount,
             const uint16_t* counts, CodeKind kind, const uint32_t* templates, int valid) {
    std::memcpy(count, counts, sizeof(count));
    count[0] = 0;
    maxLength = LongestLength(count);
    if (maxLength == 0) {
      // No codes: accepted, and any read fails.
      mask = 0;
      table[0] = 0;
      return true;
    }
    // Past the longest code the bits left only double.
    int left = 1;
    for (int length = 1; length <= maxLength; ++length) {
      left <<= 1;
      left -= count[length];
      if (left < 0) return false;  // over-subscribed
    }
    if (left > 0 && (kind == CodeKind::kCodeLengths || maxLength != 1)) return false;
    uint16_t offsets[kMaxCodeLength + 1];
    offsets[1] = 0;
    for (int length = 1; length < maxLength; ++length) {
      offsets[length + 1] = static_cast<uint16_t>(offsets[length] + count[length]);
    }
    for (int i = 0; i < presentCount; ++i) {
      const int at = present[i];
      symbols[offsets[lengths[at]]++] = static_cast<uint16_t>(at - first);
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
    mask = (1u << last) - 1;
    for (int length = 1; length <= last; ++length) {
      if (filled < (1u << length)) {
        std::memcpy(table + filled, table, filled * sizeof(table[0]));
        filled *= 2;
      }
      const uint32_t codeLength = (static_cast<uint32_t>(length) << 8) | length;
      for (int k = 0; k < count[length]; ++k) {
        const int symbol = symbols[index++];
        if (symbol < valid) table[ReverseBits(code, length)] = templates[symbol] + codeLength;
        ++code;
      }
      code <<= 1;
    }
    return true;
  }

  // Builds the code of `n` lengths.
  bool Build(const uint8_t* lengths, int n, CodeKind kind, const uint32_t* templates, int valid) {
    uint16_t present[kSymbols];
    uint16_t counts[kMaxCodeLength + 1] = {};
    int presentCount = 0;
    for (int s = 0; s < n; ++s) {
      if (lengths[s] == 0) continue;
      present[presentCount++] = static_cast<uint16_t>(s);
      ++counts[lengths[s]];
    }
    return Build(lengths, 0, present, presentCount, counts, kind, templates, valid);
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
    literals.Build(lengths, 288, CodeKind::kLiteralsLengths, kTemplates.literals,
                   kValidLiteralSymbols);
    std::memset(lengths, 5, 32);
    distances.Build(lengths, 32, CodeKind::kDistances, kTemplates.distances,
                    kValidDistanceSymbols);
  }
};

const FixedCodes& Fixed() {
  static const FixedCodes codes;
  return codes;
}

// Least significant bit first, as deflate packs them. Past the input it delivers zero
// bytes and counts them, so looking ahead never fails; the position then tells.
// Decoding loops work on a copy of it, which stays in registers.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size)
      : data_(data),
        next_(data),
        end_(data + size),
        wordLimit_(size >= 8 ? data + size - 7 : data) {}

  // At least 56 bits in the buffer (and at most 63).
  void Refill() {
    if (next_ < wordLimit_) {
      uint64_t word;
      std::memcpy(&word, next_, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      buffer_ |= word << available_;
      next_ += (63 - available_) >> 3;
      available_ |= 56;
      return;
    }
    while (available_ < 56) {
      uint64_t byte = 0;
      if (next_ != end_) {
        byte = *next_++;
      } else {
        ++pastEnd_;
      }
      buffer_ |= byte << available_;
      available_ += 8;
    }
  }
  int Available() const { return available_; }
  uint64_t Buffer() const { return buffer_; }
  uint32_t Index(uint32_t mask) const { return static_cast<uint32_t>(buffer_) & mask; }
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
  // Takes the bits of a table entry's symbol (buffer refilled by the caller) and
  // gives its value plus its extra bits.
  uint32_t TakeEntry(uint32_t entry) {
    const int taken = static_cast<int>(entry & 31);
    const int codeLength = static_cast<int>((entry >> 8) & 15);
    const uint32_t extra =
        static_cast<uint32_t>((buffer_ & ((uint64_t{1} << taken) - 1)) >> codeLength);
    Drop(taken);
    return ((entry >> 16) & 0x7FFF) + extra;
  }
  // Goes to the next byte boundary and hands the buffered bytes back (the zero bytes
  // past the input first): the next byte to read is then Position().
  void AlignToByte() {
    Drop(available_ & 7);
    size_t back = static_cast<size_t>(available_ >> 3);
    const size_t zeros = back < pastEnd_ ? back : pastEnd_;
    pastEnd_ -= zeros;
    next_ -= back - zeros;
    buffer_ = 0;
    available_ = 0;
  }
  // After AlignToByte: the next byte, possibly past the input (then input ran out).
  size_t Position() const { return static_cast<size_t>(next_ - data_) + pastEnd_; }
  // After AlignToByte: passes `bytes` bytes, all within the input.
  void Skip(size_t bytes) { next_ += bytes; }

 private:
  const uint8_t* data_;
  const uint8_t* next_;
  const uint8_t* end_;
  const uint8_t* wordLimit_;  // a word can be read from below here
  size_t pastEnd_ = 0;        // zero bytes delivered past the input
  uint64_t buffer_ = 0;
  int available_ = 0;
};

// The entry of a code longer than the table that `bits` start with (at least
// code.maxLength of them valid); 0 for an invalid code.
template <typename Code>
uint32_t LongCodeEntry(const Code& code, int tableBits, uint64_t bits, const uint32_t* templates,
                       int valid) {
  if (code.maxLength <= tableBits) return 0;
  int first = 0;
  int index = 0;
  int value = 0;
  for (int length = 1; length <= code.maxLength; ++length) {
    value |= static_cast<int>((bits >> (length - 1)) & 1);
    const int count = code.count[length];
    if (value - first < count) {
      if (length <= tableBits) return 0;  // such codes are in the table
      const int symbol = code.symbols[index + value - first];
      if (symbol >= valid) return 0;
      return templates[symbol] + ((static_cast<uint32_t>(length) << 8) | length);
    }
    index += count;
    first += count;
    first <<= 1;
    value <<= 1;
  }
  return 0;
}

// Reads a dynamic block's code lengths and builds its codes.
bool ReadDynamicCodes(BitReader* reader, LiteralCode* literals, DistanceCode* distances) {
  BitReader bits = *reader;
  bits.Refill();
  const int literalCount = static_cast<int>(bits.Take(5)) + 257;
  const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
  const int codeLengthCount = static_cast<int>(bits.Take(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  uint8_t codeLengths[19] = {};
  for (int i = 0; i < codeLengthCount; ++i) {
    if (bits.Available() < 3) bits.Refill();
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits.Take(3));
  }
  CodeLengthCode codeLengthCode;
  if (!codeLengthCode.Build(codeLengths, 19, CodeKind::kCodeLengths, kTemplates.codeLengths,
                            19)) {
    return false;
  }
  // With no code-length codes inflate reads every code length as 0 from one bit, and
  // then the end-of-block symbol has no code.
  if (codeLengthCode.maxLength == 0) return false;
  // The code-length code is complete and no longer than its table: every entry holds a
  // symbol. The lengths are counted, and the positions of those not zero listed, as
  // they are read; lengths[literalCount...] are the distance code's.
  uint8_t lengths[286 + 30];
  uint16_t present[286 + 30];
  uint16_t counts[2][kMaxCodeLength + 1] = {};
  int presentCount = 0;
  const int total = literalCount + distanceCount;
  int have = 0;
  while (have < total) {
    // A code-length code (at most 7 bits) and its repeat count (at most 7).
    if (bits.Available() < 14) bits.Refill();
    const uint32_t entry = codeLengthCode.table[bits.Index(codeLengthCode.mask)];
    const uint32_t symbol = entry >> 24;
    if (symbol < 16) {
      bits.Drop(static_cast<int>(entry & 31));
      lengths[have] = static_cast<uint8_t>(symbol);
      if (symbol != 0) {
        present[presentCount++] = static_cast<uint16_t>(have);
        ++counts[have >= literalCount][symbol];
      }
      ++have;
      continue;
    }
    const int copies = static_cast<int>(bits.TakeEntry(entry & 0xFFFFFF));
    if (have + copies > total) return false;
    if (symbol == 16) {
      if (have == 0) return false;
      const uint8_t repeated = lengths[have - 1];
      for (int k = 0; k < copies; ++k) {
        lengths[have] = repeated;
        if (repeated != 0) {
          present[presentCount++] = static_cast<uint16_t>(have);
          ++counts[have >= literalCount][repeated];
        }
        ++have;
      }
    } else {
      std::memset(lengths + have, 0, static_cast<size_t>(copies));
      have += copies;
    }
  }
  if (lengths[256] == 0) return false;
  int literalsPresent = presentCount;
  while (literalsPresent > 0 && present[literalsPresent - 1] >= literalCount) --literalsPresent;
  *reader = bits;
  return literals->Build(lengths, 0, present, literalsPresent, counts[0],
                         CodeKind::kLiteralsLengths, kTemplates.literals,
                         kValidLiteralSymbols) &&
         distances->Build(lengths, literalCount, present + literalsPresent,
                          presentCount - literalsPresent, counts[1],
                          CodeKind::kDistances, kTemplates.distances, kValidDistanceSymbols);
}

// Decodes one block's symbols into [*out, end); false on an invalid code, a distance
// past `start` or more output than fits. The buffer holds kCtmInflateSlack bytes past
// `end`, which copies may overwrite.
bool InflateBlock(const LiteralCode& literals, const DistanceCode& distances, BitReader* reader,
                  uint8_t* start, uint8_t** out, uint8_t* end) {
  BitReader bits = *reader;
  uint8_t* o = *out;
  const uint32_t literalMask = literals.mask;
  for (;;) {
    // Enough bits for two literals (at most 9 each from the table) and then a literal
    // or a length from the table (at most 9 + 5); the distance refills on its own.
    if (bits.Available() < 32) bits.Refill();
    uint32_t entry = literals.table[bits.Index(literalMask)];
    if ((entry & kLiteralFlag) != 0) {
      if (end - o < 3) {
        // Near the end: a literal at a time.
        if (o == end) return false;
        *o++ = static_cast<uint8_t>(entry >> 16);
        bits.Drop(static_cast<int>(entry & 31));
        continue;
      }
      *o++ = static_cast<uint8_t>(entry >> 16);
      bits.Drop(static_cast<int>(entry & 31));
      entry = literals.table[bits.Index(literalMask)];
      if ((entry & kLiteralFlag) != 0) {
        *o++ = static_cast<uint8_t>(entry >> 16);
        bits.Drop(static_cast<int>(entry & 31));
        // At least 14 bits left: a third literal, or else a length from the table.
        entry = literals.table[bits.Index(literalMask)];
        if ((entry & kLiteralFlag) != 0) {
          *o++ = static_cast<uint8_t>(entry >> 16);
          bits.Drop(static_cast<int>(entry & 31));
          continue;
        }
      }
    }
    if (entry == 0) {
      // A code longer than the table, or an invalid one.
      if (bits.Available() < 48) bits.Refill();
      entry = LongCodeEntry(literals, kLiteralTableBits, bits.Buffer(), kTemplates.literals,
                            kValidLiteralSymbols);
      if (entry == 0) return false;
      if ((entry & kLiteralFlag) != 0) {
        if (o == end) return false;
        *o++ = static_cast<uint8_t>(entry >> 16);
        bits.Drop(static_cast<int>(entry & 31));
        continue;
      }
    }
    if (entry < (3u << 16)) {
      // The only value below the shortest length.
      bits.Drop(static_cast<int>(entry & 31));
      break;
    }
    const size_t length = bits.TakeEntry(entry);
    if (bits.Available() < 28) bits.Refill();
    entry = distances.table[bits.Index(distances.mask)];
    if (entry == 0) {
      entry = LongCodeEntry(distances, kDistanceTableBits, bits.Buffer(), kTemplates.distances,
                            kValidDistanceSymbols);
      if (entry == 0) return false;
    }
    const size_t distance = bits.TakeEntry(entry);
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
  *reader = bits;
  *out = o;
  return true;
}

}  // namespace

bool CtmZlibHeaderOk(const uint8_t* payload, size_t size) {
  if (size < 2) return false;
  const unsigned cmf = payload[0];
  const unsigned flg = payload[1];
  return ((cmf << 8) | flg) % 31 == 0 && (cmf & 0x0F) == 8 && (cmf >> 4) + 8 <= 15 &&
         (flg & 0x20) == 0;
}

bool CtmInflateZlib(const uint8_t* payload, size_t size, uint8_t* output, size_t expected) {
  if (expected == 0 || !CtmZlibHeaderOk(payload, size)) return false;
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
