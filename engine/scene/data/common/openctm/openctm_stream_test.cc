#include <libdeflate.h>
#include <lzma.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "engine/scene/data/common/openctm/openctm_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

// Aligned array allocations (the decoding buffers are made that way) of at least this
// many bytes fail on this thread; SIZE_MAX: none fail.
thread_local size_t failAlignedArraysFrom = SIZE_MAX;

}  // namespace

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  if (size >= failAlignedArraysFrom) return nullptr;
  try {
    return ::operator new[](size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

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

// ---- Running out of memory while decoding ------------------------------------------

void* NoDeflateMemory(size_t) { return nullptr; }
void* NoLzmaMemory(void*, size_t, size_t) { return nullptr; }
void FreeLzmaMemory(void*, void* p) { std::free(p); }
const lzma_allocator kNoLzmaMemory = {NoLzmaMemory, FreeLzmaMemory, nullptr};

// What a decoding thread cannot get memory for.
struct Starved {
  bool deflate = false;  // libdeflate (the zlib decompressor)
  bool lzma = false;     // liblzma (the LZMA decoder)
  // Decoding buffers of at least this many bytes.
  size_t buffersFrom = SIZE_MAX;
};

// Runs `body` on a new thread, whose decompressors and buffers are not made yet, with
// the allocations `starved` names failing; everything gets memory again when it is
// done. (libdeflate's allocator is the process's: its free stays free(), so
// decompressors other threads made before are freed as they were made.)
template <typename Body>
void RunStarved(const Starved& starved, Body body) {
  if (starved.deflate) libdeflate_set_memory_allocator(NoDeflateMemory, std::free);
  if (starved.lzma) CtmSetLzmaDecodeAllocatorForTesting(&kNoLzmaMemory);
  std::thread([&] {
    failAlignedArraysFrom = starved.buffersFrom;
    body();
  }).join();
  libdeflate_set_memory_allocator(std::malloc, std::free);
  CtmSetLzmaDecodeAllocatorForTesting(nullptr);
}

// A record of 100 000 words: its payload is under 16 KiB and its 400 000 decoded bytes
// need a buffer over 256 KiB. `starved` decides what the reading thread gets no memory
// for; `damage` changes the record first.
TEST(PackedMemoryTest, RunningOutOfMemoryIsNotADataError) {
  constexpr CTMuint kCount = 100000;
  std::vector<CTMuint> words(kCount);
  for (CTMuint i = 0; i < kCount; ++i) words[i] = (i % 7) * 0x01010101u + i / 1000;
  const std::vector<uint8_t> zlib = BlobBuilder().Packed(words, kCount, 1).bytes();
  const std::vector<uint8_t> lzma =
      BlobBuilder().Packed(words, kCount, 1, false, CTM_CODEC_LZMA).bytes();
  ASSERT_LT(zlib.size(), 16u * 1024u);
  ASSERT_LT(lzma.size(), 16u * 1024u);
  enum Damage { kNone, kZlibHeader, kZlibChecksum, kLzmaProperties };
  constexpr size_t k64K = 64 * 1024;
  constexpr size_t k256K = 256 * 1024;
  constexpr size_t k1M = 1024 * 1024;
  const struct {
    const char* what;
    CTMenum codec;
    Damage damage;
    Starved starved;
    CTMenum error;
  } cases[] = {
      {"zlib", CTM_CODEC_ZLIB, kNone, {}, CTM_NONE},
      {"LZMA", CTM_CODEC_LZMA, kNone, {}, CTM_NONE},
      {"zlib, no decompressor", CTM_CODEC_ZLIB, kNone, {true, false}, CTM_OUT_OF_MEMORY},
      {"zlib, no buffer", CTM_CODEC_ZLIB, kNone, {false, false, k256K}, CTM_OUT_OF_MEMORY},
      {"LZMA, no decoder", CTM_CODEC_LZMA, kNone, {false, true}, CTM_OUT_OF_MEMORY},
      {"LZMA, no first buffer", CTM_CODEC_LZMA, kNone, {false, false, k64K},
       CTM_OUT_OF_MEMORY},
      {"LZMA, no room to grow the buffer", CTM_CODEC_LZMA, kNone, {false, false, k256K},
       CTM_OUT_OF_MEMORY},
      // What a record does not use may fail.
      {"zlib, buffers to 1 MiB", CTM_CODEC_ZLIB, kNone, {false, false, k1M}, CTM_NONE},
      {"LZMA, buffers to 1 MiB", CTM_CODEC_LZMA, kNone, {false, false, k1M}, CTM_NONE},
      {"zlib, no LZMA decoder", CTM_CODEC_ZLIB, kNone, {false, true}, CTM_NONE},
      {"LZMA, no zlib decompressor", CTM_CODEC_LZMA, kNone, {true, false}, CTM_NONE},
      // Bad streams stay data errors, also where memory is short for what they do not
      // reach.
      {"zlib checksum", CTM_CODEC_ZLIB, kZlibChecksum, {}, CTM_LZMA_ERROR},
      {"no zlib header, no decompressor", CTM_CODEC_ZLIB, kZlibHeader, {true, false},
       CTM_LZMA_ERROR},
      {"LZMA properties, no decoder", CTM_CODEC_LZMA, kLzmaProperties, {false, true},
       CTM_LZMA_ERROR},
  };
  constexpr size_t kPayload = 9;  // after the packed size and the property bytes
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = c.codec == CTM_CODEC_ZLIB ? zlib : lzma;
    if (c.damage == kZlibHeader) bytes[kPayload] = 0x79;  // method 9
    if (c.damage == kZlibChecksum) bytes.back() ^= 1;
    if (c.damage == kLzmaProperties) bytes[4] = 224;  // lc 8 and lp 4: over the limit
    RunStarved(c.starved, [&] {
      CTMcontext* context = ctmNewContext(CTM_IMPORT);
      MemorySource source{bytes.data(), bytes.size()};
      context->readFn = ReadFromMemory;
      context->userData = &source;
      std::vector<CTMuint> back;
      EXPECT_EQ(CtmReadPacked(context, kCount, 1, false, &back), c.error == CTM_NONE) << c.what;
      EXPECT_EQ(ctmGetError(context), c.error) << c.what;
      if (c.error == CTM_NONE) {
        EXPECT_EQ(back, words) << c.what;
      }
      ctmFreeContext(context);
    });
  }
}

// A load stops with CTM_OUT_OF_MEMORY at the record its decoder could not be made for;
// the same thread loads the mesh once there is memory again.
TEST(PackedMemoryTest, ALoadWithoutMemoryForTheDecoderIsOutOfMemory) {
  testing::TestMesh mesh;
  mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.indices = {0, 1, 2};
  for (CTMenum method : {CTM_METHOD_MG1, CTM_METHOD_MG2}) {
    for (CTMenum codec : {CTM_CODEC_ZLIB, CTM_CODEC_LZMA}) {
      const std::vector<uint8_t> bytes = testing::SaveMesh(mesh, method, codec);
      Starved starved;
      (codec == CTM_CODEC_ZLIB ? starved.deflate : starved.lzma) = true;
      RunStarved(starved, [&] {
        EXPECT_EQ(testing::LoadError(bytes), CTM_OUT_OF_MEMORY) << method << " " << codec;
        libdeflate_set_memory_allocator(std::malloc, std::free);
        CtmSetLzmaDecodeAllocatorForTesting(nullptr);
        EXPECT_EQ(testing::LoadError(bytes), CTM_NONE) << method << " " << codec;
      });
    }
  }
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
