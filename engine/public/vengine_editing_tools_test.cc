// The editing tools from page commands to the document: a selection moved with the edit
// tool and undone, the page's deselect, the pusher's parameters, and a crop committed as
// the page bounds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/public/vengine.h"
#include "engine/realtime/pusher_tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/scene/graph/scene_graph.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::EngineFixture;
using testing::Rect;

constexpr int kW = 200;
constexpr int kH = 150;
constexpr uint32_t kDown = input::InContact | input::TDown | input::Primary;
constexpr uint32_t kMove = input::InContact | input::Primary;
constexpr uint32_t kUp = input::TUp | input::Primary;

class VEngineEditingToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture_.IsValid());
    proto::Command c;
    *c.mutable_page_bounds() = Rect(0, 0, kW, kH);
    *c.mutable_camera_position() = Rect(0, 0, kW, kH);
    c.mutable_background_color()->set_rgba(0xFFFFFFFF);
    engine().HandleCommand(c);
  }

  VEngine& engine() { return fixture_.engine(); }

  void Command(const std::function<void(proto::Command*)>& fill) {
    proto::Command c;
    fill(&c);
    engine().HandleCommand(c);
  }

  void ChooseTool(proto::ToolParams::ToolType tool) {
    Command([&](proto::Command* c) { c->mutable_tool_params()->set_tool(tool); });
  }

  // A touch at a world point, through the screen (y from the top) the camera shows now.
  void Touch(uint32_t flags, glm::vec2 world) {
    const glm::vec2 screen = engine().GetService<Camera>()->ConvertPoint(
        world, CoordType::kWorldPosition, CoordType::kScreenPosition);
    time_ += 0.05;
    engine().DispatchInput(input::InputType::Touch, 1, flags, time_, screen.x,
                           static_cast<float>(kH) - screen.y);
  }
  // A drag in world units, in steps, one frame after each sample.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 5) {
    Touch(kDown, from);
    engine().Draw();
    for (int i = 1; i <= steps; ++i) {
      Touch(kMove, from + (to - from) * (static_cast<float>(i) / steps));
      engine().Draw();
    }
    Touch(kUp, to);
    engine().Draw();
  }

  proto::ElementBundle Stored(const std::string& uuid) {
    const proto::Snapshot snapshot = fixture_.document()->GetSnapshot(true);
    for (const proto::ElementBundle& b : snapshot.alive_elements()) {
      if (b.uuid() == uuid) return b;
    }
    ADD_FAILURE() << uuid << " is not in the document";
    return proto::ElementBundle();
  }

  EngineFixture fixture_{kW, kH, 72};
  double time_ = 100;
};

// A path added by the page's add-path command, or as a bundle stored with the identity.
class VEngineEditingPathTest : public VEngineEditingToolsTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(VEngineEditingPathTest, ASelectionMovedWithTheEditToolIsOneUndoableChange) {
  if (GetParam()) {
    Command([](proto::Command* c) {
      c->mutable_add_path()->set_uuid("aaaa-0001");
      *c->mutable_add_path()->mutable_path() = testing::SquarePath(10, 10, 40, 0xFF0000FF);
    });
  } else {
    proto::ElementBundle bundle = testing::SquareBundle("aaaa-0001", 0, 0);
    *bundle.mutable_element()->mutable_path() = testing::SquarePath(10, 10, 40, 0xFF0000FF);
    Command([&](proto::Command* c) { *c->mutable_add_element()->mutable_bundle() = bundle; });
  }
  ASSERT_TRUE(fixture_.DrawUntilSceneHas(1));
  ChooseTool(proto::ToolParams::EDIT);
  testing::RecordingHost& host = fixture_.host();
  const std::shared_ptr<SceneGraph> graph = engine().GetService<SceneGraph>();
  // Where the square's centre is drawn.
  auto centre = [&] {
    const glm::mat4 placement =
        graph->GetElementMetadata(graph->UuidToElementId("aaaa-0001")).transform;
    const glm::vec2 mesh_centre(GetMaxCoordinateForFormat(VertFormat::uncompressed) / 2);
    return glm::vec2(placement * glm::vec4(mesh_centre, 0, 1));
  };
  ASSERT_NEAR(centre().x, 30, 0.01f);
  ASSERT_NEAR(centre().y, 30, 0.01f);

  // A rubber band around the square selects it.
  Drag({5, 5}, {60, 60});
  ASSERT_EQ(host.Entries("ToolEventEmitted").size(), 1u);

  // Dragging from inside moves it 50 to the right: one change reaches the page and the
  // document.
  Drag({30, 30}, {80, 30});
  EXPECT_EQ(host.Entries("ElementsMutated"), std::vector<std::string>{"ElementsMutated aaaa-0001"});
  EXPECT_NEAR(centre().x, 80, 0.5f);
  EXPECT_NEAR(centre().y, 30, 0.5f);
  EXPECT_FALSE(host.Entries("UndoRedoStateChanged(1, 0)").empty());
  const proto::Snapshot moved = fixture_.document()->GetSnapshot(true);

  // The page's deselect reports that nothing is selected any more.
  Command([](proto::Command* c) { c->mutable_deselect_all(); });
  EXPECT_EQ(host.Entries("ToolEventEmitted").size(), 2u);

  // Undo puts the square back where it was drawn first, and redo moves it again.
  Command([](proto::Command* c) { c->mutable_undo(); });
  EXPECT_NEAR(centre().x, 30, 0.01f);
  EXPECT_NEAR(centre().y, 30, 0.01f);
  Command([](proto::Command* c) { c->mutable_redo(); });
  EXPECT_NEAR(centre().x, 80, 0.5f);

  // A document loaded from the snapshot taken after the move shows it moved.
  engine().SetDocument(
      std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>(), moved));
  ASSERT_TRUE(fixture_.DrawUntil([&] {
    return fixture_.SceneElementCount() == 1 &&
           graph->UuidToElementId("aaaa-0001") != kInvalidElementId;
  }));
  EXPECT_NEAR(centre().x, 80, 0.5f);
  EXPECT_NEAR(centre().y, 30, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(AddPathOrBundle, VEngineEditingPathTest, ::testing::Bool());

TEST_F(VEngineEditingToolsTest, ThePusherPicksOnlyWhatItsParametersAccept) {
  // Two rectangles, the left one pushable by the first test, the right one by the second.
  auto add = [&](float x, bool a, bool b) {
    Command([&](proto::Command* c) {
      proto::ImageRect* image = c->mutable_image_rect();
      *image->mutable_bounds() = Rect(x, 20, x + 20, 40);
      image->set_uri("tile");
      image->mutable_attributes()->set_pushable_a(a);
      image->mutable_attributes()->set_pushable_b(b);
    });
  };
  add(20, true, false);
  add(120, false, true);
  ASSERT_TRUE(fixture_.DrawUntilSceneHas(2));

  tools::PusherTool* pusher = nullptr;
  ASSERT_TRUE(engine().GetService<ToolController>()->GetTool(ToolType::Pusher, &pusher));
  ChooseTool(proto::ToolParams::PUSHER);
  auto grabs = [&](glm::vec2 at) {
    Touch(kDown, at);
    const bool holding = pusher->Holding();
    Touch(kUp, at);
    engine().Draw();
    return holding;
  };
  // Before any parameters only the first kind is picked.
  EXPECT_TRUE(grabs({30, 30}));
  EXPECT_FALSE(grabs({130, 30}));

  Command([](proto::Command* c) {
    proto::ToolParams* params = c->mutable_tool_params();
    params->set_tool(proto::ToolParams::PUSHER);
    params->mutable_pusher_params()->set_include_pushable_a(false);
    params->mutable_pusher_params()->set_include_pushable_b(true);
  });
  EXPECT_FALSE(grabs({30, 30}));
  EXPECT_TRUE(grabs({130, 30}));
}

TEST_F(VEngineEditingToolsTest, CropModeCommitsTheDraggedRectangleAsThePageBounds) {
  testing::RecordingHost& host = fixture_.host();
  {
    testing::LogCapture log;
    Command([](proto::Command* c) { c->mutable_commit_crop(); });
    EXPECT_TRUE(log.Contains("Attempted to commit crop while it wasn't enabled!"));
  }
  Command([](proto::Command* c) {
    c->mutable_flag_assignment()->set_flag(proto::FlagAssignment::CROP_MODE);
    c->mutable_flag_assignment()->set_enabled(true);
  });
  // The view moves out to show the whole crop limits; let it settle.
  rect last;
  ASSERT_TRUE(fixture_.DrawUntil([&] {
    const rect now = engine().GetService<Camera>()->WorldWindow();
    const bool settled = now == last && now.Width() > kW;
    last = now;
    return settled;
  }));

  // The right edge dragged 50 to the left, then committed: an engine change of the
  // page bounds that reaches the page and the document.
  Drag({kW, kH / 2.0f}, {kW - 50, kH / 2.0f});
  {
    testing::LogCapture log;
    Command([](proto::Command* c) { c->mutable_commit_crop(); });
    EXPECT_FALSE(log.Contains("Attempted to commit crop while it wasn't enabled!"));
  }
  EXPECT_EQ(host.Entries("PageBoundsChanged").size(), 1u);
  const proto::Rect stored = fixture_.document()->GetPageProperties().page_bounds();
  EXPECT_NEAR(stored.max_x(), kW - 50, 2.0f);
  EXPECT_FLOAT_EQ(stored.min_x(), 0);
  EXPECT_FLOAT_EQ(stored.min_y(), 0);
  EXPECT_FLOAT_EQ(stored.max_y(), kH);
}

}  // namespace
}  // namespace corvane
