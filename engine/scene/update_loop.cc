/*
 * Runs the work of one frame in a fixed order and gives the renderer, which comes last, whatever
 * time is left. The frame's budget follows from the target rate and is measured from the start of
 * the update. The steps share one camera, and the deadline and the timer share one clock.
 */
#include "engine/scene/update_loop.h"

#include <algorithm>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/time/timing_stat.h"
#include "engine/util/time/wall_clock.h"

namespace corvane {

namespace {
// The least time the renderer gets, and what the rest of the frame keeps of its interval.
constexpr double kMinBudget = 0.001;
constexpr double kFrameReserve = -0.006;
}  // namespace

// The timer is built from the member `clock_`, as the parameter has been moved from by then;
// `clock_` must therefore stay declared before `update_timer_`.
DefaultUpdateLoop::DefaultUpdateLoop(std::shared_ptr<AnimationController> animation_controller,
                                     std::shared_ptr<ITaskRunner> task_runner,
                                     std::shared_ptr<SceneGraph> scene_graph,
                                     std::shared_ptr<ToolController> tool_controller,
                                     std::shared_ptr<SceneGraphRenderer> scene_graph_renderer,
                                     std::shared_ptr<Camera> camera,
                                     std::shared_ptr<WallClockInterface> clock,
                                     std::shared_ptr<ParticleManager> particle_manager)
    : animation_controller_(std::move(animation_controller)),
      task_runner_(std::move(task_runner)),
      scene_graph_(std::move(scene_graph)),
      tool_controller_(std::move(tool_controller)),
      scene_graph_renderer_(std::move(scene_graph_renderer)),
      camera_(std::move(camera)),
      clock_(std::move(clock)),
      particle_manager_(std::move(particle_manager)),
      update_timer_(std::make_unique<TimingStat>(clock_, "update time")) {}

// Releases in the reverse of the constructor's order, the timer before the clock it uses. Each
// reset gives up only this loop's share.
DefaultUpdateLoop::~DefaultUpdateLoop() {
  update_timer_.reset();
  particle_manager_.reset();
  clock_.reset();
  camera_.reset();
  scene_graph_renderer_.reset();
  tool_controller_.reset();
  scene_graph_.reset();
  task_runner_.reset();
  animation_controller_.reset();
}

// Above about 143 frames per second the interval is under 0.007 and the minimum applies: at 200,
// 0.005 - 0.006 is negative and becomes 0.001.
double DefaultUpdateLoop::Budget(float target_fps) {
  // At rate 0 the quotient is +infinity: no limit.
  return std::max(kMinBudget, 1.0 / static_cast<double>(target_fps) + kFrameReserve);
}

void DefaultUpdateLoop::Update(float target_fps, double time) {
  // The deadline starts now, so the unbounded steps count against the renderer's time.
  const Deadline deadline{clock_, Budget(target_fps), clock_->CurrentTime()};
  update_timer_->Begin();
  animation_controller_->UpdateAnimations();
  task_runner_->ServiceMainThreadTasks();
  scene_graph_->Update(*camera_);
  tool_controller_->Update(*camera_, time);
  particle_manager_->Update(time);
  scene_graph_renderer_->Update(deadline, *camera_, time);
  update_timer_->End();
}

}  // namespace corvane
