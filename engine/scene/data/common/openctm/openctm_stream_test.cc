#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "engine/scene/data/common/openctm/openctm_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/zlib_payload_fuzz.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::BlobBuilder;
using testing::MemorySource;
using testing::ReadFromMemory;

// An import context reading from `bytes`.
class StreamTest : public ::testing::Test {
 protected:
  ~StreamTest() override { ctmFreeContext(context_); }
  void Source(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    source_ = MemorySource{bytes_.data(), bytes_.size()};
    context_->readFn = ReadFromMemory;
    context_->userData = &source_;
  }
  CTMcontext* context_ = ctmNewContext(CTM_IMPORT);
  std::vector<uint8_t> bytes_;
  MemorySource source_{nullptr, 0};
};

TEST(BytePlanesTest, TwoElementsOfThreeComponents) {
  const CTMuint words[] = {1, 2, 3, 4, 5, 6};
  uint8_t planes[24];
  CtmToBytePlanes(words, 2, 3, planes);
  std::vector<uint8_t> expected(18, 0);
  for (uint8_t b : {1, 4, 2, 5, 3, 6}) expected.push_back(b);
  EXPECT_THAT(planes, ElementsAreArray(expected));
}

TEST(BytePlanesTest, HighBytesGoToTheFirstPlanes) {
  const CTMuint words[] = {0x11223344, 0xA1B2C3D4};
  uint8_t planes[8];
  CtmToBytePlanes(words, 2, 1, planes);
  EXPECT_THAT(planes, ElementsAre(0x11, 0xA1, 0x22, 0xB2, 0x33, 0xC3, 0x44, 0xD4));
  CTMuint back[2];
  CtmFromBytePlanes(planes, 2, 1, back);
  EXPECT_THAT(back, ElementsAre(0x11223344u, 0xA1B2C3D4u));
}

TEST(BytePlanesTest, RoundTripAcrossBlockLengths) {
  std::mt19937 random(7);
  for (size_t size : {1u, 2u, 3u, 4u}) {
    for (size_t count : {1u, 15u, 16u, 17u, 32u, 33u, 94u, 100u}) {
      std::vector<CTMuint> words(count * size);
      for (CTMuint& w : words) w = static_cast<CTMuint>(random());
      std::vector<uint8_t> planes(words.size() * 4);
      CtmToBytePlanes(words.data(), count, size, planes.data());
      std::vector<CTMuint> back(words.size(), 0);
      CtmFromBytePlanes(planes.data(), count, size, back.data());
      EXPECT_EQ(back, words) << size << " x " << count;
    }
  }
}

// Words are compared unsigned, four at a time and then one by one: a word at or over
// the limit anywhere, including the top half of the range, is found.
TEST(AllBelowTest, FindsAnyWordAtOrOverTheLimit) {
  for (size_t count : {0u, 1u, 4u, 7u, 8u, 13u}) {
    std::vector<CTMuint> words(count);
    for (size_t i = 0; i < count; ++i) words[i] = static_cast<CTMuint>(i * 3);
    EXPECT_TRUE(CtmAllBelow(words.data(), count, 40)) << count;
    for (size_t at = 0; at < count; ++at) {
      for (CTMuint bad : {40u, 41u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<CTMuint> with = words;
        with[at] = bad;
        EXPECT_FALSE(CtmAllBelow(with.data(), count, 40)) << count << " " << at << " " << bad;
      }
    }
  }
  const CTMuint high[] = {0x80000000u, 0xFFFFFFFEu, 5, 0x90000000u};
  EXPECT_TRUE(CtmAllBelow(high, 4, 0xFFFFFFFFu));
  EXPECT_FALSE(CtmAllBelow(high, 4, 0xFFFFFFFEu));
}

TEST(Adler32Test, MatchesZlib) {
  std::mt19937 random(11);
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 5535u, 5536u, 5552u, 5553u, 11079u, 70000u}) {
    for (int fill : {-1, 0xFF}) {
      std::vector<uint8_t> bytes(length);
      for (uint8_t& b : bytes) b = fill < 0 ? static_cast<uint8_t>(random()) : fill;
      const uLong expected = adler32(adler32(0L, Z_NULL, 0), bytes.data(),
                                     static_cast<uInt>(bytes.size()));
      EXPECT_EQ(CtmAdler32(bytes.data(), bytes.size()), expected) << length << " " << fill;
    }
  }
}

// zlib payload acceptance, against zlib's own inflate run to the end of the stream over
// a buffer of exactly the expected size.
bool ReferenceInflate(const std::vector<uint8_t>& payload, size_t expected,
                      std::vector<uint8_t>* out) {
  return testing::InflateToTheEnd(payload.data(), payload.size(), expected, out);
}

// Property bytes that no LZMA decoder takes, so only the zlib path can accept.
const uint8_t kNoLzma[5] = {225, 0, 0, 0, 0};

bool Decodes(const std::vector<uint8_t>& payload, size_t expected, std::vector<uint8_t>* out) {
  return CtmDecodePayload(payload.data(), payload.size(), kNoLzma, expected, out);
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level = 4) {
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(data.size())));
  uLongf length = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), level),
            Z_OK);
  out.resize(length);
  return out;
}

// Byte planes of small integers, like the ones meshes store.
std::vector<uint8_t> PlaneLikeData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(size, 0);
  for (size_t i = size / 2; i < size; ++i) data[i] = static_cast<uint8_t>(random() % 7);
  return data;
}

// Deflate data written bit by bit: fixed-code blocks with symbols of our choice.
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
  // As a zlib stream: header, the deflate data, then the checksum of `content`.
  std::vector<uint8_t> Wrap(const std::vector<uint8_t>& content) const {
    std::vector<uint8_t> out = {0x78, 0x9C};
    out.insert(out.end(), bytes_.begin(), bytes_.end());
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
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

// One fixed-code block: five literals 'a', then a match of the given length symbol at
// distance code `distance` (extra bits zero), then the end of the block.
std::vector<uint8_t> FixedBlockWithMatch(int lengthSymbol, int distance,
                                         const std::vector<uint8_t>& content) {
  DeflateBits bits;
  bits.Bits(1, 1);  // final
  bits.Bits(1, 2);  // fixed codes
  for (int i = 0; i < 5; ++i) bits.FixedLiteralLength('a');
  bits.FixedLiteralLength(lengthSymbol);
  bits.Code(static_cast<uint32_t>(distance), 5);
  bits.FixedLiteralLength(256);
  return bits.Wrap(content);
}

TEST(ZlibPayloadTest, AcceptsExactlyWhatInflateAccepts) {
  const std::vector<uint8_t> data = PlaneLikeData(1500, 1);
  const std::vector<uint8_t> good = Compress(data);
  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3});
  std::vector<uint8_t> badSum = good;
  badSum.back() ^= 1;
  std::vector<uint8_t> badHeader = good;
  badHeader[1] ^= 1;
  // Method 8 with a 64 KiB window, check bits made right.
  std::vector<uint8_t> bigWindow = good;
  bigWindow[0] = 0x88;
  bigWindow[1] = static_cast<uint8_t>(bigWindow[1] & 0xE0);
  bigWindow[1] = static_cast<uint8_t>(bigWindow[1] + (31 - ((0x88 << 8) | bigWindow[1]) % 31) % 31);
  std::vector<uint8_t> withDictionary;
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
  std::vector<uint8_t> stored = Compress(data, 0);
  const std::vector<uint8_t> matched(263, 'a');  // 5 literals and a match of 258
  const std::vector<uint8_t> empty = Compress({});
  const std::vector<uint8_t> large = PlaneLikeData(200000, 2);
  const std::vector<uint8_t> largePayload = Compress(large);

  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    size_t expected;
    bool accepted;
  };
  const Case cases[] = {
      {"valid", good, data.size(), true},
      {"stored blocks", stored, data.size(), true},
      {"bytes after the checksum", trailing, data.size(), true},
      {"checksum cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), data.size(),
       false},
      {"no checksum", std::vector<uint8_t>(good.begin(), good.end() - 4), data.size(), false},
      {"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
       data.size(), false},
      {"wrong checksum", badSum, data.size(), false},
      {"wrong header check", badHeader, data.size(), false},
      {"window over 32 KiB", bigWindow, data.size(), false},
      {"preset dictionary", withDictionary, data.size(), false},
      {"one byte more than the stream holds", good, data.size() + 1, false},
      {"one byte less than the stream holds", good, data.size() - 1, false},
      {"far less than the stream holds", good, data.size() - 400, false},
      {"length code 285", FixedBlockWithMatch(285, 0, matched), 263, true},
      {"length code 286", FixedBlockWithMatch(286, 0, matched), 263, false},
      {"length code 287", FixedBlockWithMatch(287, 0, matched), 263, false},
      {"distance code 30", FixedBlockWithMatch(257, 30, std::vector<uint8_t>(8, 'a')), 8, false},
      {"empty output", empty, 0, false},
      {"output past the first buffer", largePayload, large.size(), true},
      {"output past the first buffer, one byte short", largePayload, large.size() + 1, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> reference;
    EXPECT_EQ(ReferenceInflate(c.payload, c.expected, &reference), c.accepted) << c.name;
    std::vector<uint8_t> out;
    EXPECT_EQ(Decodes(c.payload, c.expected, &out), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(out, reference) << c.name;
    } else {
      EXPECT_TRUE(out.empty()) << c.name;
    }
  }
}

// A zlib stream of `data` made with the given level and strategy.
std::vector<uint8_t> CompressWith(const std::vector<uint8_t>& data, int level, int strategy) {
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(ZlibPayloadTest, DamagedStreamsAgreeWithInflate) {
  // Streams of every block kind (stored, fixed, dynamic with short and long codes),
  // with bits flipped, bytes dropped, added or replaced, or cut short.
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
  std::mt19937 random(5);
  int accepted = 0;
  const int rounds = 2000;
  for (int round = 0; round < rounds; ++round) {
    const size_t size = 1 + random() % 2000;
    std::vector<uint8_t> data;
    switch (round % 3) {
      case 0:
        data = PlaneLikeData(size, round);
        break;
      case 1: {
        // Skewed byte frequencies give long codes.
        std::geometric_distribution<int> skewed(0.3);
        for (size_t i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(skewed(random)));
        break;
      }
      default:
        for (size_t i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(random()));
        break;
    }
    std::vector<uint8_t> payload =
        CompressWith(data, static_cast<int>(random() % 10), strategies[random() % 5]);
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
    const size_t expected = data.size() + (round % 7 == 0 ? 1 : 0) - (round % 11 == 0 ? 1 : 0);
    std::vector<uint8_t> reference;
    const bool agreed = ReferenceInflate(payload, expected, &reference);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decodes(payload, expected, &out), agreed) << "round " << round;
    if (agreed) {
      ASSERT_EQ(out, reference) << "round " << round;
      ++accepted;
    }
  }
  // Changes in bits that no code reads, or after the checksum, still decode.
  EXPECT_GT(accepted, 0);
}

TEST(ZigZagTest, Table) {
  const struct {
    int32_t value;
    CTMuint coded;
  } cases[] = {{0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2, 4},
               {INT32_MAX, 0xFFFFFFFEu}, {INT32_MIN, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    EXPECT_EQ(CtmZigZag(c.value), c.coded) << c.value;
    EXPECT_EQ(CtmUnZigZag(c.coded), c.value) << c.value;
  }
}

TEST(CheckedAllocationTest, MaxBytesIsInclusive) {
  CTMcontext* context = ctmNewContext(CTM_IMPORT);
  CTMlimits limits;
  limits.maxBytes = 100;
  ctmSetLimits(context, limits);
  EXPECT_TRUE(CtmAllowAllocation(*context, 100));
  EXPECT_FALSE(CtmAllowAllocation(*context, 101));
  EXPECT_TRUE(CtmAllowArray(context, 25, 4));
  EXPECT_EQ(ctmGetError(context), CTM_NONE);
  EXPECT_FALSE(CtmAllowArray(context, 26, 4));
  EXPECT_EQ(ctmGetError(context), CTM_LIMIT_VIOLATION);
  std::vector<CTMuint> words;
  EXPECT_FALSE(CtmAllocateArray(context, 26, &words));
  EXPECT_EQ(ctmGetError(context), CTM_OUT_OF_MEMORY);
  EXPECT_TRUE(words.empty());
  ctmFreeContext(context);
}

TEST(CheckedAllocationTest, WithoutMaxBytesTheCapIs32Bits) {
  CTMcontext* context = ctmNewContext(CTM_IMPORT);
  EXPECT_TRUE(CtmAllowArray(context, 0x3FFFFFFF, 4));
  EXPECT_FALSE(CtmAllowArray(context, 0x40000000, 4));
  ctmFreeContext(context);
}

TEST_F(StreamTest, UintIsLittleEndian) {
  Source({0x78, 0x56, 0x34, 0x12});
  CTMuint value = 0;
  EXPECT_TRUE(CtmReadUint(context_, &value));
  EXPECT_EQ(value, 0x12345678u);
}

TEST_F(StreamTest, ShortReadsAreBadFormat) {
  Source({1, 2, 3});
  CTMuint value = 0;
  EXPECT_FALSE(CtmReadUint(context_, &value));
  EXPECT_EQ(ctmGetError(context_), CTM_BAD_FORMAT);

  Source(BlobBuilder().Uint(5).Bytes({'a', 'b'}).bytes());
  std::string text;
  EXPECT_FALSE(CtmReadString(context_, &text, 100));
  EXPECT_EQ(ctmGetError(context_), CTM_BAD_FORMAT);
}

TEST_F(StreamTest, NoCallbackDeliversNothing) {
  context_->readFn = nullptr;
  CTMuint value = 0;
  EXPECT_FALSE(CtmReadUint(context_, &value));
  EXPECT_EQ(ctmGetError(context_), CTM_BAD_FORMAT);
}

TEST_F(StreamTest, StringLengths) {
  const std::string kMax(1024, 'n');
  const struct {
    std::vector<uint8_t> bytes;
    bool ok;
    CTMenum error;
    std::string text;
  } cases[] = {
      {BlobBuilder().String("").bytes(), true, CTM_NONE, ""},
      {BlobBuilder().String("Color").bytes(), true, CTM_NONE, "Color"},
      {BlobBuilder().String(kMax).bytes(), true, CTM_NONE, kMax},
      {BlobBuilder().String(kMax + "n").bytes(), false, CTM_LIMIT_VIOLATION, ""},
  };
  for (const auto& c : cases) {
    Source(c.bytes);
    std::string text = "old";
    EXPECT_EQ(CtmReadString(context_, &text, 1024), c.ok);
    EXPECT_EQ(ctmGetError(context_), c.error);
    EXPECT_EQ(text, c.text);
  }
  Source(BlobBuilder().Uint(0xFFFFFFFF).bytes());
  std::string text;
  EXPECT_FALSE(CtmReadString(context_, &text, 0xFFFFFFFF));
  EXPECT_EQ(ctmGetError(context_), CTM_OUT_OF_MEMORY);
}

TEST_F(StreamTest, ZlibAndLzmaRecordsLoadTheSameValues) {
  std::vector<CTMuint> words;
  for (CTMuint i = 0; i < 300; ++i) words.push_back(i * 7919u ^ (i << 20));
  for (CTMenum codec : {CTM_CODEC_ZLIB, CTM_CODEC_LZMA}) {
    for (bool zigzag : {false, true}) {
      Source(BlobBuilder().Packed(words, 100, 3, zigzag, codec).bytes());
      std::vector<CTMuint> back;
      EXPECT_TRUE(CtmReadPacked(context_, 100, 3, zigzag, &back)) << codec;
      EXPECT_EQ(back, words) << codec;
      EXPECT_EQ(source_.position, source_.size);
    }
  }
}

TEST_F(StreamTest, RecordFramingAndPropertyBytes) {
  const std::vector<CTMuint> words = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> zlib = BlobBuilder().Packed(words, 2, 3).bytes();
  CTMuint packedSize;
  std::memcpy(&packedSize, zlib.data(), 4);
  EXPECT_EQ(packedSize + 9, zlib.size());
  EXPECT_THAT(std::vector<uint8_t>(zlib.begin() + 4, zlib.begin() + 9), ElementsAre(0, 0, 0, 0, 0));
  // A zlib payload reads the same whatever its property bytes hold.
  for (int i = 4; i < 9; ++i) zlib[i] = 0x5D;
  Source(zlib);
  std::vector<CTMuint> back;
  EXPECT_TRUE(CtmReadPacked(context_, 2, 3, false, &back));
  EXPECT_EQ(back, words);

  // LZMA: lc 3, lp 0, pb 2 and a small dictionary for a small input.
  const std::vector<uint8_t> lzma = BlobBuilder().Packed(words, 2, 3, false, CTM_CODEC_LZMA).bytes();
  EXPECT_EQ(lzma[4], (2 * 5 + 0) * 9 + 3);
}

TEST_F(StreamTest, PayloadOfTheWrongLengthIsRefused) {
  const std::vector<CTMuint> words = {1, 2, 3, 4, 5, 6};
  for (CTMenum codec : {CTM_CODEC_ZLIB, CTM_CODEC_LZMA}) {
    for (CTMuint count : {1u, 3u}) {
      Source(BlobBuilder().Packed(words, 2, 3, false, codec).bytes());
      std::vector<CTMuint> back;
      EXPECT_FALSE(CtmReadPacked(context_, count, 3, false, &back)) << codec << " " << count;
      EXPECT_EQ(ctmGetError(context_), CTM_LZMA_ERROR);
    }
  }
}

TEST_F(StreamTest, DamagedPayloadIsRefused) {
  std::vector<uint8_t> bytes = BlobBuilder().Packed({1, 2, 3, 4, 5, 6}, 2, 3).bytes();
  bytes[12] ^= 0xFF;
  Source(bytes);
  std::vector<CTMuint> back;
  EXPECT_FALSE(CtmReadPacked(context_, 2, 3, false, &back));
  EXPECT_EQ(ctmGetError(context_), CTM_LZMA_ERROR);
}

TEST_F(StreamTest, PackedSizeBeyondTheStreamIsBadFormat) {
  // The record claims 9 MB, the stream holds 20 bytes: refused as a short read, and the
  // payload buffer never grows past what arrived.
  std::vector<uint8_t> bytes = BlobBuilder().Uint(9000000).Bytes({0, 0, 0, 0, 0}).bytes();
  bytes.resize(bytes.size() + 20, 0x42);
  Source(bytes);
  std::vector<CTMuint> back;
  EXPECT_FALSE(CtmReadPacked(context_, 4, 1, false, &back));
  EXPECT_EQ(ctmGetError(context_), CTM_BAD_FORMAT);

  std::vector<uint8_t> block;
  Source(std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(CtmReadBlock(context_, 9000000, &block));
  EXPECT_EQ(ctmGetError(context_), CTM_BAD_FORMAT);
  EXPECT_LT(block.capacity(), 256u * 1024u);
}

TEST_F(StreamTest, PackedSizeOverMaxBytesIsOutOfMemory) {
  CTMlimits limits;
  limits.maxBytes = 1000;
  ctmSetLimits(context_, limits);
  Source(BlobBuilder().Uint(1001).Bytes({0, 0, 0, 0, 0}).bytes());
  std::vector<CTMuint> back;
  EXPECT_FALSE(CtmReadPacked(context_, 4, 1, false, &back));
  EXPECT_EQ(ctmGetError(context_), CTM_OUT_OF_MEMORY);
}

TEST_F(StreamTest, CompressedOutputOverTheCapacityFails) {
  std::vector<uint8_t> out;
  uint8_t properties[5];
  const std::vector<uint8_t> input(64, 0xAB);
  EXPECT_FALSE(CtmZlibCompress(input.data(), input.size(), 4, 4, &out));
  EXPECT_FALSE(CtmLzmaCompress(input.data(), input.size(), 4, 4, &out, properties));
  EXPECT_TRUE(CtmZlibCompress(input.data(), input.size(), 4, 1064, &out));
  EXPECT_TRUE(CtmLzmaCompress(input.data(), input.size(), 0, 1064, &out, properties));
}

}  // namespace
}  // namespace corvane
