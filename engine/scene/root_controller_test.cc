/*
 * Runs a real root controller over the default service definitions on a GL test context, from
 * construction to teardown. Make builds the controller, and Get fetches services from its
 * registry, so the tests look at the same objects that the controller drives. For the frame test
 * an update loop, a drawable and a frame listener write into one shared log, whose order is the
 * order of the steps in a frame. The last test sends a pen stroke through input, worker thread and
 * renderer and reads the pixels back.
 */
#include "engine/scene/root_controller.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/brushes/brushes.h"
#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/input/input_dispatch.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/public/default_definitions.h"
#include "engine/public/host/public_events.h"
#include "engine/realtime/crop_tool.h"
#include "engine/realtime/edit_tool.h"
#include "engine/realtime/filter_chooser_tool.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/pusher_tool.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/realtime/magic_eraser.h"
#include "engine/realtime/query_tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/update_loop.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/stringprintf.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/recording_input_handler.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// The one log of the frame test; the update loop is made by the registry.
std::vector<std::string>* g_frame_log = nullptr;

// The log exists between SetUp and TearDown of the fixture; a note made outside that time is
// dropped.
void Note(const std::string& text) {
  if (g_frame_log != nullptr) g_frame_log->push_back(text);
}

// An update loop that writes what it is given and what the frame looks like then.
class RecordingUpdateLoop : public UpdateLoop {
 public:
  RecordingUpdateLoop(std::shared_ptr<Camera> camera, std::shared_ptr<FrameState> frame_state)
      : camera_(std::move(camera)), frame_state_(std::move(frame_state)) {}
  // Does not call the base class, so a test with this loop sees the controller's calls without the
  // work of a real update.
  void Update(float target_fps, double time) override {
    // The two booleans print as 0 or 1, and %g drops trailing zeros, so a rate of 60 reads "60" in
    // the expected lines.
    Note(StringPrintf("update rate=%g time=%g in_frame=%d flipped=%d", target_fps, time,
                      frame_state_->IsInFrame(), camera_->IsYFlipped()));
  }

 private:
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<FrameState> frame_state_;
};

class NotingDrawable : public IDrawable {
 public:
  void Draw(const Camera& camera, double time) override {
    Note(StringPrintf("draw time=%g flipped=%d", time, camera.IsYFlipped()));
  }
};

class NotingFrameListener : public FrameStateListener {
 public:
  explicit NotingFrameListener(FrameState* frame_state) : frame_state_(frame_state) {}
  void OnFrameEnd() override {
    // Reads the camera kept by the frame state, which shows whether the flip was already undone
    // when the frame ended.
    Note(StringPrintf("frame end flipped=%d", frame_state_->GetLastFrameCamera()->IsYFlipped()));
  }

 private:
  // Not owned. In the test the shared pointer is declared before the listener and so outlives it.
  FrameState* frame_state_;
};

// A root controller over the default definitions on a real GL context.
class RootControllerTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    g_frame_log = &log_;
  }
  void TearDown() override {
    // The controller goes while the GL context still exists, and the log pointer is cleared only
    // after it, so that a note made during its destruction still has a log to go to.
    engine_events_.reset();
    root_.reset();
    g_frame_log = nullptr;
    GlContextTest::TearDown();
  }

  // Tests that replace a service pass their own definitions, since the registry takes them over
  // here. With reshape set to false the controller is left as its constructor made it.
  void Make(std::unique_ptr<service::DefinitionList> definitions = MakeDefaultServiceDefinitions(),
            bool reshape = true) {
    root_ = std::make_unique<RootController>(platform_, std::move(definitions));
    // Borrowed from the controller, so it is valid only as long as root_ is.
    registry_ = root_->registry();
    // The engine applies a viewport before its first frame.
    if (reshape) root_->Reshape(64, 64);
    engine_events_ = std::make_unique<testing::RecordingEngineListener>();
    // Attached after the first Reshape, so events of that frame end are not recorded.
    registry_->Get<PublicEvents>()->AddEngineListener(engine_events_.get());
  }
  template <typename T>
  std::shared_ptr<T> Get() {
    return registry_->Get<T>();
  }
  // The plain pointer stays valid after the temporary shared pointer is gone, because the
  // controller holds a reference of its own.
  ToolController* tools() { return Get<ToolController>().get(); }

  std::vector<std::string> log_;
  // Exists before Make, so a test can set it up or put another platform in its place first.
  std::shared_ptr<testing::FakePlatform> platform_ = std::make_shared<testing::FakePlatform>();
  std::unique_ptr<RootController> root_;
  service::Registry* registry_ = nullptr;
  std::unique_ptr<testing::RecordingEngineListener> engine_events_;
};

TEST_F(RootControllerTest, ProvidesThePlatformAndCreatesTheToolsWithTheLineToolChosen) {
  // A Reshape would set the size, and the (0, 0) checked below is the value before the first one.
  Make(MakeDefaultServiceDefinitions(), /*reshape=*/false);
  EXPECT_EQ(Get<IPlatform>().get(), platform_.get());

  LineTool* line = nullptr;
  QueryTool* query = nullptr;
  tools::EditTool* edit = nullptr;
  MagicEraser* eraser = nullptr;
  FilterChooserTool* filter = nullptr;
  tools::PusherTool* pusher = nullptr;
  tools::CropTool* crop = nullptr;
  ASSERT_TRUE(tools()->GetTool(ToolType::Line, &line));
  ASSERT_TRUE(tools()->GetTool(ToolType::Query, &query));
  ASSERT_TRUE(tools()->GetTool(ToolType::Edit, &edit));
  ASSERT_TRUE(tools()->GetTool(ToolType::MagicEraser, &eraser));
  ASSERT_TRUE(tools()->GetTool(ToolType::FilterChooser, &filter));
  ASSERT_TRUE(tools()->GetTool(ToolType::Pusher, &pusher));
  ASSERT_TRUE(tools()->GetTool(ToolType::Crop, &crop));
  EXPECT_EQ(tools()->chosen_type(), ToolType::Line);
  EXPECT_EQ(tools()->ActiveTool(), line);
  EXPECT_TRUE(line->Enabled());
  // Choosing the line tool must leave the other six disabled; two enabled tools would both want
  // the same input.
  for (Tool* other : std::vector<Tool*>{query, edit, eraser, filter, pusher, crop}) {
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->Enabled());
  }
  // NoTool keeps the controller's own tool; the bounds have none.
  Tool* none = nullptr;
  EXPECT_TRUE(tools()->GetTool(ToolType::NoTool, &none));
  EXPECT_FALSE(tools()->GetTool(ToolType::MinTool, &none));
  EXPECT_FALSE(tools()->GetTool(ToolType::MaxTool, &none));

  EXPECT_NE(root_->scene_helper(), nullptr);
  EXPECT_EQ(root_->size(), glm::ivec2(0, 0));
  EXPECT_FALSE(root_->flip_y());
  EXPECT_FALSE(root_->tool_params().has_tool());
}

TEST_F(RootControllerTest, DrawRunsTheFrameInOrderAndFlipsOnlyTheRendererWhileFlag8IsSet) {
  std::unique_ptr<service::DefinitionList> definitions = MakeDefaultServiceDefinitions();
  // The types after the implementation name its constructor arguments in order, camera first and
  // then frame state. This has to happen before Make moves the definitions away.
  definitions->Define<UpdateLoop, RecordingUpdateLoop, Camera, FrameState>();
  Make(std::move(definitions));
  auto frame_state = Get<FrameState>();
  NotingFrameListener frame_listener(frame_state.get());
  frame_state->AddListener(&frame_listener);
  Get<RootRenderer>()->AddDrawable(std::make_shared<NotingDrawable>(), kRenderLayer3);
  root_->Reshape(64, 64);
  // Reshape ends a frame as well, which the listener notes, so the log is emptied before the frame
  // under test.
  log_.clear();

  platform_->SetTargetFPS(60);
  root_->Draw(10.5);
  // The time passes through unchanged to the update and the drawable, and in_frame=1 shows that
  // FrameStart came before the update.
  EXPECT_THAT(log_, ElementsAre("update rate=60 time=10.5 in_frame=1 flipped=0",
                                "draw time=10.5 flipped=0", "frame end flipped=0"));
  EXPECT_FALSE(frame_state->IsInFrame());
  EXPECT_EQ(frame_state->GetFrameTime(), 10.5);

  // Flag 8 takes effect at the next frame; the flip is undone within the same Draw.
  Get<settings::Flags>()->SetFlag(settings::Flag::kFlipY, true);
  EXPECT_TRUE(root_->flip_y());
  EXPECT_FALSE(Get<Camera>()->IsYFlipped());
  log_.clear();
  platform_->SetTargetFPS(30);
  root_->Draw(11.0);
  // The flipped values read 0, 1, 0: the flip begins after the update and is over before the frame
  // ends.
  EXPECT_THAT(log_, ElementsAre("update rate=30 time=11 in_frame=1 flipped=0",
                                "draw time=11 flipped=1", "frame end flipped=0"));
  EXPECT_FALSE(Get<Camera>()->IsYFlipped());

  // No frames needed: the update loop is given 0.
  Get<settings::Flags>()->SetFlag(settings::Flag::kFlipY, false);
  log_.clear();
  // A target rate of 0 is handed on as it is and does not keep Draw from running the whole frame.
  platform_->SetTargetFPS(0);
  root_->Draw(12.0);
  EXPECT_THAT(log_, ElementsAre("update rate=0 time=12 in_frame=1 flipped=0",
                                "draw time=12 flipped=0", "frame end flipped=0"));
}

TEST_F(RootControllerTest, ReshapeAppliesANewSizeAndAlwaysEndsTheFrameAndReappliesTheView) {
  Make();
  auto camera = Get<Camera>();
  auto frame_state = Get<FrameState>();
  testing::RecordingInputHandler pointers(Get<input::InputDispatch>());
  testing::LogCapture logs;

  // Only the height differs from the 64 x 64 set by Make, which is enough to count as a new size.
  root_->Reshape(64, 48);
  EXPECT_EQ(root_->size(), glm::ivec2(64, 48));
  EXPECT_EQ(camera->ScreenDim(), glm::ivec2(64, 48));
  EXPECT_EQ(Get<SceneGraphRenderer>()->GetSize(), glm::ivec2(64, 48));

  // A pointer in contact is cancelled by a size change.
  InputData down;
  down.type = input::InputType::Touch;
  down.id = 1;
  down.flags = input::TDown | input::InContact | input::Primary;
  down.pressure = -1.0f;
  down.time = 1.0;
  Get<input::InputDispatch>()->Dispatch(*camera, down);
  // Drops the record of the press itself, so the one event expected next can only come from the
  // resize.
  pointers.seen.clear();
  root_->Reshape(32, 32);
  ASSERT_EQ(pointers.seen.size(), 1u);
  EXPECT_TRUE(pointers.seen[0].data.flags & input::Cancel);
  EXPECT_EQ(camera->ScreenDim(), glm::ivec2(32, 32));

  // The same size again: nothing cancelled or resized, but the frame still ends (a queued
  // sequence point is reported) and the view goes through the camera controller.
  Get<PageBounds>()->SetBounds(rect(0, 0, 100, 100), SourceDetails::FromEngine());
  // Taken before Reshape, because Reshape moves the window and the expected value is computed from
  // the old one.
  const rect window_before = camera->WorldWindow();
  frame_state->AddSequencePoint(7);
  engine_events_->Clear();
  // Puts a pointer in contact again. Without one, an empty record after Reshape would say nothing
  // about whether contacts are left alone.
  Get<input::InputDispatch>()->Dispatch(*camera, down);
  pointers.seen.clear();
  root_->Reshape(32, 32);
  EXPECT_TRUE(pointers.seen.empty());
  EXPECT_EQ(camera->ScreenDim(), glm::ivec2(32, 32));
  EXPECT_THAT(engine_events_->log(), ::testing::Contains("SequencePointReached(7)"));
  // With page bounds the camera controller puts the window where the page allows.
  const rect expected =
      static_cast<DefaultCameraController*>(Get<CameraController>().get())->ConstrainView(
          window_before);
  // The constraint has to move the window, or the comparisons below would pass even if the view
  // were never applied again.
  ASSERT_NE(expected, window_before);
  EXPECT_NEAR(camera->WorldWindow().Left(), expected.Left(), 1e-3);
  EXPECT_NEAR(camera->WorldWindow().Bottom(), expected.Bottom(), 1e-3);
  EXPECT_NEAR(camera->WorldWindow().Width(), expected.Width(), 1e-3);
  EXPECT_TRUE(logs.Messages(orel::base::kError).empty());
}

TEST_F(RootControllerTest, SetPPIChangesTheCameraOnlyWhenTheValueDiffers) {
  Make();
  auto camera = Get<Camera>();
  // The rows run in order on one camera. 72 comes twice to cover an equal value, and 96 follows
  // the NaN to cover a NaN on the stored side, which compares unequal to anything and so must not
  // block the change.
  const struct {
    float ppi;
    bool nan_after;
    float after;
  } cases[] = {
      {160.0f, false, 160.0f},
      {72.0f, false, 72.0f},
      {72.0f, false, 72.0f},
      {std::numeric_limits<float>::quiet_NaN(), true, 0},
      {96.0f, false, 96.0f},
  };
  for (const auto& c : cases) {
    root_->SetPPI(c.ppi);
    if (c.nan_after) {
      EXPECT_TRUE(std::isnan(camera->GetPpi()));
    } else {
      EXPECT_EQ(camera->GetPpi(), c.after);
    }
  }
}

// A brush of -1 leaves the field unset, which the line tool refuses and the other tools do not
// need.
proto::ToolParams Params(int tool, uint32_t rgba = 0x336699ff, int brush = -1) {
  proto::ToolParams params;
  params.set_tool(static_cast<proto::ToolParams::ToolType>(tool));
  params.set_rgba(rgba);
  if (brush >= 0) params.set_brush_type(static_cast<proto::ToolParams::BrushType>(brush));
  return params;
}

TEST_F(RootControllerTest, SetToolParamsRefusesToolsOutsideOneToEight) {
  Make();
  // MinTool, and MaxTool (9) as the page sends it: the schema keeps an unknown tool
  // number out of the field, so it reads as 0 too.
  proto::ToolParams max_tool;
  ASSERT_TRUE(max_tool.ParseFromString(std::string("\x08\x09\x10\x05", 4)));
  // All three read as tool number 0, the last because nothing is set in it at all.
  const proto::ToolParams cases[] = {Params(0), max_tool, proto::ToolParams()};
  for (const proto::ToolParams& params : cases) {
    // Made anew for each case, so the exact lists below hold the messages of that case only.
    testing::LogCapture logs;
    root_->SetToolParams(params);
    EXPECT_THAT(logs.Messages(orel::base::kWarning), ElementsAre("0 not in (MinTool, 9)"));
    EXPECT_THAT(logs.Messages(orel::base::kError), ElementsAre("Invalid tool 0"));
    EXPECT_EQ(tools()->chosen_type(), ToolType::Line);
    // The constructor stores no parameters, so an unset tool shows that no refused message was
    // kept.
    EXPECT_FALSE(root_->tool_params().has_tool());
  }
}

TEST_F(RootControllerTest, SetToolParamsChoosesTheToolAndAppliesColourAndBrush) {
  Make();
  LineTool* line = nullptr;
  ASSERT_TRUE(tools()->GetTool(ToolType::Line, &line));

  // Another tool: chosen and stored, no brush needed.
  root_->SetToolParams(Params(4));
  EXPECT_EQ(tools()->chosen_type(), ToolType::Query);
  EXPECT_EQ(root_->tool_params().tool(), 4);

  // The line tool with a brush type and a size in pixels.
  proto::ToolParams params = Params(1, 0xff000080, 1);
  params.mutable_line_size()->set_stroke_width(7.0f);
  params.mutable_line_size()->set_units(proto::LineSize::POINTS);
  testing::LogCapture logs;
  root_->SetToolParams(params);
  EXPECT_TRUE(logs.Messages(orel::base::kError).empty());
  EXPECT_EQ(tools()->chosen_type(), ToolType::Line);
  EXPECT_EQ(root_->tool_params().SerializeAsString(), params.SerializeAsString());
  BrushParams expected = GetBrushParams(1, false);
  // The two widths are 0 here, while the controller passes its real ones. The sizes must agree all
  // the same, which holds because a size in points does not depend on them.
  ASSERT_TRUE(ReadLineSize(params.line_size(), 0.0f, Get<Camera>()->GetPpi(), 0.0f, 1, false,
                           &expected));
  EXPECT_EQ(line->brush().size, expected.size);
  EXPECT_EQ(line->brush().size_units, expected.size_units);
}

TEST_F(RootControllerTest, SetToolParamsChoosesEveryToolNumberOneToEight) {
  Make();
  for (int number = 1; number <= 8; ++number) {
    SCOPED_TRACE(number);
    // Number 1 is the line tool, which would fail without a brush type and then not be stored.
    const proto::ToolParams params = Params(number, 0x11223344, number == 1 ? 1 : -1);
    root_->SetToolParams(params);
    EXPECT_EQ(tools()->chosen_type(), static_cast<ToolType>(number));
    Tool* chosen = nullptr;
    ASSERT_TRUE(tools()->GetTool(static_cast<ToolType>(number), &chosen));
    // Compares the objects too, since the right type number alone does not show that the
    // controller switched to that tool.
    EXPECT_EQ(tools()->ChosenTool(), chosen);
    EXPECT_EQ(root_->tool_params().tool(), params.tool());
  }
}

TEST_F(RootControllerTest, SetToolParamsFailuresOfTheLineToolKeepTheStoredParameters) {
  Make();
  root_->SetToolParams(Params(4));
  // Kept as bytes, so that the later comparison covers the whole message and not just the tool
  // number.
  const std::string stored = root_->tool_params().SerializeAsString();

  proto::ToolParams negative = Params(1, 0x11223344, 2);
  negative.mutable_line_size()->set_stroke_width(-1.0f);
  negative.mutable_line_size()->set_units(proto::LineSize::POINTS);
  proto::ToolParams bad_animation = Params(1, 0x11223344, 2);
  bad_animation.mutable_linear_path_animation()->set_target_rgba(0xff0000ff);
  bad_animation.mutable_linear_path_animation()->set_animation_seconds(61.0);

  const struct {
    const char* what;
    proto::ToolParams params;
    const char* error;
  } cases[] = {
      {"no brush type", Params(1), "Line tool missing brush type!"},
      {"negative size", negative, "Failed to parse line size proto"},
      {"animation too long", bad_animation, "Failed to parse linear path animation proto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the query tool back before each case. The line tool found afterwards was then chosen by
    // the failing call, and the stored message is known to be tool 4.
    root_->SetToolParams(Params(4));
    testing::LogCapture logs;
    root_->SetToolParams(c.params);
    const std::vector<std::string> errors = logs.Messages(orel::base::kError);
    ASSERT_FALSE(errors.empty());
    // The readers may log errors of their own first; the controller's message comes after them.
    EXPECT_EQ(errors.back(), c.error);
    // The tool choice stays applied; the stored parameters do not change.
    EXPECT_EQ(tools()->chosen_type(), ToolType::Line);
    EXPECT_EQ(root_->tool_params().SerializeAsString(), stored);
  }
}

TEST_F(RootControllerTest, FlagFourReappliesStoredParametersOnlyForBrushEleven) {
  Make();
  auto flags = Get<settings::Flags>();
  LineTool* line = nullptr;
  ASSERT_TRUE(tools()->GetTool(ToolType::Line, &line));

  // Brush 2 stored: a pen flag change leaves the chosen tool alone.
  root_->SetToolParams(Params(1, 0xffffffff, 2));
  // Goes past SetToolParams, so the stored message still names the line tool. If the flag ran it
  // again, the chosen type would jump back to Line.
  tools()->SetToolType(ToolType::Query);
  flags->SetFlag(settings::Flag::kStylusDetected, true);
  EXPECT_EQ(tools()->chosen_type(), ToolType::Query);

  // Brush 11 stored: the whole stored parameters run again, tool choice included, with
  // the brush variant of the new flag value.
  flags->SetFlag(settings::Flag::kStylusDetected, false);
  root_->SetToolParams(Params(1, 0xffffffff, 11));
  // Fixes the variant without the pen, so the change checked below has a known start.
  EXPECT_EQ(line->brush().modifier_kind, GetBrushParams(11, false).modifier_kind);
  tools()->SetToolType(ToolType::Query);
  flags->SetFlag(settings::Flag::kStylusDetected, true);
  EXPECT_EQ(tools()->chosen_type(), ToolType::Line);
  // The two variants must differ, or the next check would hold even if the brush had not been read
  // again.
  ASSERT_NE(GetBrushParams(11, true).modifier_kind, GetBrushParams(11, false).modifier_kind);
  EXPECT_EQ(line->brush().modifier_kind, GetBrushParams(11, true).modifier_kind);

  // Other flags change nothing here.
  tools()->SetToolType(ToolType::Query);
  flags->SetFlag(settings::Flag::kAllowRotation, true);
  EXPECT_EQ(tools()->chosen_type(), ToolType::Query);
  EXPECT_FALSE(root_->flip_y());
}

TEST_F(RootControllerTest, DecorationForwardersAndWhichOfThemAskForAFrame) {
  Make();
  auto frame_state = Get<FrameState>();
  root_->Draw(1.0);  // Ends any start-up poke.
  root_->Draw(2.0);
  // The frame rate asked for is 0 once things are at rest, so a later 30 can only come from the
  // calls below.
  ASSERT_EQ(frame_state->GetMinFramerate(), 0u);

  root_->SetPageBorder("border.png", 2.0f);
  EXPECT_TRUE(Get<PageBorder>()->HasBorder());
  EXPECT_EQ(Get<PageBorder>()->scale(), 2.0f);
  root_->ClearPageBorder();
  EXPECT_FALSE(Get<PageBorder>()->HasBorder());
  // Neither border call poked the frame state.
  EXPECT_EQ(frame_state->GetMinFramerate(), 0u);

  proto::GridInfo grid;
  grid.set_uri("grid.png");
  grid.set_size(20.0f);
  root_->SetGrid(grid);
  EXPECT_TRUE(Get<GridManager>()->HasGrid());
  // The poke in SetGrid raises the rate from 0 to 30.
  EXPECT_EQ(frame_state->GetMinFramerate(), 30u);
  root_->Draw(3.0);
  root_->ClearGrid();
  EXPECT_FALSE(Get<GridManager>()->HasGrid());
  EXPECT_EQ(frame_state->GetMinFramerate(), 30u);

  root_->SetOutOfBoundsColor(glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(Get<RootRenderer>()->out_of_bounds_color(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(RootControllerTest, DestructionReleasesEveryServiceAndStopsTheWorker) {
  Make();
  // Weak pointers watch the services without keeping them alive; a shared pointer held here would
  // make the checks at the end fail.
  std::weak_ptr<FrameState> frame_state = Get<FrameState>();
  std::weak_ptr<ITaskRunner> task_runner = Get<ITaskRunner>();
  std::weak_ptr<ToolController> tool_controller = Get<ToolController>();
  std::weak_ptr<settings::Flags> flags = Get<settings::Flags>();
  // The task holds the frame state and is not waited for. The frame state can expire only if the
  // task, run or not, is released with the worker.
  Get<ITaskRunner>()->PushTask(std::make_shared<SequencePointTask>(1, Get<FrameState>()));
  // Points into the controller and would dangle once root_ is reset.
  registry_ = nullptr;
  engine_events_.reset();
  root_.reset();
  EXPECT_TRUE(frame_state.expired());
  EXPECT_TRUE(task_runner.expired());
  EXPECT_TRUE(tool_controller.expired());
  EXPECT_TRUE(flags.expired());
}

// The host's screen binding: framebuffer 0 of the test context.
class ScreenPlatform : public testing::FakePlatform {
 public:
  void BindScreen() override {
    FakePlatform::BindScreen();
    // The pointer is null until the test has the graphics manager, and until then a bind does only
    // what the fake platform does.
    if (gm != nullptr) gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Not owned; it belongs to the engine's GL resources and is valid while they live.
  orel::gfx::GraphicsManager* gm = nullptr;
};

// The whole engine on real GL: a pen stroke through the input dispatch reaches the line
// tool that the root controller made and chose, is drawn live, becomes an element on the
// worker thread, and the root controller's frames draw it where the pen went.
TEST_F(RootControllerTest, AStrokeThroughTheLineToolIsDrawnByTheRootController) {
  auto screen = std::make_shared<ScreenPlatform>();
  // Must happen before Make, which hands platform_ to the controller. The local pointer keeps the
  // derived type, so gm can be set later.
  platform_ = screen;
  Make();
  // The graphics manager comes from the registry, so it can be given to the platform only after
  // Make.
  screen->gm = Get<GLResourceManager>()->graphics_manager.Get();
  auto camera = Get<Camera>();
  auto dispatch = Get<input::InputDispatch>();
  auto scene_graph = Get<SceneGraph>();
  root_->SetPPI(72.0f);
  root_->Reshape(64, 64);
  Get<PageBounds>()->SetBounds(camera->WorldWindow(), SourceDetails::FromEngine());
  // The same size again, which sends the view through the camera controller now that there are
  // page bounds.
  root_->Reshape(64, 64);
  // Opaque black outside the page cannot be mistaken for the blue of the stroke.
  root_->SetOutOfBoundsColor(glm::vec4(0, 0, 0, 1));

  proto::ToolParams params = Params(1, 0x0000ffff, 3);
  // The width is in world units, so it belongs to the page and follows the camera.
  params.mutable_line_size()->set_stroke_width(3.0f);
  params.mutable_line_size()->set_units(proto::LineSize::WORLD_UNITS);
  root_->SetToolParams(params);
  ASSERT_EQ(root_->tool_params().tool(), 1);

  // Screen pixels along a wave across the middle of the screen.
  auto path = [](int i) {
    const float t = static_cast<float>(i) / 99;
    // Runs from (8, 32) at i = 0 to (56, 32) at i = 99. Near i = 25 it peaks at about (20, 42),
    // and the whole wave stays inside the 64 x 64 screen.
    return glm::vec2(8 + 48 * t, 32 + 10 * std::sin(6.2831855f * t));
  };
  auto blue_at = [&](glm::vec2 p) {
    const std::vector<uint8_t> px =
        testing::ReadPixel(screen->gm, static_cast<int>(std::lround(p.x)),
                           static_cast<int>(std::lround(p.y)));
    // Limits instead of an exact colour leave room for blending at the stroke's edges.
    return px[2] > 200 && px[0] < 60 && px[1] < 60;
  };

  double time = 100.0;
  InputData last;
  for (int i = 0; i < 100; ++i) {
    InputData d;
    d.type = input::InputType::Pen;
    d.id = 1;
    d.flags = input::InContact;
    if (i == 0) d.flags |= input::TDown;
    // Replaces the contact flag instead of adding to it: the last sample is the lift and no longer
    // in contact.
    if (i == 99) d.flags = input::TUp;
    d.screen_pos = path(i);
    // The samples are made by hand, so the world position has to be worked out here from the
    // camera as it is now.
    d.world_pos = camera->ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                       CoordType::kWorldPosition);
    // Pixels to centimetres at 72 pixels per inch: 36 pixels are half an inch, or 1.27 cm.
    d.cm_pos = d.screen_pos * (2.54f / camera->GetPpi());
    time += 1.0 / 120;
    d.time = time;
    d.pressure = 0.5f;
    // Links a sample to the one before it; the first has no predecessor and gets null.
    d.SetLastData(i == 0 ? nullptr : &last);
    last = d;
    dispatch->Dispatch(*camera, d);
    // Draws after samples 9, 19 and so on up to 89. The frame for i = 59 is therefore on the
    // screen when the check below reads it, and the frames after the lift are left to the loop
    // further down.
    if (i % 10 == 9 && i < 99) root_->Draw(time);
    if (i == 59) {
      // Live: what the pen drew so far is on the screen, the rest not yet.
      EXPECT_TRUE(blue_at(path(20)));
      EXPECT_TRUE(blue_at(path(40)));
      EXPECT_FALSE(blue_at(path(95)));
    }
  }

  // Frames until the worker's result is in the scene (bounded: a lost task fails here).
  std::vector<ElementId> ids;
  // The element is made on another thread, so its arrival takes an unknown number of frames. Draw
  // is called on each round so that finished work can enter the scene.
  for (int n = 0; n < 5000 && ids.empty(); ++n) {
    time += 0.01;
    root_->Draw(time);
    scene_graph->GetElementIds(kVisibilityAll, &ids);
    if (ids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One stroke must give exactly one element.
  ASSERT_EQ(ids.size(), 1u);
  // Let the scene renderer finish its incremental work, then look.
  for (int n = 0; n < 20; ++n) root_->Draw(time += 0.02);
  // The samples cover both ends, both bends and the middle of the wave.
  for (int i : {5, 25, 50, 75, 95}) {
    EXPECT_TRUE(blue_at(path(i))) << i;
    // Nine pixels off the line is well clear of a thin stroke. At i = 50 the wave is near y =
    // 31.7, so the pixel read is near 40.7.
    EXPECT_FALSE(blue_at(path(i) + glm::vec2(0, 9))) << i;
  }
  // A corner the pen never came near, to rule out a screen filled with blue.
  EXPECT_FALSE(blue_at(glm::vec2(2, 2)));
}

}  // namespace
}  // namespace corvane
