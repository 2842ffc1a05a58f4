/*
 * Tests PolyStore in two settings: without GL resources, where the choice of level, the ids and
 * removal are checked and meshes keep their CPU data, and with a GL context, where Add is expected
 * to make buffers and free that data. The lines come from MakeLine, whose meshes carry their level
 * number in the red channel, so a test can tell which level GetMesh chose.
 */
#include "engine/scene/data/common/poly_store.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/iplatform.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/util/unique_void_ptr.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_context.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;
using ::corvane::testing::MakeLine;

const ElementId kA(ElementId::kPoly, 1);
const ElementId kB(ElementId::kPoly, 2);

// The red channel names the level: level i of a test line is red (i + 1) / 10.
float LevelRed(const PolyStore& store, ElementId id, float coverage) {
  OptimizedMesh* mesh = nullptr;
  EXPECT_TRUE(store.GetMesh(id, coverage, &mesh));
  // With no mesh the result is -1, which no level's red can equal, so the caller's comparison
  // fails too.
  return mesh ? mesh->color.r : -1.0f;
}

TEST(PolyStoreTest, ChoosesTheFirstLevelCoveringTheRequest) {
  PolyStore store(nullptr);
  // Levels 0, 1, 2 have thresholds 0.5, 0.1, 1.0 and reds 0.1, 0.2, 0.3.
  store.Add(MakeLine(kA, {0.5f, 0.1f, 1.0f}));
  const auto* lods = store.Lods(kA);
  ASSERT_NE(lods, nullptr);
  ASSERT_EQ(lods->size(), 3u);
  EXPECT_EQ((*lods)[0].coverage, 0.1f);
  EXPECT_EQ((*lods)[1].coverage, 0.5f);
  EXPECT_EQ((*lods)[2].coverage, 1.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Level 1 has the lowest threshold, so small requests give red 0.2. A request equal to a
  // threshold still takes that level, and 2.0 is past them all and falls back to the last, red
  // 0.3.
  const struct {
    float request;
    float red;
  } cases[] = {
      {0.0f, 0.2f}, {0.05f, 0.2f}, {0.1f, 0.2f}, {0.3f, 0.1f},
      {0.7f, 0.3f}, {1.0f, 0.3f},  {2.0f, 0.3f}, {nan, 0.3f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(LevelRed(store, kA, c.request), c.red) << "request " << c.request;
  }
}

TEST(PolyStoreTest, EqualThresholdsKeepTheLineOrderAndMeshIdsRunOn) {
  PolyStore store(nullptr);
  store.Add(MakeLine(kA, {0.5f, 0.5f, 0.2f}));
  EXPECT_FLOAT_EQ(LevelRed(store, kA, 0.4f), 0.1f);
  std::vector<uint64_t> ids;
  for (const auto& e : *store.Lods(kA)) ids.push_back(e.mesh_id);
  // Ids go by the line's order, the list by coverage: the 0.2 level was third in, so id 3 leads,
  // and the equal ones keep 1 before 2.
  EXPECT_EQ(ids, (std::vector<uint64_t>{3, 1, 2}));

  // Numbering goes on across elements: a restart at 1 would make the new meshes overwrite those of
  // kA.
  store.Add(MakeLine(kB, {0.3f, 1.0f}));
  ids.clear();
  for (const auto& e : *store.Lods(kB)) ids.push_back(e.mesh_id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{4, 5}));
}

TEST(PolyStoreTest, RemoveForgetsTheElementAndWarnsForUnknownIds) {
  PolyStore store(nullptr);
  store.Add(MakeLine(kA, {1.0f}));
  store.Remove(kA);
  // Any non-null pointer will do, as it is never followed: GetMesh must set it to null even when
  // it fails.
  OptimizedMesh* mesh = reinterpret_cast<OptimizedMesh*>(&store);
  EXPECT_FALSE(store.GetMesh(kA, 0.5f, &mesh));
  EXPECT_EQ(mesh, nullptr);

  LogCapture log;
  store.Remove(kA);
  store.Remove(ElementId(ElementId::kPoly, 77));
  EXPECT_EQ(log.Messages(orel::base::kWarning),
            (std::vector<std::string>{"poly store couldn't find element 1 for removal",
                                      "poly store couldn't find element 77 for removal"}));
}

TEST(PolyStoreTest, WithoutGlResourcesMeshesKeepTheirCpuData) {
  PolyStore store(nullptr);
  store.Add(MakeLine(kA, {1.0f}));
  OptimizedMesh* mesh = nullptr;
  ASSERT_TRUE(store.GetMesh(kA, 1.0f, &mesh));
  EXPECT_FALSE(MeshVBOProvider::HasVBO(*mesh));
  EXPECT_EQ(mesh->idx.size(), 3u);
  EXPECT_EQ(mesh->verts.size(), 3u);
}

class PolyStoreGlTest : public ::corvane::testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    platform_ = std::make_shared<::corvane::testing::FakePlatform>();
    frame_state_ = std::make_shared<FrameState>(
        platform_, std::make_shared<::corvane::testing::RecordingEngineListener>());
    // The manager is built from the platform and the frame state, so it comes last.
    gl_ = std::make_shared<GLResourceManager>(platform_, frame_state_);
  }

  std::shared_ptr<::corvane::testing::FakePlatform> platform_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<GLResourceManager> gl_;
};

TEST_F(PolyStoreGlTest, AddMakesBuffersThenFreesCpuData) {
  PolyStore store(gl_);
  auto line = MakeLine(kA, {0.5f, 1.0f});
  line->meshes[1] = ::corvane::testing::MakeTriangleMesh(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f),
                                                         Textured, "tex://a");
  // A mesh that has its buffer already keeps it.
  line->meshes[0]->vbo = util::make_unique_void(new int(7));
  // Taken now because Add moves the line and its meshes away.
  void* existing = line->meshes[0]->vbo.get();
  store.Add(std::move(line));

  OptimizedMesh* low = nullptr;
  OptimizedMesh* high = nullptr;
  ASSERT_TRUE(store.GetMesh(kA, 0.1f, &low));
  ASSERT_TRUE(store.GetMesh(kA, 1.0f, &high));
  EXPECT_EQ(low->vbo.get(), existing);
  for (OptimizedMesh* mesh : {low, high}) {
    EXPECT_TRUE(MeshVBOProvider::HasVBO(*mesh));
    EXPECT_TRUE(mesh->idx.empty());
    EXPECT_TRUE(mesh->verts.empty());
  }
  // Colour and texture stay readable.
  EXPECT_EQ(high->color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
  ASSERT_NE(high->texture, nullptr);
  EXPECT_EQ(high->texture->uri, "tex://a");
}

}  // namespace
}  // namespace corvane
