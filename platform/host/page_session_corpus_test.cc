// Replays the fuzz corpus of whole page sessions through the fuzz entry, so the
// sanitized test build runs it: every seed runs on a fresh host with the real module.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/page_session_fuzz.h"
#include "test_support/source_path.h"

namespace kxhost {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  return corvane::testing::SourcePath("platform/host/testdata/page_session_corpus");
}

using corvane::testing::ReadFile;

TEST(PageSessionCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  corvane::testing::LogCapture quiet;  // Refused messages log their errors.
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    ++seeds;
    const std::string bytes = ReadFile(entry.path());
    EXPECT_TRUE(corvane::testing::RunPageSessionKeepsPromises(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        << entry.path().filename();
  }
  EXPECT_GT(seeds, 10);
}

}  // namespace
}  // namespace kxhost
