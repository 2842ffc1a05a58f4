// Replays the fuzz corpus of zlib payloads through the fuzz entry, so the sanitized test
// build runs it, and sweeps simple damage over two seeds: the codec and zlib's inflate
// must agree on every one, apart from the malformed streams listed in
// test_support/zlib_payload_fuzz.h, and the codec must take exactly what libdeflate
// takes of the payload as it is.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "gtest/gtest.h"
#include "test_support/source_path.h"
#include "test_support/zlib_payload_fuzz.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::PayloadDecodesAsInflate;

fs::path CorpusDir() {
  return testing::SourcePath("engine/scene/data/common/openctm/testdata/zlib_payload_corpus");
}

using testing::ReadFile;

bool Agrees(const std::string& seed) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(seed.data());
  return PayloadDecodesAsInflate(data, seed.size()) &&
         testing::PayloadDecodesAsLibdeflateAsIs(data, seed.size());
}

// Whether the codec takes the seed's payload (no LZMA fallback can take it).
bool Decodes(const std::string& seed) {
  std::vector<uint8_t> payload;
  size_t expected = 0;
  testing::ReadPayloadInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(),
                            &payload, &expected);
  const uint8_t no_lzma[5] = {225, 0, 0, 0, 0};
  std::vector<uint8_t> out;
  return CtmDecodePayload(payload.data(), payload.size(), no_lzma, expected, &out);
}

TEST(ZlibPayloadCorpusTest, EverySeedDecodesAsInflate) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  bool any = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string name = entry.path().filename().string();
    const std::string seed = ReadFile(entry.path());
    ASSERT_GE(seed.size(), 3u) << name;
    any = true;
    EXPECT_TRUE(Agrees(seed)) << name;
    // Damaged seeds are refused; the others are payloads the codec takes. Lenient seeds
    // are malformed ones that inflate refuses and the codec takes.
    EXPECT_EQ(Decodes(seed), name.rfind("damaged_", 0) != 0) << name;
    if (name.rfind("lenient_", 0) == 0) {
      std::vector<uint8_t> payload;
      size_t expected = 0;
      testing::ReadPayloadInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(),
                                &payload, &expected);
      std::vector<uint8_t> out;
      std::string message;
      EXPECT_FALSE(testing::InflateToTheEnd(payload.data(), payload.size(), expected, &out,
                                            &message))
          << name;
      EXPECT_TRUE(testing::LenientRefusal(message)) << name << ": " << message;
    }
  }
  EXPECT_TRUE(any);
}

TEST(ZlibPayloadCorpusTest, FlippedBytesAndTruncationsDecodeAsInflate) {
  for (const char* name : {"planes_default", "skewed_long_codes"}) {
    const std::string seed = ReadFile(CorpusDir() / name);
    ASSERT_GT(seed.size(), 3u) << name;
    for (size_t i = 3; i < seed.size(); ++i) {
      for (int bit : {0, 3, 7}) {
        std::string damaged = seed;
        damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
        EXPECT_TRUE(Agrees(damaged)) << name << " byte " << i << " bit " << bit;
      }
      EXPECT_TRUE(Agrees(seed.substr(0, i))) << name << " cut at " << i;
    }
  }
}

}  // namespace
}  // namespace corvane
