/*
 * Renders a push into a real GL surface and reads pixels back, to check that the held element is
 * drawn at its pushed position and that nothing is drawn afterwards. The fixture supplies the
 * tool's services through a registry, adds a red square and feeds one finger's samples straight to
 * the tool. Only DrawOverlay is called after the screen is cleared, so the pixels checked come
 * from the tool and not from the scene.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/input/input_dispatch.h"
#include "engine/public/host/iengine_listener.h"
#include "engine/realtime/pusher_tool.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

// The pusher drawing the element it holds, for real into the 64 x 64 pbuffer (world
// units are pixels).
class PusherToolGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(graph_);
    definitions->Provide<settings::Flags>(flags_);
    definitions->Provide<input::InputDispatch>(std::make_shared<input::InputDispatch>(flags_));
    definitions->Provide<IEngineListener>(engine_listener_);
    definitions->Provide<GLResourceManager>(gl_);
    definitions->Provide<FrameState>(frame_state_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tool_ = std::make_unique<tools::PusherTool>(*registry_);
    tool_->Enable(false);
    tool_->Enable(true);
  }
  void TearDown() override {
    // The tool goes before the registry it was made from, and both go before the base fixture is
    // torn down.
    tool_.reset();
    registry_.reset();
    SceneGlTest::TearDown();
  }

  // A red square that the pusher may push.
  ElementId AddPushableRect(const std::string& uuid, const rect& r) {
    const ElementId id = Reserve(uuid);
    auto line = std::make_unique<ProcessedLine>(id);
    line->AddLod(testing::RectMesh(r, glm::vec4(1, 0, 0, 1)), VertexColored, 1.0f);
    line->attributes.pushable_a = true;
    // The shape is stored in the element's own coordinates, so the world rectangle is taken back
    // through the inverse of its transform.
    factory_->SetShape(id, r.Transform(glm::inverse(line->transform)));
    graph_->AddStroke(std::move(line), testing::MakeSerialized(uuid, id), ElementId());
    return id;
  }

  void Feed(uint32_t flags, glm::vec2 pos, double t) {
    InputData data;
    data.type = input::InputType::Touch;
    data.id = 1;
    data.flags = flags | input::Primary;
    data.pointers_down = data.Get(input::InContact) ? 1 : 0;
    data.world_pos = data.screen_pos = pos;
    data.cm_pos = camera_.ConvertPoint(pos, CoordType::kWorldDistance, CoordType::kCentimeters);
    // Each sample carries the previous position and time, so a series of calls describes a
    // continuous drag.
    data.last_world_pos = data.last_screen_pos = last_pos_;
    data.last_cm_pos =
        camera_.ConvertPoint(last_pos_, CoordType::kWorldDistance, CoordType::kCentimeters);
    data.time = t;
    data.last_time = last_time_;
    last_pos_ = pos;
    last_time_ = t;
    tool_->OnInput(data, camera_);
  }

  std::shared_ptr<settings::Flags> flags_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<tools::PusherTool> tool_;
  glm::vec2 last_pos_{0, 0};
  double last_time_ = 0;
};

TEST_F(PusherToolGlTest, TheHeldElementIsDrawnWhereTheFingerHasPushedIt) {
  AddPushableRect("a", rect(8, 8, 24, 24));
  // Starts the history at the down itself; otherwise the first sample would seem to come from (0,
  // 0).
  last_pos_ = glm::vec2(16, 16);
  Feed(input::InContact | input::TDown, {16, 16}, 0);
  ASSERT_TRUE(tool_->Holding());
  Feed(input::InContact, {36, 26}, 0.1);
  Feed(input::InContact, {46, 36}, 0.2);
  ResetScreen();
  tool_->DrawOverlay(camera_, 0);
  // Moved 30 right and 20 up.
  ExpectPixel(46, 36, {255, 0, 0, 255});
  // The square from (8, 8) to (24, 24) now covers (38, 28) to (54, 44), so this point is just
  // inside its lower-left corner.
  ExpectPixel(39, 29, {255, 0, 0, 255});
  // Inside the square's old place, which must be blank now.
  ExpectPixel(12, 12, {0, 0, 0, 0});
  // Nothing more once the push has ended.
  Feed(input::TUp, {46, 36}, 0.3);
  ResetScreen();
  tool_->DrawOverlay(camera_, 0);
  // This was the centre of the pushed square; the lift has disabled the manipulation tool, so the
  // overlay leaves it blank.
  ExpectPixel(46, 36, {0, 0, 0, 0});
}

}  // namespace
}  // namespace corvane
