#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/line/tip/tip_model.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "gtest/gtest.h"
#include "test_support/manual_task_runner.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

const Rgba kNone = {0, 0, 0, 0};
const Rgba kBlue = {0, 0, 255, 255};

// A straight segment of `n` points from `from` along x (screen pixels), radius 4.
FatLine Segment(glm::vec2 from, int n) {
  FatLine line(glm::vec2(4, 4), 20, kRoundTip);
  line.set_vertex_modifier([](const vertex&, float, double, float, vertex* v,
                              std::vector<vertex>*) { v->color = glm::vec4(0, 0, 1, 1); });
  for (int i = 0; i < n; ++i) {
    line.Extrude(vertex(from.x + 5.0f * static_cast<float>(i), from.y), 0.01 * i, false, false);
  }
  line.BuildEndCap();
  return line;
}

// The data sink over a real scene graph on the 64 x 64 pbuffer, its tasks run by hand.
class LineToolDataSinkGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    runner_ = std::make_shared<testing::ManualTaskRunner>();
    sink_ = std::make_unique<LineToolDataSink>(graph_, gl_, frame_state_, runner_);
  }
  void TearDown() override {
    sink_.reset();
    runner_.reset();
    SceneGlTest::TearDown();
  }

  // Hands over one segment whose pixels map to the world by `matrix`; its mesh is the
  // segment's own triangles.
  void Accept(const FatLine& segment, const glm::mat4& matrix) {
    Tessellator tessellator;
    ASSERT_TRUE(tessellator.Tessellate(segment, true));
    auto mesh = std::make_unique<Mesh>(tessellator.mesh());
    mesh->object_matrix = matrix;
    auto points = std::make_unique<InputPoints>();
    for (const FatLinePoint& p : segment.pts()) {
      points->AddInputSample(glm::vec2(matrix * glm::vec4(p.position(), 0, 1)), p.time);
    }
    sink_->Accept({segment}, std::move(points), std::move(mesh), VertexColored,
                  LineConversionFlags());
  }

  std::vector<ElementId> Ids() {
    std::vector<ElementId> ids;
    graph_->GetElementIds(kVisibilityAll, &ids);
    return ids;
  }

  std::shared_ptr<testing::ManualTaskRunner> runner_;
  std::unique_ptr<LineToolDataSink> sink_;
};

TEST_F(LineToolDataSinkGlTest, TheStrokeStaysDrawnFromHandOverUntilItsElementHasLanded) {
  DirectRenderer renderer(graph_, frame_state_, gl_);
  // Pixels to world: halved and moved up by 20, so the segment along pixel y = 24 from
  // x = 20 to 100 lands at world y = 32, x 10..50.
  glm::mat4 matrix(0.5f);
  matrix[3] = glm::vec4(0, 20, 0, 1);
  Accept(Segment({20, 24}, 17), matrix);

  ASSERT_EQ(runner_->pushed(), 1);
  ASSERT_EQ(graph_->GetDrawables().size(), 1u);
  EXPECT_TRUE(Ids().empty());
  renderer.Draw(camera_, 0);
  EXPECT_EQ(Pixel(30, 32), kBlue);
  EXPECT_EQ(Pixel(30, 40), kNone);

  runner_->RunAll();
  graph_->Update(camera_);
  const std::vector<ElementId> ids = Ids();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(graph_->GetDrawables().empty());
  const std::string uuid = graph_->ElementIdToUuid(ids[0]);
  EXPECT_TRUE(std::regex_match(
      uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << uuid;
  ASSERT_EQ(element_listener_->added.size(), 1u);
  EXPECT_EQ(element_listener_->added[0].bundle.uuid(), uuid);
  EXPECT_TRUE(element_listener_->added[0].bundle.element().has_stroke());

  ResetScreen();
  renderer.Draw(camera_, 0);
  for (int x : {12, 30, 48}) {
    EXPECT_EQ(Pixel(x, 32), kBlue) << x;
    EXPECT_EQ(Pixel(x, 38), kNone) << x;
  }
  EXPECT_EQ(Pixel(5, 32), kNone);
  EXPECT_EQ(Pixel(56, 32), kNone);
}

TEST_F(LineToolDataSinkGlTest, TwoStrokesGetTwoUuidsAndLandFirstInFirstOut) {
  Accept(Segment({10, 10}, 5), glm::mat4(1.0f));
  Accept(Segment({10, 50}, 5), glm::mat4(1.0f));
  EXPECT_EQ(runner_->pushed(), 2);
  EXPECT_EQ(graph_->GetDrawables().size(), 2u);
  runner_->RunAll();
  ASSERT_EQ(element_listener_->added.size(), 2u);
  const std::string first = element_listener_->added[0].bundle.uuid();
  const std::string second = element_listener_->added[1].bundle.uuid();
  EXPECT_NE(first, second);
  // Ids are reserved at hand-over, in order: the first stroke handed over landed first,
  // and each went on top.
  EXPECT_LT(graph_->UuidToElementId(first), graph_->UuidToElementId(second));
  EXPECT_EQ(element_listener_->added[0].below_uuid, "");
  EXPECT_EQ(element_listener_->added[1].below_uuid, "");
}

}  // namespace
}  // namespace corvane
