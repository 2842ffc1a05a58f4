#include "engine/geometry/spatial/spatial_index_factory.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/geometry/spatial/rtree.h"
#include "engine/geometry/spatial/rtree_creator.h"
#include "engine/geometry/spatial/texture_rtree_creator.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/log_capture.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

// What the factory sees of the scene, and what it hands the scene.
struct FakeScene {
  struct Element {
    ElementId id;
    ElementVisibility visibility;
    std::string texture_uri;  // Empty: no texture.
  };
  std::vector<Element> elements;  // In z-order.
  std::vector<std::pair<ElementId, std::shared_ptr<spatial::SpatialIndex>>> set_index_calls;
  std::vector<std::vector<ElementId>> set_indices_calls;
  std::vector<std::shared_ptr<spatial::SpatialIndex>> last_indices;
};
FakeScene* fake_scene = nullptr;

}  // namespace

void SceneGraph::SetSpatialIndex(ElementId id, std::shared_ptr<spatial::SpatialIndex> index) {
  fake_scene->set_index_calls.emplace_back(id, std::move(index));
}

void SceneGraph::GetElementIds(ElementVisibility visibility, std::vector<ElementId>* out) {
  for (const FakeScene::Element& e : fake_scene->elements) {
    if (e.visibility == kVisibilityNone) continue;
    if (visibility == kVisibilityAll || e.visibility == kVisibilityAll ||
        e.visibility == visibility) {
      out->push_back(e.id);
    }
  }
}

bool SceneGraph::GetTextureUri(ElementId id, std::string* uri) const {
  for (const FakeScene::Element& e : fake_scene->elements) {
    if (e.id == id && !e.texture_uri.empty()) {
      *uri = e.texture_uri;
      return true;
    }
  }
  return false;
}

void SceneGraph::SetSpatialIndexList(
    const std::vector<ElementId>& ids,
    const std::vector<std::shared_ptr<spatial::SpatialIndex>*>& indices) {
  fake_scene->set_indices_calls.push_back(ids);
  fake_scene->last_indices.clear();
  for (auto* slot : indices) fake_scene->last_indices.push_back(*slot);
}

namespace spatial {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Triangles in packed space, away from the corner (m, m) of the square.
constexpr ElementId kId(ElementId::kPoly, 7);

// A mesh of `ntris` triangles packed over the square with a lower-left or upper-right
// slant, so queries tell a precise index from the coarse square and levels apart.
std::unique_ptr<OptimizedMesh> TriangleMesh(ShaderType type, int ntris, bool lower_left,
                                            const std::string& texture_uri = "") {
  Mesh mesh;
  const float m = 1000;
  for (int i = 0; i < ntris; ++i) {
    const float y = m * i / ntris, y1 = m * (i + 1) / ntris;
    glm::vec2 corners[3] = {{0, y}, {m - y, y}, {0, y1}};
    if (!lower_left) {
      for (glm::vec2& c : corners) c = glm::vec2(m, m) - c;
    }
    for (glm::vec2 c : corners) {
      vertex v;
      v.position = c;
      v.color = glm::vec4(1);
      mesh.idx.push_back(static_cast<uint16_t>(mesh.verts.size()));
      mesh.verts.push_back(v);
    }
  }
  if (!texture_uri.empty()) mesh.texture = std::make_unique<TextureInfo>(texture_uri);
  return std::make_unique<OptimizedMesh>(type, mesh, rect(0, 0, m, m));
}

// Near the upper-right and lower-left corners of the packed square.
bool HitsUpperRight(SpatialIndex& index, float m) {
  return index.Intersects(rect(m - 5, m - 5, m - 1, m - 1), glm::mat4(1));
}
bool HitsLowerLeft(SpatialIndex& index) {
  return index.Intersects(rect(1, 1, 5, 5), glm::mat4(1));
}

class SpatialIndexFactoryTest : public ::testing::Test {
 protected:
  SpatialIndexFactoryTest()
      : listener_(std::make_shared<testing::RecordingEngineListener>()),
        flags_(std::make_shared<settings::Flags>(listener_)),
        runner_(std::make_shared<testing::ManualTaskRunner>()),
        factory_(std::make_shared<SpatialIndexFactory>(flags_, runner_, nullptr)) {
    fake_scene = &scene_;
    factory_->SetSceneGraph(&graph_);
  }
  ~SpatialIndexFactoryTest() override { fake_scene = nullptr; }

  ProcessedLine Line(std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods) {
    ProcessedLine line(kId);
    for (auto& lod : lods) {
      line.maxCoveragePercentages.push_back(lod.first);
      line.meshes.push_back(std::move(lod.second));
    }
    return line;
  }
  ProcessedLine Line(std::unique_ptr<OptimizedMesh> mesh) {
    std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods;
    lods.emplace_back(1.0f, std::move(mesh));
    return Line(std::move(lods));
  }

  FakeScene scene_;
  SceneGraph graph_;
  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<testing::ManualTaskRunner> runner_;
  std::shared_ptr<SpatialIndexFactory> factory_;
};

TEST_F(SpatialIndexFactoryTest, ChoiceTable) {
  struct Case {
    const char* name;
    bool coarse_flag;
    int ntris;
    bool expect_precise_now;  // Else the coarse square.
    int expect_tasks;
  } cases[] = {
      {"two triangles: indexed at once", false, 2, true, 0},
      {"one triangle: indexed at once", false, 1, true, 0},
      {"three triangles: coarse now, one task", false, 3, false, 1},
      {"many triangles: coarse now, one task", false, 50, false, 1},
      {"coarse hit-testing, two triangles", true, 2, false, 0},
      {"coarse hit-testing, many triangles", true, 50, false, 0},
  };
  for (const Case& c : cases) {
    runner_ = std::make_shared<testing::ManualTaskRunner>();
    factory_ = std::make_shared<SpatialIndexFactory>(flags_, runner_, nullptr);
    factory_->SetSceneGraph(&graph_);
    flags_->SetFlag(settings::Flag::kCoarseHitTesting, c.coarse_flag);
    std::shared_ptr<SpatialIndex> index =
        factory_->CreateIndex(Line(TriangleMesh(SolidColored, c.ntris, true)));
    ASSERT_TRUE(index) << c.name;
    EXPECT_TRUE(HitsLowerLeft(*index)) << c.name;
    EXPECT_EQ(HitsUpperRight(*index, 4095), !c.expect_precise_now) << c.name;
    EXPECT_EQ(runner_->pushed(), c.expect_tasks) << c.name;
  }
}

TEST_F(SpatialIndexFactoryTest, CoarseSquareDependsOnTheShaderType) {
  struct Case {
    ShaderType type;
    float m;
  } cases[] = {{VertexColored, 2047}, {SolidColored, 4095}, {Eraser, 4095},
               {Textured, 4095},      {NoShader, 4095},     {static_cast<ShaderType>(9), 4095}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpatialIndexFactory::MakeCoarseIndex(c.type)->Bounds(glm::mat4(1)),
              rect(0, 0, c.m, c.m))
        << c.type;
  }
}

TEST_F(SpatialIndexFactoryTest, FirstLevelWithTheLargestCoverageIsIndexed) {
  std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods;
  lods.emplace_back(0.5f, TriangleMesh(SolidColored, 1, true));
  lods.emplace_back(1.0f, TriangleMesh(SolidColored, 1, false));
  lods.emplace_back(1.0f, TriangleMesh(SolidColored, 1, true));
  std::shared_ptr<SpatialIndex> index = factory_->CreateIndex(Line(std::move(lods)));
  EXPECT_TRUE(HitsUpperRight(*index, 4095));
  EXPECT_FALSE(HitsLowerLeft(*index));
}

TEST_F(SpatialIndexFactoryTest, LineWithoutLevelsGetsTheCoarseSquareAndAnError) {
  testing::LogCapture log;
  ProcessedLine line(kId);
  std::shared_ptr<SpatialIndex> index = factory_->CreateIndex(line);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Bounds(glm::mat4(1)), rect(0, 0, 4095, 4095));
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("cannot index line 7 without a level of detail: using a coarse index"));
  EXPECT_EQ(runner_->pushed(), 0);
}

TEST_F(SpatialIndexFactoryTest, PreciseIndexArrivesThroughTheSceneGraph) {
  std::shared_ptr<SpatialIndex> provisional =
      factory_->CreateIndex(Line(TriangleMesh(VertexColored, 4, true)));
  EXPECT_TRUE(HitsUpperRight(*provisional, 2047));
  runner_->RunAll();
  ASSERT_EQ(scene_.set_index_calls.size(), 1u);
  EXPECT_EQ(scene_.set_index_calls[0].first, kId);
  SpatialIndex& precise = *scene_.set_index_calls[0].second;
  EXPECT_TRUE(HitsLowerLeft(precise));
  EXPECT_FALSE(HitsUpperRight(precise, 2047));
}

TEST_F(SpatialIndexFactoryTest, TasksDoNotKeepTheFactoryAlive) {
  // Gone before the worker half: nothing is built or delivered.
  factory_->CreateIndex(Line(TriangleMesh(SolidColored, 4, true)));
  std::weak_ptr<SpatialIndexFactory> weak = factory_;
  factory_.reset();
  EXPECT_TRUE(weak.expired()) << "the queued task holds the factory only weakly";
  runner_->RunAll();
  EXPECT_THAT(scene_.set_index_calls, IsEmpty());

  // Gone between the halves: the tree is dropped.
  factory_ = std::make_shared<SpatialIndexFactory>(flags_, runner_, nullptr);
  factory_->SetSceneGraph(&graph_);
  factory_->CreateIndex(Line(TriangleMesh(SolidColored, 4, true)));
  runner_->RunWorkerHalves();
  factory_.reset();
  runner_->RunMainHalves();
  EXPECT_THAT(scene_.set_index_calls, IsEmpty());
}

TEST_F(SpatialIndexFactoryTest, ResultsAfterTheSceneGraphLeftAreDropped) {
  factory_->CreateIndex(Line(TriangleMesh(SolidColored, 4, true)));
  factory_->SetSceneGraph(nullptr);
  runner_->RunAll();  // Would dereference the missing scene graph.
  factory_->SetTextureIndex("a.png", SpatialIndexFactory::MakeCoarseIndex(Textured));
  factory_->OnTextureEvicted(TextureInfo("a.png"));
  EXPECT_THAT(scene_.set_index_calls, IsEmpty());
  EXPECT_THAT(scene_.set_indices_calls, IsEmpty());
}

TEST_F(SpatialIndexFactoryTest, TextureIndexGoesToEveryVisibleElementShowingTheTexture) {
  const ElementId a(ElementId::kPoly, 1), b(ElementId::kPoly, 2), c(ElementId::kPoly, 3),
      d(ElementId::kPoly, 4), e(ElementId::kPoly, 5);
  scene_.elements = {{a, kVisibilityAll, "cat.png"},
                     {b, kVisibilityAll, "dog.png"},
                     {c, kVisibilityNone, "cat.png"},
                     {d, kVisibilityAll, ""},
                     {e, kVisibilityRenderer, "cat.png"}};
  std::shared_ptr<SpatialIndex> traced = SpatialIndexFactory::MakeCoarseIndex(Textured);
  factory_->SetTextureIndex("cat.png", traced);
  ASSERT_EQ(scene_.set_indices_calls.size(), 1u);
  EXPECT_THAT(scene_.set_indices_calls[0], ElementsAre(a, e));
  ASSERT_EQ(scene_.last_indices.size(), 2u);
  EXPECT_EQ(scene_.last_indices[0], traced);
  EXPECT_EQ(scene_.last_indices[1], traced);

  // Eviction: the same elements fall back to the textured coarse square.
  factory_->OnTextureEvicted(TextureInfo("cat.png"));
  ASSERT_EQ(scene_.set_indices_calls.size(), 2u);
  EXPECT_THAT(scene_.set_indices_calls[1], ElementsAre(a, e));
  EXPECT_NE(scene_.last_indices[0], traced);
  EXPECT_EQ(scene_.last_indices[0]->Bounds(glm::mat4(1)), rect(0, 0, 4095, 4095));
}

TEST_F(SpatialIndexFactoryTest, EmptyTextureIndexIsIgnored) {
  scene_.elements = {{ElementId(ElementId::kPoly, 1), kVisibilityAll, "cat.png"}};
  factory_->SetTextureIndex("cat.png", nullptr);
  EXPECT_THAT(scene_.set_indices_calls, IsEmpty()) << "no element may be left without an index";
}

TEST_F(SpatialIndexFactoryTest, CoarseHitTestingLeavesTexturesAlone) {
  scene_.elements = {{ElementId(ElementId::kPoly, 1), kVisibilityAll, "cat.png"}};
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, true);
  factory_->SetTextureIndex("cat.png", SpatialIndexFactory::MakeCoarseIndex(Textured));
  factory_->OnTextureEvicted(TextureInfo("cat.png"));
  EXPECT_THAT(scene_.set_indices_calls, IsEmpty());
}

// Results of tasks pushed before coarse hit-testing was switched on still arrive.
TEST_F(SpatialIndexFactoryTest, ElementIndicesArriveWhateverTheFlag) {
  factory_->CreateIndex(Line(TriangleMesh(SolidColored, 4, true)));
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, true);
  runner_->RunAll();
  EXPECT_EQ(scene_.set_index_calls.size(), 1u);
}

TEST_F(SpatialIndexFactoryTest, TextureCreatorHandsTheTracedIndexToTheFactory) {
  scene_.elements = {{ElementId(ElementId::kPoly, 1), kVisibilityAll, "dot.png"}};
  TexturePixels image;
  image.width = image.height = 9;
  image.pixels.assign(81, 0u);
  image.pixels[4 * 9 + 4] = 0xFF000000u;
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  runner_->RunAll();
  ASSERT_EQ(scene_.set_indices_calls.size(), 1u);
  auto* tree = dynamic_cast<RTree*>(scene_.last_indices.at(0).get());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->size(), 2u);

  // A texture with nothing visible hands over an empty index, which changes nothing.
  image.pixels.assign(81, 0x00FFFFFFu);
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  runner_->RunAll();
  EXPECT_EQ(scene_.set_indices_calls.size(), 1u);

  // The factory gone before the worker half: nothing is traced or handed over.
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  factory_.reset();
  runner_->RunAll();
  EXPECT_EQ(scene_.set_indices_calls.size(), 1u);
}

// The real runner: the tree is built on its worker thread and handed over on this one.
TEST_F(SpatialIndexFactoryTest, HandOverThroughTheTaskRunner) {
  auto platform = std::make_shared<testing::FakePlatform>();
  auto frame_state = std::make_shared<FrameState>(platform, listener_);
  auto runner = std::make_shared<TaskRunner>(frame_state);
  factory_ = std::make_shared<SpatialIndexFactory>(flags_, runner, nullptr);
  factory_->SetSceneGraph(&graph_);
  for (int i = 0; i < 5; ++i) factory_->CreateIndex(Line(TriangleMesh(SolidColored, 30, true)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (scene_.set_index_calls.size() < 5) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    runner->ServiceMainThreadTasks();
    std::this_thread::yield();
  }
  for (auto& call : scene_.set_index_calls) EXPECT_FALSE(HitsUpperRight(*call.second, 4095));
  EXPECT_EQ(frame_state->GetMinFramerate(), 0u);
}

}  // namespace
}  // namespace spatial
}  // namespace corvane
