// Replays the fuzz corpus of the mesh blob reader through the fuzz entry, so the
// sanitized test build runs it, and sweeps simple damage over one seed.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm_serializer.h"
#include "gtest/gtest.h"
#include "test_support/mesh_blob_fuzz.h"
#include "test_support/source_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadMeshBlobKeepsPromises;

fs::path CorpusDir() {
  return testing::SourcePath("engine/scene/data/common/testdata/openctm_reader_corpus");
}

using testing::ReadFile;

bool ReadsAsTextured(const std::string& blob) {
  proto::LOD lod;
  lod.set_ctm_blob(blob);
  Mesh mesh;
  return OpenCtmReader().Read(lod, Textured, 0, &mesh) ||
         OpenCtmReader().Read(lod, SolidColored, 0, &mesh);
}

TEST(OpenCtmReaderCorpusTest, EverySeedKeepsThePromises) {
  ASSERT_TRUE(fs::is_directory(CorpusDir())) << CorpusDir();
  bool any = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    const std::string name = entry.path().filename().string();
    const std::string blob = ReadFile(entry.path());
    any = true;
    EXPECT_TRUE(ReadMeshBlobKeepsPromises(reinterpret_cast<const uint8_t*>(blob.data()),
                                          blob.size()))
        << name;
    // Damaged seeds are refused; the others are meshes the reader takes.
    EXPECT_EQ(ReadsAsTextured(blob), name.rfind("damaged_", 0) != 0) << name;
  }
  EXPECT_TRUE(any);
}

TEST(OpenCtmReaderCorpusTest, FlippedBytesAndTruncationsKeepThePromises) {
  const std::string seed = ReadFile(CorpusDir() / "mg2_zlib_type4");
  ASSERT_FALSE(seed.empty());
  for (size_t i = 0; i < seed.size(); ++i) {
    std::string damaged = seed;
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    EXPECT_TRUE(ReadMeshBlobKeepsPromises(reinterpret_cast<const uint8_t*>(damaged.data()),
                                          damaged.size()))
        << "byte " << i;
    EXPECT_TRUE(ReadMeshBlobKeepsPromises(reinterpret_cast<const uint8_t*>(seed.data()), i))
        << "cut at " << i;
  }
}

}  // namespace
}  // namespace corvane
