// Replays the fuzz corpus of the path and bundle converters through the fuzz entry, so
// the sanitized test build runs it.

#include <filesystem>
#include <string>

#include "engine/processing/element_converters/element_converter_fuzz.h"
#include "gtest/gtest.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  return testing::SourcePath(
      "engine/processing/element_converters/testdata/element_converter_corpus");
}

using testing::ReadFile;

TEST(ElementConverterCorpusTest, EverySeedKeepsThePromises) {
  // Iterating over a missing directory would throw; this stops the test with the path in the
  // message.
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path());
    ++seeds;
    bool converted = false;
    EXPECT_TRUE(testing::ConvertElementKeepsPromises(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), &converted))
        << name;
    // Seeds named for a fault are refused; the others convert.
    const bool refused = name.rfind("damaged_", 0) == 0 || name == "path_bad_coordinate" ||
                         name == "path_coincident" || name == "path_close_repeat" ||
                         name == "path_huge_radius";
    // The promises also hold for refused input, so a converter that refused everything would pass
    // the check above. Comparing both ways catches that, and also a faulty seed that converts.
    EXPECT_EQ(converted, !refused) << name;
  }
  // An empty directory would otherwise pass without checking anything.
  EXPECT_GT(seeds, 0);
}

TEST(ElementConverterCorpusTest, FlippedBytesKeepThePromises) {
  for (const char* name : {"path_fill_hole", "path_stroke_curves"}) {
    const std::string seed = ReadFile(CorpusDir() / name);
    ASSERT_FALSE(seed.empty()) << name;
    // Byte 0 is left alone because its parity chooses between path and bundle; flipping it would
    // read the rest as the other message.
    for (size_t i = 1; i < seed.size(); ++i) {
      // Flips the lowest bit, the highest bit and all eight. Damaged input may convert or be
      // refused, so only the promises are checked.
      for (uint8_t mask : {0x01, 0x80, 0xFF}) {
        std::string damaged = seed;
        damaged[i] = static_cast<char>(damaged[i] ^ mask);
        EXPECT_TRUE(testing::ConvertElementKeepsPromises(
            reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()))
            << name << " byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace corvane
