#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/input/input_dispatch.h"
#include "engine/public/host/public_events.h"
#include "engine/realtime/edit_tool.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;
using ::testing::ElementsAre;

// The edit tool as the engine builds it, with the full manipulation preview, drawing for
// real into the 64 x 64 pbuffer (world units are pixels, one dp is one pixel).
class EditToolGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    events_->AddEngineListener(listener_.get());
    scene_renderer_ = std::make_shared<DirectRenderer>(graph_, frame_state_, gl_);
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(graph_);
    definitions->Provide<settings::Flags>(flags_);
    definitions->Provide<input::InputDispatch>(std::make_shared<input::InputDispatch>(flags_));
    definitions->Provide<GLResourceManager>(gl_);
    definitions->Provide<FrameState>(frame_state_);
    definitions->Provide<PublicEvents>(events_);
    definitions->Provide<SceneGraphRenderer>(scene_renderer_);
    definitions->Provide<WallClockInterface>(std::make_shared<testing::FakeClock>());
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tool_ = std::make_unique<tools::EditTool>(*registry_);
    tool_->Enable(false);
    tool_->Enable(true);
  }
  void TearDown() override {
    tool_.reset();
    registry_.reset();
    scene_renderer_.reset();
    SceneGlTest::TearDown();
  }

  // The scene, then the tool over it, as the root renderer orders them.
  void DrawFrame() {
    ResetScreen(glm::vec4(1, 1, 1, 1));
    scene_renderer_->Draw(camera_, 0);
    tool_->Update(camera_, 0);
    tool_->Draw(camera_, 0);
  }

  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<PublicEvents> events_ = std::make_shared<PublicEvents>();
  std::shared_ptr<testing::RecordingEngineListener> listener_ =
      std::make_shared<testing::RecordingEngineListener>();
  std::shared_ptr<DirectRenderer> scene_renderer_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<tools::EditTool> tool_;
};

TEST_F(EditToolGlTest, ASelectionIsShownOverAVeilAndDroppingItRestoresTheScene) {
  const ElementId a = AddRect("a", rect(8, 8, 24, 24), glm::vec4(1, 0, 0, 1));
  AddRect("b", rect(40, 40, 56, 56), glm::vec4(0, 0, 1, 1));
  DrawFrame();
  ExpectPixel(16, 16, {255, 0, 0, 255});
  ExpectPixel(48, 48, {0, 0, 255, 255});

  tool_->OnElementsSelected(camera_, {a});
  ASSERT_EQ(listener_->tool_events().size(), 1u);
  EXPECT_TRUE(listener_->tool_events()[0].selection_state().has_selection());
  DrawFrame();
  // The selection is drawn from its picture, on top of the veil.
  ExpectPixel(16, 16, {255, 0, 0, 255});
  // Everything else lies under the veil: 0.45 + 0.5 x what is beneath.
  ExpectPixel(48, 48, {115, 115, 242, 255});
  ExpectPixel(32, 4, {242, 242, 242, 255});

  tool_->Deselect();
  DrawFrame();
  ExpectPixel(16, 16, {255, 0, 0, 255});
  ExpectPixel(48, 48, {0, 0, 255, 255});
  ASSERT_EQ(listener_->tool_events().size(), 2u);
  EXPECT_FALSE(listener_->tool_events()[1].selection_state().has_selection());
}

}  // namespace
}  // namespace corvane
