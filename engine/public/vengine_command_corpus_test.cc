// Replays the page-command fuzz corpus through the fuzz entry, so the sanitized test
// build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "proto/vengine.pb.h"
#include "test_support/engine_fixture.h"
#include "test_support/source_path.h"
#include "test_support/vengine_command_fuzz.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Every test reads its seeds through this one path, given relative to the source tree and resolved
// by SourcePath.
fs::path CorpusDir() {
  return testing::SourcePath("engine/public/testdata/vengine_command_corpus");
}

using testing::ReadFile;

// The length comes from size(), so zero bytes inside a seed do not cut it short. The pointer is
// valid only while the string lives.
void Apply(testing::EngineFixture& fixture, const std::string& bytes) {
  testing::ApplyFuzzedCommand(fixture, reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size());
}

TEST(VEngineCommandCorpusTest, EverySeedParsesAndRunsOnAFreshEngine) {
  // The directory_iterator constructor used below throws on a missing directory, so the test stops
  // here with the path in its message.
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadFile(entry.path());
    proto::Command command;
    // Apply returns nothing, so a seed that no longer parses as a Command is reported only here.
    EXPECT_TRUE(command.ParseFromString(bytes));
    // An engine for each seed keeps one seed's effects from hiding or causing a failure in the
    // next.
    testing::EngineFixture fixture;
    ASSERT_TRUE(fixture.IsValid());
    Apply(fixture, bytes);
    ++seeds;
  }
  // An empty directory would skip the loop and pass without this check.
  EXPECT_GT(seeds, 0);
}

// The same seeds share one engine here, so each command meets whatever state the earlier ones
// left. directory_iterator gives no fixed order, so a failure may depend on the order of that run.
TEST(VEngineCommandCorpusTest, AllSeedsInOneEngine) {
  testing::EngineFixture fixture;
  ASSERT_TRUE(fixture.IsValid());
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    SCOPED_TRACE(entry.path().filename().string());
    Apply(fixture, ReadFile(entry.path()));
  }
}

TEST(VEngineCommandCorpusTest, FlippedBytesAndTruncationsOfAStroke) {
  const std::string seed = ReadFile(CorpusDir() / "pen_stroke");
  ASSERT_FALSE(seed.empty());
  testing::EngineFixture fixture;
  ASSERT_TRUE(fixture.IsValid());
  // Every third offset gets two inputs. At i = 0 the truncated one is the empty string.
  for (size_t i = 0; i < seed.size(); i += 3) {
    std::string damaged = seed;
    // XOR with 0xFF inverts all eight bits, so the byte is sure to change: 0x0A becomes 0xF5.
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    Apply(fixture, damaged);
    Apply(fixture, seed.substr(0, i));
  }
}

}  // namespace
}  // namespace corvane
