/*
 * Checks which index the factory chooses for a line and how later results reach the elements of a
 * real scene graph. Meshes are slanted triangles that leave one corner of the packed square
 * uncovered, so probing two opposite corners tells a precise index from the coarse square. A
 * manual task runner holds pushed tasks until a test runs them, whole or in worker and main
 * halves, which makes the state before, between and after the halves observable. Deliveries are
 * read back as batches of recorded scene graph mutations. One test uses the real runner with its
 * worker thread, and a second fixture adds a GL context so that texture loads and evictions reach
 * the factory.
 */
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
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"
#include "test_support/scene_graph_fixture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace spatial {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Used for lines that are built without a scene. The error test expects its 7 in the log message.
constexpr ElementId kId(ElementId::kPoly, 7);

// A mesh of `ntris` triangles packed over the square with a lower-left or upper-right
// slant, so queries tell a precise index from the coarse square and levels apart.
std::unique_ptr<OptimizedMesh> TriangleMesh(ShaderType type, int ntris, bool lower_left,
                                            const std::string& texture_uri = "") {
  Mesh mesh;
  const float m = 1000;
  for (int i = 0; i < ntris; ++i) {
    // The float m keeps the division from truncating. With three triangles the second one runs
    // from y = 333.3 to y1 = 666.7 and has the corners (0, 333.3), (666.7, 333.3) and (0, 666.7),
    // so no corner lies beyond the diagonal x + y = 1000.
    const float y = m * i / ntris, y1 = m * (i + 1) / ntris;
    glm::vec2 corners[3] = {{0, y}, {m - y, y}, {0, y1}};
    if (!lower_left) {
      // Mirroring through the centre turns (0, 0) into (1000, 1000), which covers the upper-right
      // corner and frees the lower-left one.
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
  // Positions are packed relative to this whole square, so 1000 ends up at the largest coordinate
  // of the format, for example 4095 for SolidColored.
  return std::make_unique<OptimizedMesh>(type, mesh, rect(0, 0, m, m));
}

// Near the upper-right and lower-left corners of the packed square.
const rect kUpperRight4095(4090, 4090, 4094, 4094);
const rect kLowerLeft(1, 1, 5, 5);
// The argument m is the largest packed coordinate: 4095 probes the square from 4090 to 4094. A
// lower-left mesh stops at the diagonal x + y = 4095 and misses it, while the coarse square covers
// it.
bool HitsUpperRight(SpatialIndex& index, float m) {
  return index.Intersects(rect(m - 5, m - 5, m - 1, m - 1), glm::mat4(1));
}
bool HitsLowerLeft(SpatialIndex& index) { return index.Intersects(kLowerLeft, glm::mat4(1)); }

// Coverages and meshes are appended in step, because the factory pairs them by position.
ProcessedLine Line(std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods,
                   ElementId id = kId) {
  ProcessedLine line(id);
  for (auto& lod : lods) {
    line.maxCoveragePercentages.push_back(lod.first);
    line.meshes.push_back(std::move(lod.second));
  }
  return line;
}
ProcessedLine Line(std::unique_ptr<OptimizedMesh> mesh, ElementId id = kId) {
  std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods;
  lods.emplace_back(1.0f, std::move(mesh));
  return Line(std::move(lods), id);
}

// A real scene graph over a real factory, as the engine wires them. Elements keep the
// identity transform, so the scene's region queries ask the indices in packed space.
class SceneOverFactory {
 public:
  // The factory reference is moved into the graph and not kept here, so Destroy also releases it.
  // The lifetime tests depend on this.
  SceneOverFactory(std::shared_ptr<SpatialIndexFactory> factory)
      : recorder_(&log_),
        graph_(std::make_unique<SceneGraph>(nullptr, nullptr, std::move(factory))) {
    graph_->AddListener(&recorder_);
  }

  SceneGraph* graph() { return graph_.get(); }
  // Afterwards IndexBatches still works, since the recorder lives on, but Add and Hits need the
  // graph and must not be called.
  void Destroy() { graph_.reset(); }

  ElementId Add(std::unique_ptr<OptimizedMesh> mesh) {
    const std::string uuid = "e" + std::to_string(++count_);
    ElementId id;
    // The id is obtained first because both the line and its serialized form carry it.
    EXPECT_TRUE(graph_->GetNextPolyId(uuid, &id));
    auto line = std::make_unique<ProcessedLine>(Line(std::move(mesh), id));
    graph_->AddStroke(std::move(line), testing::MakeSerialized(uuid, id), ElementId());
    return id;
  }

  bool Hits(ElementId id, const rect& region) {
    RegionQuery query;
    query.region = region;
    return graph_->IsElementInRegion(id, query);
  }

  // The ids of each mutation batch that replaced spatial indices, in order.
  std::vector<std::vector<ElementId>> IndexBatches() const {
    std::vector<std::vector<ElementId>> batches;
    for (const std::vector<ElementMutationInfo>& batch : recorder_.mutations) {
      std::vector<ElementId> ids;
      for (const ElementMutationInfo& m : batch) {
        // Other mutations, such as visibility changes, are filtered out and batches left empty are
        // skipped, so the result counts index deliveries alone.
        if (m.type == kSpatialIndex) ids.push_back(m.after.id);
      }
      if (!ids.empty()) batches.push_back(ids);
    }
    return batches;
  }

 private:
  std::vector<std::string> log_;
  testing::RecordingSceneGraphListener recorder_;
  // Declared after the recorder and therefore destroyed before it, so the registered listener
  // outlives the graph.
  std::unique_ptr<SceneGraph> graph_;
  int count_ = 0;
};

// No GL resources are passed, so the factory has no texture manager and CreateIndex does not reach
// its texture cache. The scene is declared last and goes first, which releases its hold on the
// factory before the fixture's own.
class SpatialIndexFactoryTest : public ::testing::Test {
 protected:
  SpatialIndexFactoryTest()
      : listener_(std::make_shared<testing::RecordingEngineListener>()),
        flags_(std::make_shared<settings::Flags>(listener_)),
        runner_(std::make_shared<testing::ManualTaskRunner>()),
        factory_(std::make_shared<SpatialIndexFactory>(flags_, runner_, nullptr)),
        scene_(std::make_unique<SceneOverFactory>(factory_)) {}

  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<testing::ManualTaskRunner> runner_;
  std::shared_ptr<SpatialIndexFactory> factory_;
  std::unique_ptr<SceneOverFactory> scene_;
};

// The boundary lies between two triangles (6 indices, built at once) and three (9 indices, built
// by a task). With the coarse flag on, even a two-triangle mesh gets the square and no task is
// pushed.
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
    // A fresh runner for each case makes its push count start at zero.
    auto runner = std::make_shared<testing::ManualTaskRunner>();
    auto factory = std::make_shared<SpatialIndexFactory>(flags_, runner, nullptr);
    // Setting the flag after construction is enough, because the factory reads it on each call.
    flags_->SetFlag(settings::Flag::kCoarseHitTesting, c.coarse_flag);
    std::shared_ptr<SpatialIndex> index =
        factory->CreateIndex(Line(TriangleMesh(SolidColored, c.ntris, true)));
    ASSERT_TRUE(index) << c.name;
    // Both kinds of index cover the lower-left corner, so this only shows that the index answers
    // at all; the upper-right probe below tells them apart.
    EXPECT_TRUE(HitsLowerLeft(*index)) << c.name;
    EXPECT_EQ(HitsUpperRight(*index, 4095), !c.expect_precise_now) << c.name;
    EXPECT_EQ(runner->pushed(), c.expect_tasks) << c.name;
  }
}

TEST_F(SpatialIndexFactoryTest, CoarseSquareDependsOnTheShaderType) {
  struct Case {
    ShaderType type;
    float m;
  } cases[] = {{VertexColored, 2047}, {SolidColored, 4095}, {Eraser, 4095},
               {Textured, 4095},      {NoShader, 4095},     {static_cast<ShaderType>(9), 4095}};
  // The identity matrix leaves the bounds in packed coordinates. The last case is a raw value cast
  // to the enum, which must still yield a usable square.
  for (const Case& c : cases) {
    EXPECT_EQ(SpatialIndexFactory::MakeCoarseIndex(c.type)->Bounds(glm::mat4(1)),
              rect(0, 0, c.m, c.m))
        << c.type;
  }
}

TEST_F(SpatialIndexFactoryTest, FirstLevelWithTheLargestCoverageIsIndexed) {
  // Both wrong choices, the smaller coverage and the later tie, slant to the lower left. Only the
  // expected second level covers the upper right, so either mistake would fail both checks.
  std::vector<std::pair<float, std::unique_ptr<OptimizedMesh>>> lods;
  lods.emplace_back(0.5f, TriangleMesh(SolidColored, 1, true));
  lods.emplace_back(1.0f, TriangleMesh(SolidColored, 1, false));
  lods.emplace_back(1.0f, TriangleMesh(SolidColored, 1, true));
  std::shared_ptr<SpatialIndex> index = factory_->CreateIndex(Line(std::move(lods)));
  EXPECT_TRUE(HitsUpperRight(*index, 4095));
  EXPECT_FALSE(HitsLowerLeft(*index));
}

TEST_F(SpatialIndexFactoryTest, LineWithoutLevelsGetsTheCoarseSquareAndAnError) {
  // The capture has to exist before CreateIndex runs, or the message would be missed.
  testing::LogCapture log;
  ProcessedLine line(kId);
  std::shared_ptr<SpatialIndex> index = factory_->CreateIndex(line);
  ASSERT_TRUE(index);
  // Without a mesh there is no shader type to go by, so the square is the one for NoShader, which
  // ends at 4095.
  EXPECT_EQ(index->Bounds(glm::mat4(1)), rect(0, 0, 4095, 4095));
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("cannot index line 7 without a level of detail: using a coarse index"));
  EXPECT_EQ(runner_->pushed(), 0);
}

TEST_F(SpatialIndexFactoryTest, PreciseIndexArrivesThroughTheSceneGraph) {
  // Four triangles give 12 indices, enough to need a task. VertexColored packs up to 2047, hence
  // the upper-right probe from 2042 to 2046.
  const ElementId id = scene_->Add(TriangleMesh(VertexColored, 4, true));
  EXPECT_EQ(runner_->pushed(), 1);
  EXPECT_TRUE(scene_->Hits(id, rect(2042, 2042, 2046, 2046))) << "coarse until the task ran";
  runner_->RunAll();
  // The delivery must show up as one mutation batch naming this element, which proves that the
  // index went through the scene graph.
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(id)));
  EXPECT_TRUE(scene_->Hits(id, kLowerLeft));
  EXPECT_FALSE(scene_->Hits(id, rect(2042, 2042, 2046, 2046)));
}

TEST_F(SpatialIndexFactoryTest, TasksDoNotKeepTheFactoryAlive) {
  // The scene and the factory gone before the worker half: nothing is built or delivered.
  scene_->Add(TriangleMesh(SolidColored, 4, true));
  std::weak_ptr<SpatialIndexFactory> weak = factory_;
  // The graph owns a reference to the factory as well, so both it and the fixture's pointer must
  // go before the weak pointer can expire.
  scene_->Destroy();
  factory_.reset();
  EXPECT_TRUE(weak.expired()) << "the queued task holds the factory only weakly";
  runner_->RunAll();

  // Gone between the halves: the tree is dropped.
  factory_ = std::make_shared<SpatialIndexFactory>(flags_, runner_, nullptr);
  weak = factory_;
  scene_ = std::make_unique<SceneOverFactory>(factory_);
  scene_->Add(TriangleMesh(SolidColored, 4, true));
  // The worker half runs while the factory is alive, so a tree exists by the time its receiver
  // disappears.
  runner_->RunWorkerHalves();
  scene_->Destroy();
  factory_.reset();
  EXPECT_TRUE(weak.expired());
  runner_->RunMainHalves();
}

TEST_F(SpatialIndexFactoryTest, ResultsAfterTheSceneGraphLeftAreDropped) {
  // The scene graph detaches itself when destroyed; the factory lives on (other owners)
  // and must not reach the graph that is gone.
  scene_->Add(TriangleMesh(SolidColored, 4, true));
  // The fixture still holds the factory here, so the task finds it alive and the delivery has to
  // stop at the cleared scene graph pointer.
  scene_->Destroy();
  runner_->RunAll();
  factory_->SetTextureIndex("a.png", SpatialIndexFactory::MakeCoarseIndex(Textured));
  factory_->OnTextureEvicted(TextureInfo("a.png"));
  // The single push comes from adding the element; neither texture call pushes a task.
  EXPECT_EQ(runner_->pushed(), 1);
}

TEST_F(SpatialIndexFactoryTest, TextureIndexGoesToEveryVisibleElementShowingTheTexture) {
  // Three elements show cat.png, one shows another texture and one has none, so matching by URI is
  // tested against both kinds of outsider.
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "cat.png"));
  const ElementId b = scene_->Add(TriangleMesh(Textured, 1, true, "dog.png"));
  const ElementId c = scene_->Add(TriangleMesh(Textured, 1, true, "cat.png"));
  const ElementId d = scene_->Add(TriangleMesh(SolidColored, 1, true));
  const ElementId e = scene_->Add(TriangleMesh(Textured, 1, true, "cat.png"));
  // Hides c completely but leaves e visible to the renderer, to show that partial visibility is
  // enough to receive the index.
  scene_->graph()->SetElementVisibility(c, kVisibilityNone);
  scene_->graph()->SetElementVisibility(e, kVisibilityRenderer);
  // One-triangle meshes are indexed at once, so nothing has been replaced up to here.
  ASSERT_THAT(scene_->IndexBatches(), IsEmpty());

  // A shape of its own, far from every element's triangle.
  const rect shape(3000, 3000, 3100, 3100);
  // The shape starts at (3000, 3000), where x + y is already 6000, well past the 4095 diagonal of
  // the triangles. A hit inside it can only come from the new index.
  factory_->SetTextureIndex("cat.png", std::make_shared<testing::RectIndex>(shape));
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(a, e)));
  RegionQuery renderer_query;
  renderer_query.region = rect(3050, 3050, 3060, 3060);
  // The query asks for renderer visibility because e has no other; the same query then serves both
  // elements.
  renderer_query.visibility = kVisibilityRenderer;
  EXPECT_TRUE(scene_->graph()->IsElementInRegion(a, renderer_query));
  EXPECT_TRUE(scene_->graph()->IsElementInRegion(e, renderer_query));
  EXPECT_FALSE(scene_->Hits(a, kLowerLeft));
  EXPECT_TRUE(scene_->Hits(b, kLowerLeft));
  EXPECT_TRUE(scene_->Hits(d, kLowerLeft));
  // Only visible again can c be probed, and its hit at the lower left shows that its own triangle
  // is still in place.
  scene_->graph()->SetElementVisibility(c, kVisibilityAll);
  EXPECT_TRUE(scene_->Hits(c, kLowerLeft)) << "hidden elements keep their index";

  // Eviction: the elements then showing the texture fall back to the textured coarse
  // square.
  factory_->OnTextureEvicted(TextureInfo("cat.png"));
  ASSERT_EQ(scene_->IndexBatches().size(), 2u);
  // Now that c is visible it is included, although it never received the traced index: eviction
  // goes by the texture shown, not by who was given what.
  EXPECT_THAT(scene_->IndexBatches()[1], ElementsAre(a, c, e));
  // Element e is left out because it is visible to the renderer only, and Hits leaves the
  // visibility of its query at the default.
  for (ElementId id : {a, c}) {
    EXPECT_TRUE(scene_->Hits(id, kLowerLeft));
    EXPECT_TRUE(scene_->Hits(id, kUpperRight4095));
  }
  // The element with the other texture still has its precise triangle and not the square.
  EXPECT_FALSE(scene_->Hits(b, kUpperRight4095));
}

TEST_F(SpatialIndexFactoryTest, EmptyTextureIndexIsIgnored) {
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "cat.png"));
  factory_->SetTextureIndex("cat.png", nullptr);
  EXPECT_THAT(scene_->IndexBatches(), IsEmpty()) << "no element may be left without an index";
  EXPECT_TRUE(scene_->Hits(a, kLowerLeft));
}

TEST_F(SpatialIndexFactoryTest, CoarseHitTestingLeavesTexturesAlone) {
  scene_->Add(TriangleMesh(Textured, 1, true, "cat.png"));
  // The flag is set after the element was added, so the two calls below are what it has to stop.
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, true);
  factory_->SetTextureIndex("cat.png", SpatialIndexFactory::MakeCoarseIndex(Textured));
  factory_->OnTextureEvicted(TextureInfo("cat.png"));
  EXPECT_THAT(scene_->IndexBatches(), IsEmpty());
}

// Results of tasks pushed before coarse hit-testing was switched on still arrive.
TEST_F(SpatialIndexFactoryTest, ElementIndicesArriveWhateverTheFlag) {
  // Added while the flag is off, so the four-triangle mesh does push a task.
  const ElementId id = scene_->Add(TriangleMesh(SolidColored, 4, true));
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, true);
  runner_->RunAll();
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(id)));
}

TEST_F(SpatialIndexFactoryTest, TextureCreatorHandsTheTracedIndexToTheFactory) {
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "dot.png"));
  TexturePixels image;
  image.width = image.height = 9;
  image.pixels.assign(81, 0u);
  // Index 4 * 9 + 4 = 40 is the centre of the 81 pixels. The top byte is the alpha here, so this
  // is the one visible pixel.
  image.pixels[4 * 9 + 4] = 0xFF000000u;
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  runner_->RunAll();
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(a)));
  // The dilated dot covers texels 3..6 of 9, in the middle of the packed square.
  EXPECT_TRUE(scene_->Hits(a, rect(2040, 2040, 2050, 2050)));
  EXPECT_FALSE(scene_->Hits(a, kLowerLeft));
  // Later elements showing the texture are not given the cached index without GL (no
  // texture manager to vouch for the texture): they get their own.
  std::shared_ptr<SpatialIndex> own =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 1, true, "dot.png")));
  EXPECT_TRUE(HitsLowerLeft(*own));

  // A texture with nothing visible hands over an empty index, which changes nothing.
  image.pixels.assign(81, 0x00FFFFFFu);
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  runner_->RunAll();
  // The count stays at the one batch from the first trace, so the element keeps the dot.
  EXPECT_EQ(scene_->IndexBatches().size(), 1u);

  // The factory gone before the worker half: nothing is traced or handed over.
  runner_->PushTask(std::make_shared<TextureRTreeCreator>(factory_, "dot.png", image));
  // The graph is destroyed first because it also holds the factory; otherwise the reset below
  // would not end its life.
  scene_->Destroy();
  factory_.reset();
  runner_->RunAll();
}

// The real runner: the tree is built on its worker thread and handed over on this one.
TEST_F(SpatialIndexFactoryTest, HandOverThroughTheTaskRunner) {
  auto platform = std::make_shared<testing::FakePlatform>();
  auto frame_state = std::make_shared<FrameState>(platform, listener_);
  auto runner = std::make_shared<TaskRunner>(frame_state);
  auto factory = std::make_shared<SpatialIndexFactory>(flags_, runner, nullptr);
  SceneOverFactory scene(factory);
  std::vector<ElementId> ids;
  // Thirty triangles give 90 indices, so each of the five elements needs a task on the worker
  // thread.
  for (int i = 0; i < 5; ++i) ids.push_back(scene.Add(TriangleMesh(SolidColored, 30, true)));
  // A missing delivery then fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (scene.IndexBatches().size() < 5) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    // Finished trees wait until this thread services them, so the loop has to call this and not
    // merely sleep. Each tree arrives as a batch of its own, which is why five batches end the
    // loop.
    runner->ServiceMainThreadTasks();
    std::this_thread::yield();
  }
  std::vector<ElementId> delivered;
  for (const auto& batch : scene.IndexBatches()) {
    delivered.insert(delivered.end(), batch.begin(), batch.end());
  }
  EXPECT_EQ(delivered, ids) << "handed over in push order";
  for (ElementId id : ids) {
    EXPECT_TRUE(scene.Hits(id, kLowerLeft));
    EXPECT_FALSE(scene.Hits(id, kUpperRight4095));
  }
  // With all the tasks delivered, no minimum frame rate may remain requested.
  EXPECT_EQ(frame_state->GetMinFramerate(), 0u);
}

// The texture path over a real GL context and the real texture manager.
class SpatialIndexFactoryGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    // The base class sets up the context first, since the resources need it.
    resources_ = testing::MakeGlResources();
    factory_ = std::make_shared<SpatialIndexFactory>(flags_, runner_, resources_);
    scene_ = std::make_unique<SceneOverFactory>(factory_);
  }
  void TearDown() override {
    // Scene and factory go before the resources because the factory shares ownership of them. The
    // last reference is then dropped here, while the GL context still exists.
    scene_.reset();
    factory_.reset();
    resources_.reset();
    GlContextTest::TearDown();
  }

  TextureManager& textures() { return *resources_->texture_manager; }

  // A 16 x 16 image opaque in its top-right quarter (columns 8-15 of rows 0-7; row 0 is
  // the top), which is the upper-right of the packed square.
  static testing::VectorClientBitmap TopRightQuarter() {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Column 8 of row 7 is opaque, while column 7 or row 8 is already transparent.
        const uint8_t alpha = (x >= 8 && y < 8) ? 255 : 0;
        bytes.insert(bytes.end(), {10, 20, 30, alpha});
      }
    }
    return testing::VectorClientBitmap(16, 16, BITMAP_FORMAT_RGBA_8888, bytes);
  }

  std::shared_ptr<testing::RecordingEngineListener> listener_ =
      std::make_shared<testing::RecordingEngineListener>();
  std::shared_ptr<settings::Flags> flags_ = std::make_shared<settings::Flags>(listener_);
  std::shared_ptr<testing::ManualTaskRunner> runner_ =
      std::make_shared<testing::ManualTaskRunner>();
  std::shared_ptr<GLResourceManager> resources_;
  std::shared_ptr<SpatialIndexFactory> factory_;
  std::unique_ptr<SceneOverFactory> scene_;
};

TEST_F(SpatialIndexFactoryGlTest, AlphaTextureIsTracedCachedAndGivenToItsElements) {
  // Neither texture is loaded yet, so both elements get their one-triangle index at once and no
  // task is pushed.
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "quarter.png"));
  const ElementId plain = scene_->Add(TriangleMesh(Textured, 1, true, "plain.png"));
  EXPECT_EQ(runner_->pushed(), 0);

  // Only a texture marked for alpha hit-testing is traced.
  textures().AddImageData("plain.png", TopRightQuarter(), TextureParams(kPlainImage));
  EXPECT_EQ(runner_->pushed(), 0);
  // Loading notifies the factory within this call, so the push is visible right after it.
  textures().AddImageData("quarter.png", TopRightQuarter(), TextureParams(kAlphaHitTestImage));
  EXPECT_EQ(runner_->pushed(), 1);
  EXPECT_TRUE(scene_->Hits(a, kLowerLeft)) << "unchanged until the task ran";

  runner_->RunAll();
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(a)));
  EXPECT_TRUE(scene_->Hits(a, kUpperRight4095));
  // The element's own triangle covers this corner and the opaque quarter does not, so a miss
  // proves that the traced index replaced it.
  EXPECT_FALSE(scene_->Hits(a, kLowerLeft));
  EXPECT_TRUE(scene_->Hits(plain, kLowerLeft));

  // Lines showing the texture now share the cached index, whatever their mesh, without a
  // task, also while coarse hit-testing is on.
  std::shared_ptr<SpatialIndex> first =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 1, true, "quarter.png")));
  // A mesh of 50 triangles would otherwise push a task. The unchanged push count below shows that
  // the cache answered instead.
  std::shared_ptr<SpatialIndex> second =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 50, true, "quarter.png")));
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, true);
  std::shared_ptr<SpatialIndex> third =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 50, true, "quarter.png")));
  // Switched off again before the eviction further down, which the factory ignores while the flag
  // is on.
  flags_->SetFlag(settings::Flag::kCoarseHitTesting, false);
  // Comparing pointers shows that the lines share one index object and not merely equal ones.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, third);
  EXPECT_EQ(runner_->pushed(), 1);
  EXPECT_TRUE(HitsUpperRight(*first, 4095));
  EXPECT_FALSE(HitsLowerLeft(*first));
  // A plain texture has no cached index: the line's own mesh is indexed.
  std::shared_ptr<SpatialIndex> own =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 1, true, "plain.png")));
  EXPECT_TRUE(HitsLowerLeft(*own));
  EXPECT_FALSE(HitsUpperRight(*own, 4095));

  // Eviction drops the cached index; the element falls back to the coarse square.
  TextureInfo info("quarter.png");
  ASSERT_TRUE(textures().Evict(info));
  ASSERT_EQ(scene_->IndexBatches().size(), 2u);
  EXPECT_THAT(scene_->IndexBatches()[1], ElementsAre(a));
  EXPECT_TRUE(scene_->Hits(a, kLowerLeft));
  EXPECT_TRUE(scene_->Hits(a, kUpperRight4095));
  // A new line is indexed from its own mesh and so misses the upper right, unlike the existing
  // element, which was given the square.
  std::shared_ptr<SpatialIndex> after =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 1, true, "quarter.png")));
  EXPECT_NE(after, first);
  EXPECT_TRUE(HitsLowerLeft(*after));
  EXPECT_FALSE(HitsUpperRight(*after, 4095));
}

TEST_F(SpatialIndexFactoryGlTest, ReloadedTextureIsTracedAgain) {
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "t.png"));
  textures().AddImageData("t.png", TopRightQuarter(), TextureParams(kAlphaHitTestImage));
  runner_->RunAll();
  // Replaced by an image opaque everywhere: the element is found everywhere.
  textures().AddImageData("t.png", testing::VectorClientBitmap::Filled(16, 16, 0x000000FFu),
                          TextureParams(kAlphaHitTestImage));
  // The count is cumulative: one trace for the first image and a second for its replacement.
  EXPECT_EQ(runner_->pushed(), 2);
  runner_->RunAll();
  EXPECT_THAT(scene_->IndexBatches(), ElementsAre(ElementsAre(a), ElementsAre(a)));
  // The first image was transparent in this corner, so the hit must come from the second trace.
  EXPECT_TRUE(scene_->Hits(a, kLowerLeft));
  EXPECT_TRUE(scene_->Hits(a, kUpperRight4095));
}

TEST_F(SpatialIndexFactoryGlTest, TextureWithNothingVisibleIsNotCached) {
  const ElementId a = scene_->Add(TriangleMesh(Textured, 1, true, "clear.png"));
  // In these fill colours the low byte is the alpha, so this is fully transparent white; the pixel
  // words handed to the creator directly carry it in the top byte.
  textures().AddImageData("clear.png", testing::VectorClientBitmap::Filled(8, 8, 0xFFFFFF00u),
                          TextureParams(kAlphaHitTestImage));
  // The task is pushed because the texture is marked for alpha hit-testing; that nothing is
  // visible turns out only when it is traced.
  EXPECT_EQ(runner_->pushed(), 1);
  runner_->RunAll();
  EXPECT_THAT(scene_->IndexBatches(), IsEmpty());
  EXPECT_TRUE(scene_->Hits(a, kLowerLeft));
  // The texture is loaded and marked, so the cache is consulted, but nothing was stored and the
  // line falls back to its own triangle.
  std::shared_ptr<SpatialIndex> index =
      factory_->CreateIndex(Line(TriangleMesh(Textured, 1, true, "clear.png")));
  EXPECT_TRUE(HitsLowerLeft(*index));
  EXPECT_FALSE(HitsUpperRight(*index, 4095));
}

TEST_F(SpatialIndexFactoryGlTest, FactoryLeavesTheTextureManagerWhenDestroyed) {
  // Both owners of the factory are released, so its destructor runs and unregisters it. A listener
  // left behind would be called by the load below after its destruction.
  scene_.reset();
  factory_.reset();
  textures().AddImageData("late.png", TopRightQuarter(), TextureParams(kAlphaHitTestImage));
  EXPECT_EQ(runner_->pushed(), 0);
}

}  // namespace
}  // namespace spatial
}  // namespace corvane
