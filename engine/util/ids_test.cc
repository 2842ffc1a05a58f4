/*
 * Pins element id packing, version 1 UUID texts and the random helpers to exact expected values.
 * Most UUID checks replace the generator's clock with a fixed time, so the text depends on just
 * the time, the node and the number of calls made so far. The random tests reseed the process-wide
 * engine before comparing a draw, which keeps them independent of the order tests run in.
 */
#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/util/element_id.h"
#include "engine/util/random.h"
#include "engine/util/uuid_generator.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// The word is serial * 4 + kind: kind 1 with serial 5 gives 21, and serial 2^30 - 1 gives
// 0xFFFFFFFD, the top of the 30 bits left for it. The text shows the serial without the kind.
TEST(ElementIdTest, PacksKindAndSerial) {
  struct Case {
    uint32_t kind;
    uint32_t serial;
    uint32_t word;
    const char* text;
    const char* kind_name;
  } cases[] = {
      {1, 5, 21, "5", "POLY"},
      {0, 0, 0, "0", ""},
      {1, 1, 5, "1", "POLY"},
      {2, 3, 14, "3", ""},
      {1, (1u << 30) - 1, 0xFFFFFFFDu, "1073741823", "POLY"},
  };
  for (const auto& c : cases) {
    ElementId id(c.kind, c.serial);
    EXPECT_EQ(id.Word(), c.word);
    EXPECT_EQ(id.Kind(), c.kind);
    EXPECT_EQ(id.Serial(), c.serial);
    EXPECT_EQ(id.ToString(), c.text);
    EXPECT_EQ(id.KindName(), c.kind_name);
  }
  EXPECT_EQ(ElementId(0, 0), kInvalidElementId);
  EXPECT_FALSE(kInvalidElementId.IsValid());
  EXPECT_TRUE(ElementId(1, 1).IsValid());
  EXPECT_NE(ElementId(1, 1), ElementId(1, 2));
}

TEST(ElementIdTest, HashesByWord) {
  std::unordered_set<ElementId> set{ElementId(1, 5), ElementId(1, 6), ElementId(1, 5)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(std::hash<ElementId>()(ElementId(1, 5)), std::hash<uint32_t>()(21u));
}

// Overrides the virtual clock, so GenerateUUID sees whatever `time` holds until a test changes it.
class FixedTimeGenerator : public UUIDGenerator {
 public:
  explicit FixedTimeGenerator(uint64_t node) : UUIDGenerator(node) {}
  uint64_t Timestamp() override { return time; }
  uint64_t time = 0;
};

TEST(UUIDGeneratorTest, GoldenTextsAndClockSequence) {
  FixedTimeGenerator generator(0x0123456789ABCDEFull);
  // One microsecond after 1970-01-01 00:00:00.
  generator.time = 10 + 0x01B21DD213814000ull;
  // The low 32 bits of the time come first, then 1dd2, then 1b2 behind the version digit 1. Of the
  // node, the low 48 bits remain.
  EXPECT_EQ(generator.GenerateUUID(), "1381400a-1dd2-11b2-8000-456789abcdef");
  EXPECT_EQ(generator.GenerateUUID(), "1381400a-1dd2-11b2-8001-456789abcdef");
}

TEST(UUIDGeneratorTest, ClockSequenceKeepsVariantBitsAndWraps) {
  FixedTimeGenerator generator(0);
  generator.time = 0xFFFFFFFFFFFFFFFFull;
  std::string at_0x3fff, at_0x4000, at_0xffff, at_0x10000;
  // The bound is inclusive because index 0x10000 is needed to look past a 16-bit wrap.
  for (uint32_t i = 0; i <= 0x10000; ++i) {
    std::string uuid = generator.GenerateUUID();
    if (i == 0x3FFF) at_0x3fff = uuid;
    if (i == 0x4000) at_0x4000 = uuid;
    if (i == 0xFFFF) at_0xffff = uuid;
    if (i == 0x10000) at_0x10000 = uuid;
  }
  // Time high keeps only 12 bits under the version nibble.
  EXPECT_EQ(at_0x3fff, "ffffffff-ffff-1fff-bfff-000000000000");
  // The sequence keeps 14 bits below the two variant bits: 0x3FFF prints as bfff, and 0x4000
  // starts again at 8000.
  EXPECT_EQ(at_0x4000, "ffffffff-ffff-1fff-8000-000000000000");
  EXPECT_EQ(at_0xffff, "ffffffff-ffff-1fff-bfff-000000000000");
  EXPECT_EQ(at_0x10000, "ffffffff-ffff-1fff-8000-000000000000");
}

TEST(UUIDGeneratorTest, RealClockGivesVersion1Form) {
  UUIDGenerator generator(0xAB);
  const std::string uuid = generator.GenerateUUID();
  // Fatal on failure, because the indexing and substr below rely on the full length.
  ASSERT_EQ(uuid.size(), 36u);
  for (size_t i = 0; i < uuid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(uuid[i], '-');
    } else {
      EXPECT_TRUE(isxdigit(uuid[i]) && !isupper(uuid[i])) << uuid;
    }
  }
  EXPECT_EQ(uuid[14], '1');
  EXPECT_EQ(uuid.substr(19), "8000-0000000000ab");
  // Later than 2020-01-01 (0x1EA2C2A... intervals): the epoch offset was added.
  EXPECT_GT(generator.Timestamp(), 0x01EA2C2A00000000ull);
}

TEST(RandomTest, StandardFirstOutputAfterDefaultSeed) {
  SeedRandom(5489);
  EXPECT_EQ(RandomUint64(), 14514284786278117030ull);
  // Seeding again restarts the sequence, so the same first output returns.
  SeedRandom(5489);
  EXPECT_EQ(RandomUint64(), 14514284786278117030ull);
}

TEST(RandomTest, DoubleUsesRawBitsTimesTwoToTheMinus64) {
  struct Case {
    uint64_t bits;
    double a, b, expected;
  } cases[] = {
      {1ull << 63, 0, 1, 0.5},
      {0, 3, 7, 3},
      {1ull << 62, -4, 4, -2},
      {0xFFFFFFFFFFFFFFFFull, 0, 1, 1},  // Rounds to 2^64: the one way to reach b.
      {0xFFFFFFFFFFFFF000ull, 0, 1, 1 - 0x1p-52},
  };
  for (const auto& c : cases) {
    // Exact comparison works because these results are representable: 2^62 scales to 0.25, and -4
    // + 8 * 0.25 is -2.
    EXPECT_EQ(util::ScaleRandomBits(c.bits, c.a, c.b), c.expected) << c.bits;
  }
  SeedRandom(5489);
  EXPECT_EQ(RandomDouble(0, 1), 14514284786278117030.0 * 0x1p-64);
  EXPECT_EQ(RandomDouble(2, 2), 2);
}

}  // namespace
}  // namespace corvane
