// Replays the fuzz corpus of the document side of snapshots through the fuzz entry, so
// the sanitized test build runs it, and cuts one seed short at a few places.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "test_support/document_fuzz.h"
#include "test_support/log_capture.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::DocumentRoundTripsKeepPromises;

fs::path CorpusDir() { return testing::SourcePath("public/document/testdata/document_corpus"); }

using testing::ReadFile;

bool KeepsPromises(const std::string& bytes, size_t size) {
  return DocumentRoundTripsKeepPromises(reinterpret_cast<const uint8_t*>(bytes.data()), size);
}

TEST(DocumentCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  testing::LogCapture quiet;  // Damaged seeds log their refusals.
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string bytes = ReadFile(entry.path());
    ++seeds;
    EXPECT_TRUE(KeepsPromises(bytes, bytes.size())) << entry.path().filename();
  }
  EXPECT_GT(seeds, 5);
}

TEST(DocumentCorpusTest, TruncationsKeepThePromises) {
  const std::string seed = ReadFile(CorpusDir() / "example_03_erase_undo_redo");
  ASSERT_FALSE(seed.empty());
  testing::LogCapture quiet;
  for (size_t cut = 1; cut < seed.size(); cut += 1 + seed.size() / 12) {
    EXPECT_TRUE(KeepsPromises(seed, cut)) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace corvane
