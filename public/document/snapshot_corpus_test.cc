// Replays the fuzz corpus of snapshot loading through the fuzz entry, so the sanitized
// test build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/snapshot_fuzz.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::LoadSnapshotAndReplayKeepsPromises;

fs::path CorpusDir() {
  return testing::SourcePath("public/document/testdata/snapshot_corpus");
}

using testing::ReadFile;

// `size` is separate from the string's length so that a caller can present only a prefix of
// `bytes` without copying it; it must not exceed `bytes.size()`.
bool KeepsPromises(const std::string& bytes, size_t size) {
  return LoadSnapshotAndReplayKeepsPromises(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            size);
}

TEST(SnapshotCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  testing::LogCapture quiet;  // Damaged seeds log their refusals.
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string bytes = ReadFile(entry.path());
    ++seeds;
    EXPECT_TRUE(KeepsPromises(bytes, bytes.size())) << entry.path().filename();
  }
  // An empty directory would run the loop zero times, so without this count the test would pass
  // having checked nothing.
  EXPECT_GT(seeds, 0);
}

TEST(SnapshotCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  const std::string seed = ReadFile(CorpusDir() / "history_all_actions");
  ASSERT_FALSE(seed.empty());
  testing::LogCapture quiet;
  for (size_t i = 0; i < seed.size(); ++i) {
    std::string damaged = seed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    EXPECT_TRUE(KeepsPromises(damaged, damaged.size())) << "byte " << i;
    // Starts again from `seed[i]`, not from the inverted byte, so only the lowest bit differs:
    // 0x41 was first tried as 0xBE and is now tried as 0x40.
    damaged[i] = static_cast<char>(seed[i] ^ 0x01);
    EXPECT_TRUE(KeepsPromises(damaged, damaged.size())) << "bit of byte " << i;
    // Cuts the undamaged seed to its first `i` bytes, from no input at all up to one byte short of
    // the whole.
    EXPECT_TRUE(KeepsPromises(seed, i)) << "cut at " << i;
  }
}

}  // namespace
}  // namespace corvane
