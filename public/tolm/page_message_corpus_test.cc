// Replays the fuzz corpus of the page-message path through the fuzz entry, so the
// sanitized test build runs it, and sweeps simple damage over a few seeds.

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "public/tolm/page_messages.h"
#include "test_support/page_message_fuzz.h"
#include "test_support/recording_page_target.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  return testing::SourcePath("public/tolm/testdata/page_message_corpus");
}

using testing::ReadFile;

// Corpus files pass through the same check as the fuzzer entry, which aborts on false, so a
// failure here stands for a crash there.
bool Keeps(const std::string& bytes) {
  return testing::HandlePageMessageKeepsPromises(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size());
}

TEST(PageMessageCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    ++seeds;
    EXPECT_TRUE(Keeps(ReadFile(entry.path()))) << entry.path().filename();
  }
  // The loop passes trivially over an empty directory, so the count is what shows that the corpus
  // was found; at least 11 files are needed.
  EXPECT_GT(seeds, 10);
}

TEST(PageMessageCorpusTest, SeedsReachTheirMessages) {
  // A seed that no longer builds the message it is named for would leave its row
  // unfuzzed.
  const struct {
    const char* seed;
    std::vector<std::string> calls;
  } seeds[] = {
      {"update_brush", {"SetToolParams(tool=1 rgba=0xFF0000FF brush=4 width=0.5 units=4 flag=1)"}},
      {"set_transforms", {"ApplyMutation(a:3, b:0)"}},
      {"add_image", {"AddImageData(uri=img asset=0 2x2, 16 bytes, first=0x00)"}},
      {"add_element_below", {"AddElement(u-1, below=u-0)"}},
      {"load_snapshot", {"Clear", "LoadDocumentFromSnapshot(1 alive)"}},
      {"convert_zarn", {"Post(zarn_elements_converted)"}},
      {"handle_command_undo", {"HandleCommand(3 bytes)"}},
      {"has_pending", {"HasPendingMutations", "Post(snapshot_has_pending_mutations)"}},
      {"not_an_array", {}},
  };
  for (const auto& s : seeds) {
    const std::string bytes = ReadFile(CorpusDir() / s.seed);
    testing::RecordingPageTarget target;
    HandlePageMessage(
        testing::PageValueFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        &target);
    // The whole log is compared, so an extra call or a changed order fails too: load_snapshot must
    // clear before it loads, and not_an_array must reach the target with nothing.
    EXPECT_EQ(target.log, s.calls) << s.seed;
  }
}

TEST(PageMessageCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  for (const char* name : {"add_image", "set_transforms", "convert_zarn", "update_brush"}) {
    const std::string seed = ReadFile(CorpusDir() / name);
    // An empty seed would skip the loop below and pass without testing a byte.
    ASSERT_FALSE(seed.empty()) << name;
    for (size_t i = 0; i < seed.size(); ++i) {
      // The masks flip the lowest bit, the highest bit and all eight: 0x41 becomes 0x40, 0xC1 and
      // 0xBE.
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::string damaged = seed;
        damaged[i] = static_cast<char>(damaged[i] ^ flip);
        EXPECT_TRUE(Keeps(damaged)) << name << " byte " << i << " ^ " << int(flip);
      }
      // This keeps the first i bytes, from the empty input at i = 0 up to one byte short of the
      // seed. The uncut seed is covered by EverySeedKeepsThePromises.
      EXPECT_TRUE(Keeps(seed.substr(0, i))) << name << " cut at " << i;
    }
  }
}

}  // namespace
}  // namespace corvane
