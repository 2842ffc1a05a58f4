// Replays the fuzz corpus of the stored element readers through the fuzz entry, so the
// sanitized test build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/data/common/input_points.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_bundle.h"
#include "gtest/gtest.h"
#include "test_support/element_data_fuzz.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadElementDataKeepsPromises;

fs::path CorpusDir() {
  return testing::SourcePath("engine/scene/data/common/testdata/element_data_corpus");
}

using testing::ReadFile;

// Takes the size apart from the string so that a truncated input can be tried without copying the
// bytes.
bool KeepsPromises(const std::string& bytes, size_t size) {
  return ReadElementDataKeepsPromises(reinterpret_cast<const uint8_t*>(bytes.data()), size);
}

// Each stage reads what the one before it filled in, and the chain stops at the first refusal. The
// finished line is discarded, as only success matters.
bool LoadsAsLine(const std::string& bytes) {
  proto::ElementBundle message;
  ElementBundle bundle;
  Stroke stroke;
  std::unique_ptr<ProcessedLine> line;
  return message.ParseFromString(bytes) && ElementBundle::ReadFromProto(message, &bundle) &&
         Stroke::ReadFromProto(bundle, &stroke) &&
         ProcessedLine::FromStroke(ElementId(ElementId::kPoly, 1), stroke, ElementAttributes(),
                                   &line);
}

// A stroke that decodes without error but holds no points counts as a failure.
bool DecodesAsPoints(const std::string& bytes) {
  proto::Stroke stroke;
  InputPoints points;
  return stroke.ParseFromString(bytes) && InputPoints::ReadCompressed(stroke, &points) &&
         !points.points.empty();
}

TEST(ElementDataCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = ReadFile(entry.path());
    ++seeds;
    EXPECT_TRUE(KeepsPromises(bytes, bytes.size())) << name;
    // Damaged seeds are refused; the others load.
    const bool damaged = name.rfind("damaged_", 0) == 0;
    // The name selects the reader: "bundle_" may appear anywhere, while "damaged_" counts only as
    // a prefix. A seed named damaged_bundle_x therefore goes to the line reader and must be
    // refused.
    if (name.find("bundle_") != std::string::npos) {
      EXPECT_EQ(LoadsAsLine(bytes), !damaged) << name;
    } else {
      EXPECT_EQ(DecodesAsPoints(bytes), !damaged) << name;
    }
  }
  // Keeps an empty corpus directory from passing unnoticed.
  EXPECT_GT(seeds, 0);
}

// Damaged input may load or be refused, so only the promises are checked, not the outcome.
TEST(ElementDataCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  const std::string seed = ReadFile(CorpusDir() / "bundle_type2");
  // The sweep should start from a seed that loads, so that damage can reach the later stages of
  // reading.
  ASSERT_TRUE(LoadsAsLine(seed));
  for (size_t i = 0; i < seed.size(); ++i) {
    std::string damaged = seed;
    // Inverts all eight bits, turning 0x08 into 0xF7.
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    EXPECT_TRUE(KeepsPromises(damaged, damaged.size())) << "byte " << i;
    // Starts again from the seed's byte, so exactly one bit differs: 0x08 becomes 0x09.
    damaged[i] = static_cast<char>(seed[i] ^ 0x01);
    EXPECT_TRUE(KeepsPromises(damaged, damaged.size())) << "bit of byte " << i;
    // Covers every proper prefix, beginning with the empty input at i = 0.
    EXPECT_TRUE(KeepsPromises(seed, i)) << "cut at " << i;
  }
}

}  // namespace
}  // namespace corvane
