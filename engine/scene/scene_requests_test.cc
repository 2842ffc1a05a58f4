// The root controller's scene requests on a whole engine.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/rendering/export/image_exporter.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/root_controller.h"
#include "proto/elements.pb.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::LogCapture;

// Each test gets its own engine. The requests go through root_, a borrowed pointer, and the
// results are read back through scene_.
class SceneRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = std::make_unique<EngineFixture>(200, 150, 72);
    ASSERT_TRUE(fixture_->IsValid());
    root_ = fixture_->engine().root_controller();
    scene_ = fixture_->engine().GetService<SceneGraph>();
  }
  void TearDown() override {
    // The test's share of the scene graph is given up first, so that it does not outlive the
    // engine that the fixture tears down.
    scene_.reset();
    fixture_.reset();
  }
  // Lists the scene from bottom to top, which lets the tests check stacking order by comparing
  // vectors.
  std::vector<std::string> SceneUuids() {
    std::vector<ElementId> ids;
    scene_->GetElementIds(kVisibilityAll, &ids);
    std::vector<std::string> uuids;
    for (ElementId id : ids) uuids.push_back(scene_->ElementIdToUuid(id));
    return uuids;
  }

  std::unique_ptr<EngineFixture> fixture_;
  RootController* root_ = nullptr;
  std::shared_ptr<SceneGraph> scene_;
};

TEST_F(SceneRequestsTest, AdditionsArriveInRequestOrderBelowTheirNeighbour) {
  const SourceDetails host = SourceDetails::FromHost(0);
  root_->AddElementBelow(testing::SquareBundle("aaaa-0001", 0, 0), host, "");
  root_->AddElementBelow(testing::SquareBundle("aaaa-0002", 0, 0), host, "");
  // Requested at once: the ids are reserved, the elements are not in the scene yet.
  EXPECT_NE(scene_->UuidToElementId("aaaa-0001"), ElementId());
  EXPECT_TRUE(SceneUuids().empty());
  // Drawing lets the queued additions run, so the tests draw until the expected count is reached
  // before they look at the order.
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(2));
  EXPECT_EQ(SceneUuids(), (std::vector<std::string>{"aaaa-0001", "aaaa-0002"}));
  root_->AddElementBelow(testing::SquareBundle("aaaa-0003", 0, 0), host, "aaaa-0002");
  // An unknown neighbour puts the element on top, with the scene graph's warning.
  LogCapture log;
  root_->AddElementBelow(testing::SquareBundle("aaaa-0004", 0, 0), host, "ffff-0404");
  EXPECT_FALSE(log.Messages(orel::base::kWarning).empty());
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(4));
  // 0003 was placed below 0002 and so stands just before it, while 0004 found no neighbour and
  // went to the end.
  EXPECT_EQ(SceneUuids(),
            (std::vector<std::string>{"aaaa-0001", "aaaa-0003", "aaaa-0002", "aaaa-0004"}));
}

TEST_F(SceneRequestsTest, RemovingAnElementBeforeItArrivesDropsIt) {
  const SourceDetails host = SourceDetails::FromHost(0);
  root_->AddElementBelow(testing::SquareBundle("aaaa-0001", 0, 0), host, "");
  // No frame is drawn between the two requests, so the removal meets an element that is still
  // queued.
  root_->RemoveElement("aaaa-0001", host);
  root_->AddElementBelow(testing::SquareBundle("aaaa-0002", 0, 0), host, "");
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  // The condition never holds, so drawing continues to its limit of 5 and gives a wrongly kept
  // 0001 time to show up.
  fixture_->DrawUntil([] { return false; }, 5);
  EXPECT_EQ(SceneUuids(), std::vector<std::string>{"aaaa-0002"});
}

TEST_F(SceneRequestsTest, SetTransformsPairsByPositionAndRefusesUnequalLists) {
  const SourceDetails host = SourceDetails::FromHost(0);
  root_->AddElementBelow(testing::SquareBundle("aaaa-0001", 0, 0), host, "");
  root_->AddElementBelow(testing::SquareBundle("aaaa-0002", 0, 0), host, "");
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(2));
  const glm::mat4 before =
      scene_->GetElementMetadata(scene_->UuidToElementId("aaaa-0002")).transform;
  {
    LogCapture log;
    root_->SetTransforms({"aaaa-0001", "aaaa-0002"}, {glm::mat4(2.0f)}, host);
    // Comparing the whole list also proves that the refusal logs exactly one error.
    EXPECT_EQ(log.Messages(orel::base::kError),
              std::vector<std::string>{"SetTransforms expected equal sizes. Actual: 2, 1"});
  }
  glm::mat4 moved(1.0f);
  // glm stores columns first, so [3][0] is the x translation. If the unknown uuid were dropped
  // from the list, 0002 would be paired with the identity instead of this matrix.
  moved[3][0] = 7;
  // The unknown uuid is skipped without shifting the pairing.
  root_->SetTransforms({"ffff-0404", "aaaa-0002"}, {glm::mat4(1.0f), moved}, host);
  const glm::mat4 after =
      scene_->GetElementMetadata(scene_->UuidToElementId("aaaa-0002")).transform;
  EXPECT_NE(after, before);
  // Two empty lists have equal sizes, so they pass the check and reach the scene graph with
  // nothing to move.
  root_->SetTransforms({}, {}, host);
}

TEST_F(SceneRequestsTest, ImageRectUuidComesAtOnceTheElementLater) {
  // Clears what start-up logged, so that the entries searched below come from this test's
  // requests.
  fixture_->host().ClearLog();
  ElementAttributes attributes;
  const std::string uuid =
      root_->AddImageRect(rect::FromSides(10, 10, 50, 30), "photo", attributes, 0);
  // A uuid in its usual text form has 32 hex digits and 4 hyphens.
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_TRUE(SceneUuids().empty());
  root_->AddSequencePoint(41);
  ASSERT_TRUE(fixture_->DrawUntilSceneHas(1));
  EXPECT_EQ(SceneUuids(), std::vector<std::string>{uuid});
  // An engine element: the page hears of it, and the sequence point comes after it.
  EXPECT_TRUE(fixture_->DrawUntil(
      [&] { return !fixture_->host().Entries("SequencePointReached(41)").empty(); }));
  const std::vector<std::string>& log = fixture_->host().log();
  ASSERT_GE(log.size(), 2u);
  // Both positions start at the log's size, meaning not found. A missing ElementAdded therefore
  // fails the comparison below, since reached can never exceed that size.
  size_t added = log.size(), reached = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "ElementAdded " + uuid) added = i;
    if (log[i] == "SequencePointReached(41)") reached = i;
  }
  EXPECT_LT(added, reached);
  EXPECT_EQ(fixture_->document()->GetSnapshot(true).alive_elements_size(), 1);
}

TEST_F(SceneRequestsTest, ExportWithoutBoundsShowsWhatTheCameraShows) {
  ExportedImage image;
  // The scene is empty and the test sets no page bounds, so the export falls back to the camera's
  // window.
  root_->ExportImage(100, true, &image);
  const rect window = fixture_->engine().GetService<Camera>()->WorldWindow();
  EXPECT_EQ(image.width, 100u);
  // The wider side gets the full 100 pixels and the other is rounded to the nearest. A window of
  // proportions 4 to 3 gives 75.5, cut to 75, and so 100 * 75 * 4 = 30000 pixel entries.
  EXPECT_EQ(image.height, static_cast<uint32_t>(100 * window.Height() / window.Width() + 0.5f));
  EXPECT_EQ(image.pixels.size(), size_t{image.width} * image.height * 4);
}

}  // namespace
}  // namespace corvane
