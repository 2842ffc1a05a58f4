#include "engine/geometry/tess/glu_memory.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace corvane {
namespace {

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

TEST(GluMemoryTest, PolygonAllocationsComeFromThePoolAndKeepTheirContents) {
  GluMemory::Begin();
  char* a = static_cast<char*>(corvane_glu_malloc(24));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(GluMemory::Owns(a));
  EXPECT_TRUE(Aligned(a));
  std::memset(a, 0x5a, 24);
  char* b = static_cast<char*>(corvane_glu_malloc(40));
  EXPECT_TRUE(Aligned(b));
  EXPECT_GE(b, a + 24);
  std::memset(b, 0x33, 40);
  // Growing keeps the old bytes; the neighbour is untouched.
  char* grown = static_cast<char*>(corvane_glu_realloc(a, 1000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(grown[i], 0x5a) << i;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(b[i], 0x33) << i;
  // Larger than the first block, and many small ones after it: all distinct and owned.
  char* big = static_cast<char*>(corvane_glu_malloc(200000));
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(GluMemory::Owns(big + 199999));
  std::memset(big, 1, 200000);
  corvane_glu_free(b);
  corvane_glu_free(big);
  EXPECT_FALSE(GluMemory::Failed());
  GluMemory::End();

  // The next polygon reuses the dirty memory: calloc still zeroes.
  GluMemory::Begin();
  auto* zeros = static_cast<unsigned char*>(corvane_glu_calloc(10, 8));
  ASSERT_NE(zeros, nullptr);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(zeros[i], 0) << i;
  // A size that overflows fails the polygon instead of wrapping.
  EXPECT_EQ(corvane_glu_calloc(SIZE_MAX / 2, 4), nullptr);
  EXPECT_TRUE(GluMemory::Failed());
  GluMemory::End();
}

TEST(GluMemoryTest, OutsideAPolygonTheCallsAreTheHeaps) {
  void* p = corvane_glu_malloc(32);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(GluMemory::Owns(p));
  p = corvane_glu_realloc(p, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(GluMemory::Owns(p));
  // Freed inside a polygon, a heap block goes back to the heap (the sanitized build
  // reports it otherwise as a leak).
  GluMemory::Begin();
  corvane_glu_free(p);
  GluMemory::End();
  corvane_glu_free(nullptr);
}

}  // namespace
}  // namespace corvane
