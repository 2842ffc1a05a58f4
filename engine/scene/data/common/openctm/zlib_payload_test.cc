// The zlib payloads of packed records: every stream zlib writes decodes to its bytes,
// and the codec takes what zlib's inflate takes, apart from the malformed streams listed
// in test_support/zlib_payload_fuzz.h. The codec hands libdeflate each payload with
// zero bytes after it; it takes exactly what libdeflate takes of the payload as it is.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "gtest/gtest.h"
#include "test_support/zlib_payload_fuzz.h"

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Property bytes that no LZMA decoder takes, so only the zlib path can accept.
const uint8_t kNoLzma[5] = {225, 0, 0, 0, 0};

bool Decodes(const Bytes& payload, size_t expected, Bytes* out) {
  return CtmDecodePayload(payload.data(), payload.size(), kNoLzma, expected, out);
}

bool Inflates(const Bytes& payload, size_t expected, Bytes* out, std::string* message = nullptr) {
  return testing::InflateToTheEnd(payload.data(), payload.size(), expected, out, message);
}

bool DecodesAsInflate(const Bytes& payload, size_t expected) {
  return testing::DecodesAsInflate(payload.data(), payload.size(), expected);
}

bool DecodesAsIs(const Bytes& payload, size_t expected) {
  return testing::DecodesAsLibdeflateAsIs(payload.data(), payload.size(), expected);
}

// ---- Streams zlib writes -------------------------------------------------------------

struct DeflateSettings {
  int level = 4;
  int strategy = Z_DEFAULT_STRATEGY;
  int windowBits = 15;
  int memLevel = 8;
  // The data goes in this many calls, each but the last followed by `flush`.
  int pieces = 1;
  int flush = Z_NO_FLUSH;
  // When not negative: the level and strategy from the middle piece on.
  int laterLevel = -1;
  int laterStrategy = Z_DEFAULT_STRATEGY;
};

Bytes Deflate(const Bytes& data, const DeflateSettings& settings) {
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  EXPECT_EQ(deflateInit2(&stream, settings.level, Z_DEFLATED, settings.windowBits,
                         settings.memLevel, settings.strategy),
            Z_OK);
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64 * settings.pieces +
            1024);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  for (int piece = 0; piece < settings.pieces; ++piece) {
    if (settings.laterLevel >= 0 && piece == settings.pieces / 2 && piece > 0) {
      EXPECT_EQ(deflateParams(&stream, settings.laterLevel, settings.laterStrategy), Z_OK);
    }
    const size_t end = data.size() * static_cast<size_t>(piece + 1) / settings.pieces;
    stream.next_in = const_cast<Bytef*>(data.data() + at);
    stream.avail_in = static_cast<uInt>(end - at);
    at = end;
    const bool last = piece + 1 == settings.pieces;
    const int result = deflate(&stream, last ? Z_FINISH : settings.flush);
    EXPECT_EQ(result, last ? Z_STREAM_END : Z_OK);
    EXPECT_EQ(stream.avail_in, 0u);
  }
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes Compress(const Bytes& data, int level = 4) {
  DeflateSettings settings;
  settings.level = level;
  return Deflate(data, settings);
}

// Byte planes of small integers, like the ones meshes store.
Bytes PlaneLikeData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(size, 0);
  for (size_t i = size / 2; i < size; ++i) data[i] = static_cast<uint8_t>(random() % 7);
  return data;
}

// Kinds of data that give different blocks: planes, skewed byte frequencies (long
// codes), random bytes (stored blocks), words (long matches), one repeated byte.
Bytes Data(int kind, size_t size, std::mt19937* random) {
  Bytes data;
  switch (kind % 5) {
    case 0:
      return PlaneLikeData(size, static_cast<uint32_t>((*random)()));
    case 1: {
      std::geometric_distribution<int> skewed(0.3);
      for (size_t i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(skewed(*random)));
      return data;
    }
    case 2:
      for (size_t i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>((*random)()));
      return data;
    case 3: {
      const char* const words[] = {"stroke ", "vertex ", "colour ", "mesh ", "grid ", "a ",
                                   "level of detail ", "\n"};
      while (data.size() < size) {
        const char* word = words[(*random)() % 8];
        data.insert(data.end(), word, word + std::strlen(word));
      }
      data.resize(size);
      return data;
    }
    default:
      return Bytes(size, 0x5A);
  }
}

// Every level and strategy, windows of 512 bytes to 32 KiB, the least and the most
// memory, streams written whole or in pieces with each kind of flush between them
// (empty stored blocks, empty fixed blocks, blocks ended mid-byte), a change of level
// and strategy halfway, and records past 64 KiB: the codec gives the bytes that went in.
TEST(ZlibPayloadTest, EveryStreamZlibWritesDecodes) {
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const int flushes[] = {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK};
  std::mt19937 random(3);
  int round = 0;
  for (int level = 0; level <= 9; ++level) {
    for (int strategy : strategies) {
      for (int windowBits : {9, 10, 12, 15}) {
        ++round;
        DeflateSettings settings;
        settings.level = level;
        settings.strategy = strategy;
        settings.windowBits = windowBits;
        settings.memLevel = round % 3 == 0 ? 1 : round % 3 == 1 ? 8 : 9;
        settings.flush = flushes[round % 5];
        settings.pieces = settings.flush == Z_NO_FLUSH ? 1 : 2 + round % 4;
        if (round % 4 == 0) {
          settings.laterLevel = static_cast<int>(random() % 10);
          settings.laterStrategy = strategies[random() % 5];
        }
        const size_t size = round % 9 == 0 ? 65536 + random() % 20000 : 1 + random() % 6000;
        const Bytes data = Data(round, size, &random);
        const Bytes payload = Deflate(data, settings);
        Bytes out;
        ASSERT_TRUE(Decodes(payload, data.size(), &out))
            << "level " << level << " strategy " << strategy << " window " << windowBits
            << " round " << round;
        ASSERT_EQ(out, data) << "round " << round;
        Bytes reference;
        ASSERT_TRUE(Inflates(payload, data.size(), &reference)) << "round " << round;
      }
    }
  }
  // zlib's densest streams: long runs of one byte at the highest level, about 1000 to 1.
  const Bytes zeros(1 << 20, 0);
  const Bytes dense = Compress(zeros, 9);
  Bytes out;
  EXPECT_TRUE(Decodes(dense, zeros.size(), &out)) << dense.size();
  EXPECT_EQ(out, zeros);
}

// ---- Hand-made deflate data ----------------------------------------------------------

// Deflate data written bit by bit.
class DeflateBits {
 public:
  void Bits(uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) Push((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {  // most significant bit first
    for (int i = length - 1; i >= 0; --i) Push((code >> i) & 1);
  }
  void FixedLiteralLength(int symbol) {
    if (symbol < 144) {
      Code(0x30 + symbol, 8);
    } else if (symbol < 256) {
      Code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
      Code(symbol - 256, 7);
    } else {
      Code(0xC0 + symbol - 280, 8);
    }
  }
  // A stored block; `complementError` is XORed into the length's complement.
  void Stored(bool final, const Bytes& bytes, uint32_t complementError = 0) {
    Bits(final ? 1 : 0, 1);
    Bits(0, 2);
    while (used_ % 8 != 0) Push(0);
    Bits(static_cast<uint32_t>(bytes.size()), 16);
    Bits((~static_cast<uint32_t>(bytes.size()) ^ complementError) & 0xFFFF, 16);
    for (uint8_t b : bytes) Bits(b, 8);
  }
  // As a zlib stream: header, the deflate data, then the checksum of `content`.
  Bytes Wrap(const Bytes& content) const {
    Bytes out(bytes_.size() + 2);
    out[0] = 0x78;
    out[1] = 0x9C;
    std::copy(bytes_.begin(), bytes_.end(), out.begin() + 2);
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), content.data(),
                              static_cast<uInt>(content.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(sum >> shift));
    return out;
  }

 private:
  void Push(uint32_t bit) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(bit << (used_ % 8));
    ++used_;
  }
  Bytes bytes_;
  int used_ = 0;
};

// One fixed-code block: five literals 'a', then a match of the given length symbol at
// distance code `distance` (extra bits zero), then the end of the block.
Bytes FixedBlockWithMatch(int lengthSymbol, int distance, const Bytes& content) {
  DeflateBits bits;
  bits.Bits(1, 1);  // final
  bits.Bits(1, 2);  // fixed codes
  for (int i = 0; i < 5; ++i) bits.FixedLiteralLength('a');
  bits.FixedLiteralLength(lengthSymbol);
  bits.Code(static_cast<uint32_t>(distance), 5);
  bits.FixedLiteralLength(256);
  return bits.Wrap(content);
}

// 65535 bytes of history in a stored block, then a fixed-code block with one match of
// length 3 at distance symbol `distance` with 13 extra bits of zero. `content` receives
// the history and the three bytes of a match at distance 24577.
Bytes FarMatch(int distance, Bytes* content) {
  DeflateBits bits;
  content->clear();
  for (int i = 0; i < 65535; ++i) content->push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));
  bits.Stored(false, *content);
  bits.Bits(1, 1);
  bits.Bits(1, 2);
  bits.FixedLiteralLength(257);
  bits.Code(static_cast<uint32_t>(distance), 5);
  bits.Bits(0, 13);
  bits.FixedLiteralLength(256);
  for (int i = 0; i < 3; ++i) content->push_back((*content)[content->size() - 24577]);
  return bits.Wrap(*content);
}

// The canonical codes of a list of code lengths.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int count[16] = {0};
  for (int length : lengths) ++count[length];
  count[0] = 0;
  uint32_t next[16] = {0};
  uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
  }
  return codes;
}

void Symbol(DeflateBits* bits, const std::vector<int>& lengths, int symbol) {
  bits->Code(CanonicalCodes(lengths)[symbol], lengths[symbol]);
}

// A complete code-length code: lengths 0-12 and the repeat codes 16-18, four bits each.
std::vector<int> FourBitPrecode() {
  std::vector<int> precode(19, 0);
  for (int symbol : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18}) precode[symbol] = 4;
  return precode;
}

using LengthSymbols = std::vector<std::pair<int, int>>;  // code-length symbol, extra bits

// `lengths` as code-length symbols: runs of three or more zeros as repeats.
LengthSymbols ToLengthSymbols(const std::vector<int>& lengths) {
  LengthSymbols symbols;
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 0;
    while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
    if (run >= 11) {
      symbols.push_back({18, static_cast<int>(run) - 11});
    } else if (run >= 3) {
      symbols.push_back({17, static_cast<int>(run) - 3});
    } else {
      symbols.push_back({lengths[i], 0});
      run = 1;
    }
    i += run;
  }
  return symbols;
}

// The header of a dynamic block declaring `literalCount` and `distanceCount` code
// lengths, sent with `precode` as `symbols`.
void DynamicHeader(DeflateBits* bits, bool final, int literalCount, int distanceCount,
                   const std::vector<int>& precode, const LengthSymbols& symbols) {
  static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  bits->Bits(final ? 1 : 0, 1);
  bits->Bits(2, 2);
  bits->Bits(static_cast<uint32_t>(literalCount - 257), 5);
  bits->Bits(static_cast<uint32_t>(distanceCount - 1), 5);
  int sent = 19;
  while (sent > 4 && precode[kOrder[sent - 1]] == 0) --sent;
  bits->Bits(static_cast<uint32_t>(sent - 4), 4);
  for (int i = 0; i < sent; ++i) bits->Bits(static_cast<uint32_t>(precode[kOrder[i]]), 3);
  for (const auto& [symbol, extra] : symbols) {
    Symbol(bits, precode, symbol);
    if (symbol == 16) bits->Bits(static_cast<uint32_t>(extra), 2);
    if (symbol == 17) bits->Bits(static_cast<uint32_t>(extra), 3);
    if (symbol == 18) bits->Bits(static_cast<uint32_t>(extra), 7);
  }
}

// 'a', 'b', the end of the block and length 3 (symbol 257) have two-bit codes among
// `literalCount` literal/length code lengths.
std::vector<int> SmallLiteralCode(int literalCount = 258) {
  std::vector<int> lengths(static_cast<size_t>(literalCount), 0);
  lengths['a'] = lengths['b'] = lengths[256] = lengths[257] = 2;
  return lengths;
}

// A final dynamic block with the small literal code and `distances`, sent as `symbols`
// (the lengths themselves when empty), holding 'a', 'b', a match of 3 at distance
// symbol `distanceSymbol` (or, when `distanceBit` is 0 or 1, that one bit in its place),
// and the end of the block.
Bytes DynamicAbMatch(const std::vector<int>& literals, const std::vector<int>& distances,
                     int distanceSymbol, int distanceBit, const LengthSymbols& symbols,
                     const Bytes& content) {
  std::vector<int> lengths = literals;
  lengths.insert(lengths.end(), distances.begin(), distances.end());
  DeflateBits bits;
  DynamicHeader(&bits, true, static_cast<int>(literals.size()),
                static_cast<int>(distances.size()), FourBitPrecode(),
                symbols.empty() ? ToLengthSymbols(lengths) : symbols);
  Symbol(&bits, literals, 'a');
  Symbol(&bits, literals, 'b');
  Symbol(&bits, literals, 257);
  if (distanceBit < 0) {
    Symbol(&bits, distances, distanceSymbol);
  } else {
    bits.Bits(static_cast<uint32_t>(distanceBit), 1);
  }
  Symbol(&bits, literals, 256);
  return bits.Wrap(content);
}

const Bytes kAbaba = {'a', 'b', 'a', 'b', 'a'};  // 'a', 'b', then 3 from distance 2
const Bytes kAbbbb = {'a', 'b', 'b', 'b', 'b'};  // 'a', 'b', then 3 from distance 1

// A stored block of "z", then a final dynamic block whose literal/length code is only the
// end of the block, one bit long, written as `endBit`.
Bytes OnlyEndOfBlock(uint32_t endBit) {
  DeflateBits bits;
  bits.Stored(false, {'z'});
  std::vector<int> lengths(257, 0);
  lengths[256] = 1;
  lengths.push_back(0);  // one distance length, zero
  DynamicHeader(&bits, true, 257, 1, FourBitPrecode(), ToLengthSymbols(lengths));
  bits.Bits(endBit, 1);
  return bits.Wrap({'z'});
}

// A final dynamic block whose code lengths are sent as `symbols` with `precode`, then
// eight zero bytes.
Bytes DynamicHeaderOnly(int literalCount, const std::vector<int>& precode,
                        const LengthSymbols& symbols) {
  DeflateBits bits;
  DynamicHeader(&bits, true, literalCount, 1, precode, symbols);
  bits.Bits(0, 32);
  bits.Bits(0, 32);
  return bits.Wrap({'a'});
}

// A final dynamic block with `literals` as its literal/length code (one zero distance
// length) holding "ab".
Bytes DynamicWithLiterals(const std::vector<int>& literals) {
  std::vector<int> lengths = literals;
  lengths.push_back(0);
  DeflateBits bits;
  DynamicHeader(&bits, true, static_cast<int>(literals.size()), 1, FourBitPrecode(),
                ToLengthSymbols(lengths));
  Symbol(&bits, literals, 'a');
  Symbol(&bits, literals, 'b');
  if (literals[256] != 0) Symbol(&bits, literals, 256);
  bits.Bits(0, 16);
  return bits.Wrap({'a', 'b'});
}

// ---- Acceptance ----------------------------------------------------------------------

// Streams on which the codec and inflate agree: taken with the same bytes, or refused.
TEST(ZlibPayloadTest, AcceptsExactlyWhatInflateAccepts) {
  const Bytes data = PlaneLikeData(1500, 1);
  const Bytes good = Compress(data);
  Bytes trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3});
  Bytes badSum = good;
  badSum.back() ^= 1;
  Bytes badHeader = good;
  badHeader[1] ^= 1;
  // Method 8 with a 64 KiB window, check bits made right.
  Bytes bigWindow = good;
  bigWindow[0] = 0x88;
  bigWindow[1] = static_cast<uint8_t>(bigWindow[1] & 0xE0);
  bigWindow[1] = static_cast<uint8_t>(bigWindow[1] + (31 - ((0x88 << 8) | bigWindow[1]) % 31) % 31);
  Bytes withDictionary;
  {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    ASSERT_EQ(deflateInit(&stream, 4), Z_OK);
    const uint8_t dictionary[] = {0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(deflateSetDictionary(&stream, dictionary, sizeof(dictionary)), Z_OK);
    withDictionary.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = withDictionary.data();
    stream.avail_out = static_cast<uInt>(withDictionary.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    withDictionary.resize(stream.total_out);
    deflateEnd(&stream);
  }
  const Bytes stored = Compress(data, 0);
  const Bytes matched(263, 'a');  // 5 literals and a match of 258
  const Bytes empty = Compress({});
  const Bytes large = PlaneLikeData(200000, 2);
  const Bytes largePayload = Compress(large);
  DeflateBits wrongComplement;
  wrongComplement.Stored(true, {'a', 'b'}, 1);
  DeflateBits blockType3;
  blockType3.Bits(1, 1);
  blockType3.Bits(3, 2);
  blockType3.Bits(0, 16);
  DeflateBits beforeTheStart;  // 'a', then 3 from distance 2
  beforeTheStart.Bits(1, 1);
  beforeTheStart.Bits(1, 2);
  beforeTheStart.FixedLiteralLength('a');
  beforeTheStart.FixedLiteralLength(257);
  beforeTheStart.Code(1, 5);
  beforeTheStart.FixedLiteralLength(256);
  std::vector<int> oneBitPrecode(19, 0);
  oneBitPrecode[0] = 1;
  std::vector<int> overSubscribed(257, 0);
  overSubscribed['a'] = overSubscribed['b'] = overSubscribed[256] = 1;
  std::vector<int> incomplete(257, 0);
  incomplete['a'] = incomplete['b'] = incomplete[256] = 2;
  std::vector<int> noEnd(257, 0);
  noEnd['a'] = noEnd['b'] = 1;

  struct Case {
    const char* name;
    Bytes payload;
    size_t expected;
    bool accepted;
  };
  const Case cases[] = {
      {"valid", good, data.size(), true},
      {"stored blocks", stored, data.size(), true},
      {"bytes after the checksum", trailing, data.size(), true},
      {"checksum cut short", Bytes(good.begin(), good.end() - 1), data.size(), false},
      {"no checksum", Bytes(good.begin(), good.end() - 4), data.size(), false},
      {"cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2), data.size(),
       false},
      {"wrong checksum", badSum, data.size(), false},
      {"wrong header check", badHeader, data.size(), false},
      {"window over 32 KiB", bigWindow, data.size(), false},
      {"preset dictionary", withDictionary, data.size(), false},
      {"one byte more than the stream holds", good, data.size() + 1, false},
      {"one byte less than the stream holds", good, data.size() - 1, false},
      {"far less than the stream holds", good, data.size() - 400, false},
      {"far more than the stream can hold", good, good.size() * 2000, false},
      {"length code 285", FixedBlockWithMatch(285, 0, matched), 263, true},
      {"distance code 30 past the start", FixedBlockWithMatch(257, 30, Bytes(8, 'a')), 8, false},
      {"distance past the start", beforeTheStart.Wrap({'a', 'a', 'a', 'a'}), 4, false},
      {"stored length and complement differ", wrongComplement.Wrap({'a', 'b'}), 2, false},
      {"block type 3", blockType3.Wrap({'a'}), 1, false},
      {"repeat with no previous length", DynamicHeaderOnly(257, FourBitPrecode(), {{16, 0}}),
       1, false},
      {"code-length code of one one-bit codeword",
       DynamicHeaderOnly(257, oneBitPrecode, LengthSymbols(258, {0, 0})), 1, false},
      {"over-subscribed code", DynamicWithLiterals(overSubscribed), 2, false},
      {"incomplete code", DynamicWithLiterals(incomplete), 2, false},
      {"no end-of-block code", DynamicWithLiterals(noEnd), 2, false},
      {"one-bit end-of-block code", OnlyEndOfBlock(0), 1, true},
      {"empty output", empty, 0, false},
      {"output past the first buffer", largePayload, large.size(), true},
      {"output past the first buffer, one byte short", largePayload, large.size() + 1, false},
  };
  for (const Case& c : cases) {
    Bytes reference;
    EXPECT_EQ(Inflates(c.payload, c.expected, &reference), c.accepted) << c.name;
    Bytes out;
    EXPECT_EQ(Decodes(c.payload, c.expected, &out), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(out, reference) << c.name;
    } else {
      EXPECT_TRUE(out.empty()) << c.name;
    }
    EXPECT_TRUE(DecodesAsInflate(c.payload, c.expected)) << c.name;
    EXPECT_TRUE(DecodesAsIs(c.payload, c.expected)) << c.name;
  }
}

// Malformed deflate data that inflate refuses and the codec takes: the differences
// listed in test_support/zlib_payload_fuzz.h, each with inflate's message. The payloads
// still decode to exactly the expected bytes with the right checksum.
TEST(ZlibPayloadTest, KnownDifferencesFromInflate) {
  std::vector<int> twoDistances = {1, 1};
  std::vector<int> manyDistances(32, 0);
  manyDistances[0] = manyDistances[1] = 1;
  // The distance lengths as 1 and a repeat of it three times: two past the end.
  std::vector<int> smallLiterals = SmallLiteralCode();
  LengthSymbols repeatPastTheEnd = ToLengthSymbols(smallLiterals);
  repeatPastTheEnd.push_back({1, 0});
  repeatPastTheEnd.push_back({16, 0});
  Bytes history30, history31;
  const Bytes far30 = FarMatch(30, &history30);
  const Bytes far31 = FarMatch(31, &history31);
  const Bytes matched(263, 'a');

  struct Case {
    const char* name;
    Bytes payload;
    Bytes content;
    const char* message;
  };
  const Case cases[] = {
      {"288 literal/length code lengths",
       DynamicAbMatch(SmallLiteralCode(288), twoDistances, 1, -1, {}, kAbaba), kAbaba,
       "too many length or distance symbols"},
      {"32 distance code lengths",
       DynamicAbMatch(SmallLiteralCode(), manyDistances, 1, -1, {}, kAbaba), kAbaba,
       "too many length or distance symbols"},
      {"a repeat past the last code length",
       DynamicAbMatch(smallLiterals, twoDistances, 1, -1, repeatPastTheEnd, kAbaba), kAbaba,
       "invalid bit length repeat"},
      {"fixed length symbol 286", FixedBlockWithMatch(286, 0, matched), matched,
       "invalid literal/length code"},
      {"fixed length symbol 287", FixedBlockWithMatch(287, 0, matched), matched,
       "invalid literal/length code"},
      {"the other bit of a one-bit end-of-block code", OnlyEndOfBlock(1), {'z'},
       "invalid literal/length code"},
      {"fixed distance symbol 30", far30, history30, "invalid distance code"},
      {"fixed distance symbol 31", far31, history31, "invalid distance code"},
      {"the other bit of a one-bit distance code",
       DynamicAbMatch(smallLiterals, {1}, 0, 1, {}, kAbbbb), kAbbbb, "invalid distance code"},
      {"a distance from an empty distance code, bit 0",
       DynamicAbMatch(smallLiterals, {0}, 0, 0, {}, kAbbbb), kAbbbb, "invalid distance code"},
      {"a distance from an empty distance code, bit 1",
       DynamicAbMatch(smallLiterals, {0}, 0, 1, {}, kAbbbb), kAbbbb, "invalid distance code"},
  };
  for (const Case& c : cases) {
    Bytes reference;
    std::string message;
    EXPECT_FALSE(Inflates(c.payload, c.content.size(), &reference, &message)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_TRUE(testing::LenientRefusal(message)) << c.name;
    Bytes out;
    EXPECT_TRUE(Decodes(c.payload, c.content.size(), &out)) << c.name;
    EXPECT_EQ(out, c.content) << c.name;
    EXPECT_TRUE(DecodesAsInflate(c.payload, c.content.size())) << c.name;
    EXPECT_TRUE(DecodesAsIs(c.payload, c.content.size())) << c.name;
    // The size and the checksum still hold.
    EXPECT_FALSE(Decodes(c.payload, c.content.size() + 1, &out)) << c.name;
    Bytes badSum = c.payload;
    badSum.back() ^= 1;
    EXPECT_FALSE(Decodes(badSum, c.content.size(), &out)) << c.name;
  }
  // The same blocks without the malformed part decode with both.
  Bytes reference;
  EXPECT_TRUE(Inflates(DynamicAbMatch(smallLiterals, twoDistances, 1, -1, {}, kAbaba), 5,
                       &reference));
  EXPECT_EQ(reference, kAbaba);
  EXPECT_TRUE(Inflates(DynamicAbMatch(smallLiterals, {1}, 0, -1, {}, kAbbbb), 5, &reference));
  EXPECT_EQ(reference, kAbbbb);
  EXPECT_TRUE(Inflates(OnlyEndOfBlock(0), 1, &reference));
}

TEST(ZlibPayloadTest, DamagedStreamsAgreeWithInflate) {
  // Streams of every block kind (stored, fixed, dynamic with short and long codes),
  // with bits flipped, bytes dropped, added or replaced, or cut short. In two rounds of
  // three the checksum and size are then fitted to what inflate or libdeflate makes of
  // the damaged deflate data, so that the two decoders' handling of it is compared.
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
  std::mt19937 random(5);
  int accepted = 0;
  const int rounds = 2000;
  for (int round = 0; round < rounds; ++round) {
    const size_t size = 1 + random() % 2000;
    const Bytes data = Data(round % 3, size, &random);
    DeflateSettings settings;
    settings.level = static_cast<int>(random() % 10);
    settings.strategy = strategies[random() % 5];
    Bytes payload = Deflate(data, settings);
    const int changes = 1 + static_cast<int>(random() % 2);
    for (int c = 0; c < changes && !payload.empty(); ++c) {
      const size_t at = random() % payload.size();
      switch (random() % 5) {
        case 0:
          payload[at] = static_cast<uint8_t>(payload[at] ^ (1u << (random() % 8)));
          break;
        case 1:
          payload.erase(payload.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          payload.insert(payload.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<uint8_t>(random()));
          break;
        case 3:
          payload[at] = static_cast<uint8_t>(random());
          break;
        default:
          payload.resize(at);
          break;
      }
    }
    // Now and then the size the stream is read for is off by one.
    size_t expected = data.size() + (round % 7 == 0 ? 1 : 0) - (round % 11 == 0 ? 1 : 0);
    if (round % 3 != 0) {
      testing::FitChecksum(round % 3 == 1 ? testing::RawDecoder::kInflate
                                          : testing::RawDecoder::kLibdeflate,
                           4096, &payload, &expected);
    }
    ASSERT_TRUE(DecodesAsInflate(payload, expected)) << "round " << round;
    ASSERT_TRUE(DecodesAsIs(payload, expected)) << "round " << round;
    Bytes reference;
    if (Inflates(payload, expected, &reference)) ++accepted;
  }
  // Damaged streams whose checksum was fitted, and changes in bits that no code reads,
  // still decode.
  EXPECT_GT(accepted, 0);
}

// ---- Streams that end at the payload's end --------------------------------------------

// Plane-like bytes, then bytes that bring both sums of their Adler-32 to zero, then
// `zeros` zero bytes (which leave it zero): a zlib stream of them ends in four zero
// bytes, and a stored one in `zeros` + 4.
Bytes ZeroChecksumData(size_t zeros) {
  constexpr uint32_t kMod = 65521;
  for (uint32_t seed = 1;; ++seed) {
    Bytes data = PlaneLikeData(300, seed);
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
    uint32_t a = sum & 0xFFFF;
    uint32_t b = static_cast<uint32_t>(sum >> 16);
    // The byte sum to within one byte of the modulus: a in [kMod - 255, kMod - 1].
    while (a < kMod - 255) {
      const uint32_t x = std::min<uint32_t>(255, kMod - 1 - a);
      data.push_back(static_cast<uint8_t>(x));
      a += x;
      b = (b + a) % kMod;
    }
    // z zero bytes add z × a to b; then y = kMod - a brings a to zero and leaves b.
    // z = -b / a (mod kMod), by Fermat's inverse.
    uint64_t inverse = 1;
    for (uint64_t base = a, e = kMod - 2; e > 0; e >>= 1, base = base * base % kMod) {
      if (e & 1) inverse = inverse * base % kMod;
    }
    const uint64_t z = (kMod - b) % kMod * inverse % kMod;
    if (z > 2000) continue;  // another seed, for a short record
    data.insert(data.end(), static_cast<size_t>(z), 0);
    data.push_back(static_cast<uint8_t>(kMod - a));
    data.insert(data.end(), zeros, 0);
    return data;
  }
}

// A payload cut short is refused, whatever the bytes that would have followed: also
// when the bytes cut off are zeros, which a decoder reading past the payload's end
// would find there again (the checksum's last bytes, the whole checksum, or the end of
// the deflate data as well). A stream that ends within the payload is taken, with any
// bytes after it.
TEST(ZlibPayloadTest, StreamsNeedEveryByteUpToTheirChecksum) {
  const Bytes zeroSum = ZeroChecksumData(24);
  ASSERT_EQ(adler32(adler32(0L, Z_NULL, 0), zeroSum.data(), static_cast<uInt>(zeroSum.size())),
            0u);
  const Bytes planes = PlaneLikeData(1500, 9);
  struct Case {
    const char* name;
    const Bytes* data;
    int level;
    int strategy;
    size_t zeroTail;  // zero bytes the payload at least ends in
  };
  const Case cases[] = {
      {"stored, zero checksum", &zeroSum, 0, Z_DEFAULT_STRATEGY, 28},
      {"fixed codes, zero checksum", &zeroSum, 4, Z_FIXED, 4},
      {"dynamic codes, zero checksum", &zeroSum, 6, Z_DEFAULT_STRATEGY, 4},
      {"literals only, zero checksum", &zeroSum, 6, Z_HUFFMAN_ONLY, 4},
      {"stored", &planes, 0, Z_DEFAULT_STRATEGY, 0},
      {"fixed codes", &planes, 4, Z_FIXED, 0},
      {"dynamic codes", &planes, 9, Z_DEFAULT_STRATEGY, 0},
  };
  for (const Case& c : cases) {
    DeflateSettings settings;
    settings.level = c.level;
    settings.strategy = c.strategy;
    const Bytes payload = Deflate(*c.data, settings);
    ASSERT_GE(payload.size(), c.zeroTail + 2) << c.name;
    EXPECT_TRUE(std::all_of(payload.end() - static_cast<std::ptrdiff_t>(c.zeroTail),
                            payload.end(), [](uint8_t b) { return b == 0; }))
        << c.name;
    const size_t expected = c.data->size();
    for (size_t cut = 0; cut <= payload.size(); ++cut) {
      const Bytes part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
      Bytes out;
      EXPECT_EQ(Decodes(part, expected, &out), cut == payload.size())
          << c.name << " cut at " << cut;
      EXPECT_TRUE(DecodesAsIs(part, expected)) << c.name << " cut at " << cut;
      EXPECT_TRUE(DecodesAsInflate(part, expected)) << c.name << " cut at " << cut;
    }
    for (const Bytes& after : {Bytes(1, 0), Bytes(4, 0), Bytes(200, 0), Bytes(3, 0xFF)}) {
      Bytes longer = payload;
      longer.insert(longer.end(), after.begin(), after.end());
      Bytes out;
      EXPECT_TRUE(Decodes(longer, expected, &out)) << c.name << " + " << after.size();
      EXPECT_EQ(out, *c.data) << c.name;
      EXPECT_TRUE(DecodesAsIs(longer, expected)) << c.name << " + " << after.size();
    }
  }
}

}  // namespace
}  // namespace corvane
