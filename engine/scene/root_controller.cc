/*
 * Builds the engine from the host's platform and the service definitions, then drives it through
 * the service references it fetched from the registry. Draw runs a frame, Reshape and SetPPI
 * follow the viewport, and SetToolParams turns a tool message into the chosen tool, its colour and
 * its brush. The last message that was applied to the end is kept in tool_params_, and a change of
 * the stylus flag can send it through SetToolParams again. The flip flag only sets flip_y_, which
 * the next Draw reads.
 */
#include "engine/scene/root_controller.h"

#include <utility>

#include "engine/brushes/brushes.h"
#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/colors/colors.h"
#include "engine/input/input_dispatch.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/public/host/iplatform.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/realtime/crop_mode.h"
#include "engine/realtime/crop_tool.h"
#include "engine/realtime/edit_tool.h"
#include "engine/realtime/filter_chooser_tool.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/magic_eraser.h"
#include "engine/realtime/pusher_tool.h"
#include "engine/realtime/query_tool.h"
#include "engine/realtime/tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/frame_state/framerate_limiter.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/unsafe_scene_helper.h"
#include "engine/scene/update_loop.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/log.h"
#include "engine/util/security.h"
#include "engine/util/time/timing_stat.h"
#include "engine/util/time/wall_clock.h"

namespace corvane {

namespace {

// The brush whose variant follows the pen flag.
constexpr int32_t kPenDependentBrush = 11;

std::string SizeText(glm::ivec2 size) { return StringPrintf("(%d, %d)", size.x, size.y); }

}  // namespace

RootController::RootController(std::shared_ptr<IPlatform> platform,
                               std::unique_ptr<service::DefinitionList> definitions) {
  SLOG(kLogHost, "ORV_DEBUG=0");
  // Has to come before the registry is made, because the definitions are moved into it on the next
  // line.
  definitions->Provide<IPlatform>(std::move(platform));
  registry_ = std::make_unique<service::Registry>(std::move(definitions));

  input_dispatch_ = registry_->Get<input::InputDispatch>();
  tool_controller_ = registry_->Get<ToolController>();
  frame_state_ = registry_->Get<FrameState>();
  scene_graph_renderer_ = registry_->Get<SceneGraphRenderer>();
  camera_controller_ = registry_->Get<CameraController>();
  platform_ = registry_->Get<IPlatform>();
  camera_ = registry_->Get<Camera>();
  scene_graph_ = registry_->Get<SceneGraph>();
  page_bounds_ = registry_->Get<PageBounds>();
  gl_resources_ = registry_->Get<GLResourceManager>();
  task_runner_ = registry_->Get<ITaskRunner>();
  root_renderer_ = registry_->Get<RootRenderer>();
  clock_ = registry_->Get<WallClockInterface>();
  update_loop_ = registry_->Get<UpdateLoop>();
  grid_manager_ = registry_->Get<GridManager>();
  page_border_ = registry_->Get<PageBorder>();
  flags_ = registry_->Get<settings::Flags>();
  crop_mode_ = registry_->Get<CropMode>();

  // From here on a flag change can reach OnFlagChanged and through it SetToolParams, which use the
  // references fetched above.
  flags_->AddListener(this);

  draw_timer_ = std::make_unique<TimingStat>(clock_, "draw time");
  blit_timer_ = std::make_unique<TimingStat>(clock_, "blit time");

  CreateTools();

  scene_helper_ = std::make_unique<UnsafeSceneHelper>(this);
  framerate_limiter_ = std::make_unique<FramerateLimiter>(*registry_);
}

// The resets mirror the constructor's fetches in reverse. A service reference added there needs
// its reset here too, or it would still hold its service when registry_ is reset.
RootController::~RootController() {
  SLOG(kLogTasks, "RootController dealloc");
  crop_mode_.reset();
  flags_.reset();
  page_border_.reset();
  grid_manager_.reset();
  update_loop_.reset();
  clock_.reset();
  root_renderer_.reset();
  task_runner_.reset();
  gl_resources_.reset();
  page_bounds_.reset();
  scene_graph_.reset();
  camera_.reset();
  platform_.reset();
  camera_controller_.reset();
  scene_graph_renderer_.reset();
  frame_state_.reset();
  tool_controller_.reset();
  input_dispatch_.reset();

  tool_params_.Clear();
  framerate_limiter_.reset();
  blit_timer_.reset();
  draw_timer_.reset();
  registry_.reset();
  scene_helper_.reset();
}

void RootController::CreateTools() {
  tool_controller_->AddTool(ToolType::Line, std::make_unique<LineTool>(*registry_));
  tool_controller_->AddTool(ToolType::Query, std::make_unique<QueryTool>(*registry_));
  tool_controller_->AddTool(ToolType::Edit, std::make_unique<tools::EditTool>(*registry_));
  tool_controller_->AddTool(ToolType::MagicEraser, MagicEraser::Create(*registry_));
  tool_controller_->AddTool(ToolType::FilterChooser,
                            std::make_unique<FilterChooserTool>(*registry_));
  tool_controller_->AddTool(ToolType::Pusher, std::make_unique<tools::PusherTool>(*registry_));
  tool_controller_->AddTool(ToolType::Crop, std::make_unique<tools::CropTool>(*registry_));
  // Comes last because the line tool must have been added before it can be chosen.
  tool_controller_->SetToolType(ToolType::Line);
}

void RootController::Draw(double time) {
  SLOG(kLogRendering, "rootcontroller draw started");
  frame_state_->FrameStart(time);
  draw_timer_->Begin();

  // Runs after FrameStart and before the flip, so the update works inside the frame with an
  // unflipped camera.
  update_loop_->Update(static_cast<float>(platform_->GetTargetFPS()), time);

  // The flip is put on the shared camera for the root renderer alone. RecalculateMatrices takes it
  // off again before FrameEnd is given the camera; without that the flip would carry over into
  // input and the next update.
  if (flip_y_) camera_->FlipY();
  blit_timer_->Begin();
  root_renderer_->Draw(time);
  blit_timer_->End();
  if (flip_y_) camera_->RecalculateMatrices();

  frame_state_->FrameEnd(*camera_);
  draw_timer_->End();
  SLOG(kLogRendering, "scene draw loop exiting");
}

void RootController::SetPPI(float ppi) {
  // Exact comparison; a NaN on either side counts as a change.
  if (!(camera_->GetPpi() == ppi)) camera_->SetPpi(ppi);
}

void RootController::Reshape(int32_t width, int32_t height) {
  const glm::ivec2 new_size(width, height);
  // Before the first call size_ is (0, 0), so a first Reshape(0, 0) counts as no change.
  if (new_size != size_) {
    SLOG(kLogGLResources, "reshape - size changing %s->%s", SizeText(size_).c_str(),
         SizeText(new_size).c_str());
    size_ = new_size;
    // Pointers are lifted while the camera still has the old screen size, the one their contacts
    // were made in.
    input_dispatch_->ForceAllUp(*camera_);
    camera_->SetScreenDim(glm::vec2(static_cast<float>(width), static_cast<float>(height)));
  }
  // These steps run for a repeated size as well: 32 x 32 after 32 x 32 skips the block above, yet
  // the frame ends here without a FrameStart and the view goes through the camera controller
  // again.
  frame_state_->FrameEnd(*camera_);
  scene_graph_renderer_->Resize(size_);
  camera_controller_->SetView(camera_->WorldWindow());
}

void RootController::SetToolParams(const proto::ToolParams& params) {
  const int32_t tool = static_cast<int32_t>(params.tool());
  // Both ends are excluded: 1 to 8 pass, while 0 and 9 return before the tool, the colour or
  // tool_params_ is touched.
  if (!(kMinTool < tool && tool < kMaxTool)) {
    util::ReportOutOfRange(util::RangeForm::kOpen, StringPrintf("%d", tool), "MinTool",
                           StringPrintf("%d", kMaxTool));
    SLOG(kLogError, "Invalid tool %d", tool);
    return;
  }
  tool_controller_->SetToolType(static_cast<ToolType>(tool));
  // A number without a tool leaves the earlier choice; its colour is not given to that.
  Tool* chosen = tool_controller_->ChosenTool();
  if (chosen != nullptr && tool_controller_->chosen_type() == static_cast<ToolType>(tool)) {
    chosen->SetColor(UintToVec4RGBA(params.rgba()));
  }

  // A pusher message without pusher parameters still chooses the tool but passes it no new
  // settings.
  if (tool == static_cast<int32_t>(ToolType::Pusher) && params.has_pusher_params()) {
    tools::PusherTool* pusher = nullptr;
    if (tool_controller_->GetTool<tools::PusherTool>(ToolType::Pusher, &pusher) &&
        pusher != nullptr) {
      pusher->SetPusherToolParams(params.pusher_params());
    }
  }

  if (tool == static_cast<int32_t>(ToolType::Line)) {
    // The tool and its colour are already applied at this point. This return and the two below
    // leave them so and skip only the brush and tool_params_.
    if (!params.has_brush_type()) {
      SLOG(kLogError, "Line tool missing brush type!");
      return;
    }
    const bool pen = flags_->GetFlag(settings::Flag::kStylusDetected);
    const int32_t brush_type = static_cast<int32_t>(params.brush_type());
    BrushParams brush = GetBrushParams(brush_type, pen);
    const float screen_width = static_cast<float>(camera_->ScreenDim().x);
    // With a page 100 units wide on a 64-pixel screen this is 100; without page bounds it is 64.
    const float page_width =
        page_bounds_->HasBounds() ? page_bounds_->DisplayBounds().Width() : screen_width;
    // This reader and the animation reader below write to the local brush, so a value that fails
    // half way never reaches the line tool.
    if (params.has_line_size() &&
        !ReadLineSize(params.line_size(), screen_width, camera_->GetPpi(), page_width,
                      brush_type, pen, &brush)) {
      SLOG(kLogError, "Failed to parse line size proto");
      return;
    }
    if (params.has_linear_path_animation() &&
        !ReadLinearPathAnimation(params.linear_path_animation(), &brush)) {
      SLOG(kLogError, "Failed to parse linear path animation proto");
      return;
    }
    LineTool* line_tool = nullptr;
    if (tool_controller_->GetTool<LineTool>(ToolType::Line, &line_tool) && line_tool != nullptr) {
      line_tool->SetBrushParams(brush);
    }
  }
  // No return was taken above, so what OnFlagChanged may apply again later has been accepted once.
  tool_params_.CopyFrom(params);
}

void RootController::OnFlagChanged(settings::Flag flag, bool value) {
  if (flag == settings::Flag::kFlipY) {
    flip_y_ = value;
  } else if (flag == settings::Flag::kStylusDetected) {
    // Looks at the stored message and not at the chosen tool, so a tool chosen directly on the
    // controller since then is replaced by the stored one.
    if (static_cast<int32_t>(tool_params_.brush_type()) == kPenDependentBrush) {
      // A copy, because SetToolParams writes tool_params_ while it still holds its argument by
      // reference.
      const proto::ToolParams stored = tool_params_;
      SetToolParams(stored);
    }
  }
}

void RootController::SetOutOfBoundsColor(const glm::vec4& color) {
  root_renderer_->SetOutOfBoundsColor(color);
}

// Unlike the grid setters, this does not poke the frame state; the border shows in the next frame
// drawn for another reason.
void RootController::SetPageBorder(const std::string& uri, float scale) {
  page_border_->SetBorder(uri, scale);
}

void RootController::ClearPageBorder() { page_border_->ClearBorder(); }

void RootController::SetGrid(const proto::GridInfo& grid) {
  grid_manager_->SetGrid(grid);
  // Asks for a frame, so that the grid appears even when nothing else is changing.
  frame_state_->Poke();
}

void RootController::ClearGrid() {
  grid_manager_->ClearGrid();
  frame_state_->Poke();
}

}  // namespace corvane
