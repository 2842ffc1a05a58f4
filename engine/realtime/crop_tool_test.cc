#include "engine/realtime/crop_tool.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/camera_controller/pan_handler.h"
#include "engine/input/input_dispatch.h"
#include "engine/realtime/crop_controller.h"
#include "engine/realtime/crop_mode.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/rendering/root_renderer.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "gtest/gtest.h"
#include "test_support/crop_testing.h"
#include "test_support/log_capture.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;

constexpr uint32_t kDown = input::TDown | input::InContact;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

class NullPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool) override {}
};

// A tool of priority 0 that takes every pointer it is offered and keeps the samples.
class GreedyTool : public Tool {
 public:
  explicit GreedyTool(std::shared_ptr<input::InputDispatch> dispatch) : Tool(0) {
    RegisterInputHandler(std::move(dispatch));
  }
  void Draw(const Camera&, double) override {}
  void Enable(bool on) override { Tool::Enable(on); }
  CaptureResult OnInput(const InputData& data, const Camera&) override {
    seen.push_back(data);
    return CaptureResult::kCapture;
  }
  std::vector<InputData> seen;
};

// The crop controller with both of its drivers on one input dispatch, beside a greedy
// tool of lower priority: the page is (200, 200)-(800, 800) on a 1000 x 1000 pixel view
// whose world units are pixels.
class CropDriversTest : public ::testing::Test {
 protected:
  CropDriversTest() : crop_(services_.gl_resources) {
    crop_.page_bounds->SetBounds(rect(200, 200, 800, 800), SourceDetails::FromHost(0));
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<tools::CropController>(crop_.controller);
    definitions->Provide<input::InputDispatch>(services_.dispatch);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tools_ = std::make_shared<ToolController>(std::make_shared<NullPanHandler>(),
                                              services_.flags);
    auto greedy = std::make_unique<GreedyTool>(services_.dispatch);
    greedy_ = greedy.get();
    auto crop_tool = std::make_unique<tools::CropTool>(*registry_);
    crop_tool_ = crop_tool.get();
    tools_->AddTool(ToolType::Line, std::move(greedy));
    tools_->AddTool(ToolType::Crop, std::move(crop_tool));
    tools_->SetToolType(ToolType::Line);
    // Never drawn here: the renderer's other services are not needed.
    root_ = std::make_shared<RootRenderer>(services_.gl_resources, crop_.camera, nullptr,
                                           crop_.page_bounds, tools_, nullptr, nullptr,
                                           nullptr, nullptr);
    crop_mode_ = std::make_unique<CropMode>(crop_.controller, services_.dispatch, root_,
                                            services_.flags);
  }
  ~CropDriversTest() override {
    crop_mode_.reset();
    root_.reset();
    tools_.reset();
    registry_.reset();
  }

  void Dispatch(uint32_t flags, glm::vec2 pos) {
    InputData data = crop_.Sample(flags, pos);
    services_.dispatch->Dispatch(*crop_.camera, data);
  }
  // One finger from `from` to `to`.
  void Drag(glm::vec2 from, glm::vec2 to) {
    Dispatch(kDown, from);
    Dispatch(kMove, to);
    Dispatch(kUp, to);
  }

  testing::ToolServices services_;
  testing::CropServices crop_;
  std::unique_ptr<service::Registry> registry_;
  std::shared_ptr<ToolController> tools_;
  GreedyTool* greedy_ = nullptr;
  tools::CropTool* crop_tool_ = nullptr;
  std::shared_ptr<RootRenderer> root_;
  std::unique_ptr<CropMode> crop_mode_;
};

TEST_F(CropDriversTest, ChoosingTheCropToolEntersCropModeWithMovingAllowed) {
  // Adding the tool disabled it, which left crop mode once.
  EXPECT_FALSE(crop_.controller->enabled());
  EXPECT_FALSE(crop_tool_->Enabled());

  // The image around the page leaves the rectangle room to move.
  crop_.gl_resources->background_state->SetImage(*crop_.gl_resources->texture_manager,
                                                 TextureInfo("image"), rect(0, 0, 1000, 1000));
  crop_.controller->set_move_locked(1);
  tools_->SetToolType(ToolType::Crop);
  EXPECT_TRUE(crop_.controller->enabled());
  EXPECT_EQ(crop_.controller->move_locked(), 0);
  // A touch inside the rectangle moves it through the tool.
  Drag({500, 500}, {450, 550});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(150, 250, 750, 850));
  EXPECT_TRUE(greedy_->seen.empty());

  // Choosing another tool leaves crop mode and returns the view to the page.
  crop_.camera_controller->views.clear();
  tools_->SetToolType(ToolType::Line);
  EXPECT_FALSE(crop_.controller->enabled());
  ASSERT_EQ(crop_.camera_controller->views.size(), 1u);
  EXPECT_EQ(crop_.camera_controller->views[0].window, rect(200, 200, 800, 800));
  EXPECT_EQ(crop_.page_bounds->DisplayBounds(), rect(200, 200, 800, 800));
}

TEST_F(CropDriversTest, TheFlagShowsCropModeOverAnyToolAndOnlyHandlesAreGrabbed) {
  services_.flags->SetFlag(settings::Flag::kCropMode, true);
  EXPECT_TRUE(crop_.controller->enabled());
  EXPECT_EQ(crop_.controller->move_locked(), 1);
  EXPECT_NE(crop_mode_->handler_id(), 0u);
  EXPECT_EQ(tools_->chosen_type(), ToolType::Line);

  // A touch on the top edge drags it ahead of the line tool.
  Drag({500, 800}, {500, 700});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
  EXPECT_TRUE(greedy_->seen.empty());
  // A touch inside is refused by the controller and reaches the tool.
  Drag({500, 500}, {450, 550});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
  EXPECT_FALSE(greedy_->seen.empty());

  // Clearing the flag leaves crop mode and the dispatch.
  greedy_->seen.clear();
  services_.flags->SetFlag(settings::Flag::kCropMode, false);
  EXPECT_FALSE(crop_.controller->enabled());
  EXPECT_EQ(crop_mode_->handler_id(), 0u);
  Drag({500, 700}, {500, 600});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
  EXPECT_EQ(greedy_->seen.size(), 3u);
}

TEST_F(CropDriversTest, RepeatedFlagNotificationsChangeNothing) {
  testing::LogCapture log;
  services_.flags->SetFlag(settings::Flag::kCropMode, true);
  const uint32_t id = crop_mode_->handler_id();
  Drag({500, 800}, {500, 700});
  // The same value again: no second drawable or registration, and the edited rectangle
  // is not rebuilt.
  services_.flags->SetFlag(settings::Flag::kCropMode, true);
  EXPECT_EQ(crop_mode_->handler_id(), id);
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
  services_.flags->SetFlag(settings::Flag::kCropMode, false);
  services_.flags->SetFlag(settings::Flag::kCropMode, false);
  // Other flags are ignored.
  services_.flags->SetFlag(settings::Flag::kAllowRotation, true);
  EXPECT_FALSE(crop_.controller->enabled());
  EXPECT_TRUE(log.Messages(orel::base::kError).empty());
  EXPECT_TRUE(log.Messages(orel::base::kWarning).empty());
}

TEST_F(CropDriversTest, ADisabledCropToolLetsOnlyTheFlagPathReachTheController) {
  // The crop tool is not chosen: its handler refuses, so a touch on a handle goes on.
  EXPECT_TRUE(crop_tool_->RefuseAllNewInput());
  crop_.controller->SetEnabled(true);
  Drag({500, 800}, {500, 700});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
  EXPECT_EQ(greedy_->seen.size(), 3u);
  crop_.controller->SetEnabled(false);

  services_.flags->SetFlag(settings::Flag::kCropMode, true);
  Drag({500, 800}, {500, 700});
  EXPECT_EQ(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
  EXPECT_EQ(greedy_->seen.size(), 3u);
}

// The crop services as the engine's registry makes them, each from its dependencies.
TEST(CropServicesTest, TheRegistryMakesTheControllerAndCropModeFromTheirDependencies) {
  testing::ToolServices services;
  testing::CropServices crop(services.gl_resources);
  auto root = std::make_shared<RootRenderer>(services.gl_resources, crop.camera, nullptr,
                                             crop.page_bounds, nullptr, nullptr, nullptr,
                                             nullptr, nullptr);
  auto definitions = std::make_unique<service::DefinitionList>();
  definitions->Provide<CameraController>(crop.camera_controller);
  definitions->Provide<Camera>(crop.camera);
  definitions->Provide<PageBounds>(crop.page_bounds);
  definitions->Provide<GLResourceManager>(services.gl_resources);
  definitions->Provide<IEngineListener>(crop.engine_listener);
  definitions->Provide<FrameState>(crop.frame_state);
  definitions->Provide<AnimationController>(crop.animations);
  definitions->Provide<input::InputDispatch>(services.dispatch);
  definitions->Provide<RootRenderer>(root);
  definitions->Provide<settings::Flags>(services.flags);
  definitions->Define<tools::CropController, tools::CropController, CameraController, Camera,
                      PageBounds, GLResourceManager, IEngineListener, FrameState,
                      AnimationController>();
  definitions->Define<CropMode, CropMode, tools::CropController, input::InputDispatch,
                      RootRenderer, settings::Flags>();
  service::Registry registry(std::move(definitions));

  auto controller = registry.Get<tools::CropController>();
  services.flags->SetFlag(settings::Flag::kCropMode, true);
  EXPECT_TRUE(controller->enabled());
  EXPECT_NE(registry.Get<CropMode>()->handler_id(), 0u);
  // Without page bounds the crop rectangle is the view; the page's commit-crop command
  // makes it the page.
  controller->Commit();
  EXPECT_EQ(crop.page_bounds->Bounds(), rect(0, 0, 1000, 1000));
  EXPECT_EQ(crop.page_listener->bounds_changes.size(), 1u);
}

}  // namespace
}  // namespace corvane
