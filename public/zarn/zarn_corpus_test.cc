// Replays the fuzz corpus of the Zarn decoders through the fuzz entry, so the sanitized
// test build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "public/zarn/zarn_fuzz.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() { return testing::SourcePath("public/zarn/testdata/zarn_corpus"); }

using testing::ReadFile;

bool Keeps(const std::string& bytes) {
  return testing::DecodeZarnKeepsPromises(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size());
}

TEST(ZarnCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    ++seeds;
    EXPECT_TRUE(Keeps(ReadFile(entry.path()))) << entry.path().filename();
  }
  EXPECT_GT(seeds, 0);
}

TEST(ZarnCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  const std::string seed = ReadFile(CorpusDir() / "stroke_element");
  ASSERT_FALSE(seed.empty());
  for (size_t i = 0; i < seed.size(); ++i) {
    std::string damaged = seed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    EXPECT_TRUE(Keeps(damaged)) << "byte " << i;
    EXPECT_TRUE(Keeps(seed.substr(0, i))) << "cut at " << i;
  }
}

}  // namespace
}  // namespace corvane
