// Replays the fuzz corpus of the page-script line parser through the fuzz entry, so the
// sanitized test build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/host/script_line.h"
#include "platform/host/script_line_fuzz.h"
#include "test_support/source_path.h"

namespace kxhost {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  return ::corvane::testing::SourcePath("platform/host/testdata/script_line_corpus");
}

using corvane::testing::ReadFile;

bool Keeps(const std::string& text) {
  return ParseScriptLineKeepsPromises(reinterpret_cast<const uint8_t*>(text.data()),
                                      text.size());
}

TEST(ScriptLineCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  bool any = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string name = entry.path().filename().string();
    const std::string text = ReadFile(entry.path());
    any = true;
    EXPECT_TRUE(Keeps(text)) << name;
    // Seeds named bad_ are refused; the others are lines the parser takes.
    ScriptLine line;
    std::string error;
    EXPECT_EQ(ParseScriptLine(text, &line, &error), name.rfind("bad_", 0) != 0)
        << name << ": " << error;
  }
  EXPECT_TRUE(any);
}

TEST(ScriptLineCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  for (const char* seed_name : {"touch", "message_base64"}) {
    const std::string seed = ReadFile(CorpusDir() / seed_name);
    ASSERT_FALSE(seed.empty()) << seed_name;
    for (size_t i = 0; i < seed.size(); ++i) {
      std::string damaged = seed;
      damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
      EXPECT_TRUE(Keeps(damaged)) << seed_name << " byte " << i;
      damaged[i] = '"';
      EXPECT_TRUE(Keeps(damaged)) << seed_name << " quote at " << i;
      EXPECT_TRUE(Keeps(seed.substr(0, i))) << seed_name << " cut at " << i;
    }
  }
}

}  // namespace
}  // namespace kxhost
