/*
 * Drives a DefaultUpdateLoop whose animation, task runner, update listener, tools and renderer
 * append lines to one shared log, so the order of a frame's steps can be read back. The particle
 * manager writes no line; its effect shows in the particle count inside the renderer's line. Time
 * comes from a fake clock that the animation moves forward, which lets the renderer's deadline be
 * checked by exact arithmetic. The fixture wires everything up and leaves one expired particle
 * mesh, then each test calls Update and reads the log or the deadlines the renderer recorded.
 */
#include "engine/scene/update_loop.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/realtime/tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/stringprintf.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Each step of the loop names itself in one log; the animation takes `animation_cost`
// seconds of clock time.
class StepAnimation : public Animation {
 public:
  // Log and clock are borrowed and must outlive the animation.
  StepAnimation(std::vector<std::string>* log, testing::FakeClock* clock, double cost)
      : log_(log), clock_(clock), cost_(cost) {}

 protected:
  void UpdateImpl(double time) override {
    log_->push_back(StringPrintf("animation %.1f", time));
    // A deadline started after the animations would not include this time, and the renderer would
    // still see its full budget.
    clock_->Advance(cost_);
  }

 private:
  std::vector<std::string>* log_;
  testing::FakeClock* clock_;
  double cost_;
};

class StepTaskRunner : public ITaskRunner {
 public:
  explicit StepTaskRunner(std::vector<std::string>* log) : log_(log) {}
  // A pushed task is dropped, neither run nor kept, so nothing here can wait for a task's result.
  void PushTask(std::shared_ptr<Task>) override {}
  void ServiceMainThreadTasks() override { log_->push_back("tasks"); }

 private:
  std::vector<std::string>* log_;
};

class StepUpdateListener : public UpdateListener {
 public:
  explicit StepUpdateListener(std::vector<std::string>* log) : log_(log) {}
  // The line has no time because the listener is handed only the camera.
  void Update(const Camera&) override { log_->push_back("scene graph"); }

 private:
  std::vector<std::string>* log_;
};

// Two of these are registered at once, so the name in the line tells them apart.
class StepTool : public Tool {
 public:
  StepTool(std::string name, std::vector<std::string>* log)
      : Tool(0), name_(std::move(name)), log_(log) {}
  void Draw(const Camera&, double) override {}
  // Logs without asking whether the tool is enabled; the line appears whenever the controller
  // calls it.
  void Update(const Camera&, double time) override {
    log_->push_back(StringPrintf("tool %s %.1f", name_.c_str(), time));
  }
  void Enable(bool on) override { Tool::Enable(on); }
  input::CaptureResult OnInput(const InputData&, const Camera&) override {
    return input::CaptureResult::kNone;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Fills the ToolController's pan handler argument; switching one-finger panning does nothing here.
class NoPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool) override {}
};

// Records the deadline it is given and how many particles were still alive then.
class StepRenderer : public SceneGraphRenderer {
 public:
  StepRenderer(std::vector<std::string>* log, const ParticleManager* particles)
      : log_(log), particles_(particles) {}
  void Draw(const Camera&, double) override {}
  void Update(const Deadline& deadline, const Camera&, double time) override {
    // The meshes are counted during the call, not after the frame, so the number shows whether
    // expired particles were removed before the renderer's turn.
    log_->push_back(StringPrintf("renderer %.1f particles=%d", time,
                                 static_cast<int>(particles_->live_meshes().size())));
    budgets.push_back(deadline.budget);
    starts.push_back(deadline.start);
    // Must be read now: the time left depends on the clock at this moment.
    time_left.push_back(deadline.TimeLeft());
  }
  void Resize(glm::ivec2) override {}
  glm::ivec2 GetSize() const override { return glm::ivec2(0, 0); }
  void Invalidate() override {}
  void SyncPoint(const Camera&, double) override {}

  // The three vectors grow together, one entry for each Update call.
  std::vector<double> budgets;
  std::vector<double> starts;
  std::vector<double> time_left;

 private:
  std::vector<std::string>* log_;
  const ParticleManager* particles_;
};

class DefaultUpdateLoopTest : public ::testing::Test {
 protected:
  // Shorter than the budget at 60 fps, so some time is still left when the renderer runs.
  static constexpr double kAnimationCost = 0.004;

  DefaultUpdateLoopTest() {
    // The clock reads 1000 while the frame time is 100, so a deadline started from the frame time
    // would fail the check of its start.
    clock_ = std::make_shared<testing::FakeClock>(1000.0);
    platform_ = std::make_shared<testing::FakePlatform>();
    engine_listener_ = std::make_shared<testing::RecordingEngineListener>();
    frame_state_ = std::make_shared<FrameState>(platform_, engine_listener_);
    animations_ = std::make_shared<AnimationController>(frame_state_);
    task_runner_ = std::make_shared<StepTaskRunner>(&log_);
    element_listener_ = std::make_shared<testing::RecordingElementListener>();
    scene_graph_ = std::make_shared<SceneGraph>(
        nullptr, element_listener_, std::make_shared<testing::FakeSpatialIndexFactory>());
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    tool_controller_ =
        std::make_shared<ToolController>(std::make_shared<NoPanHandler>(), flags_);
    particles_ = std::make_shared<ParticleManager>(nullptr, frame_state_);
    renderer_ = std::make_shared<StepRenderer>(&log_, particles_.get());
    camera_ = std::make_shared<Camera>();
    loop_ = std::make_unique<DefaultUpdateLoop>(animations_, task_runner_, scene_graph_,
                                                tool_controller_, renderer_, camera_, clock_,
                                                particles_);

    animation_ = std::make_unique<StepAnimation>(&log_, clock_.get(), kAnimationCost);
    // The controller gets a raw pointer; the fixture keeps the animation itself.
    animations_->AddAnimation(animation_.get());
    scene_graph_->AddUpdateListener(&update_listener_);
    tool_controller_->AddTool(ToolType::Line, std::make_unique<StepTool>("line", &log_));
    tool_controller_->AddTool(ToolType::Query, std::make_unique<StepTool>("query", &log_));
    // Selecting the line tool leaves the query tool disabled, which the order test needs to show
    // that disabled tools are updated too.
    tool_controller_->SetToolType(ToolType::Line);
    frame_state_->FrameStart(kTime);
    // A particle mesh that expired a second before the frame.
    particles_->StartParticleMesh();
    // That is time 99 against an update at 100.
    particles_->CommitParticleMesh(kTime - 1.0);
  }

  static constexpr double kTime = 100.0;
  // Declared first and so destroyed last, because the runner, listener, tools and renderer hold
  // raw pointers to it.
  std::vector<std::string> log_;
  std::shared_ptr<testing::FakeClock> clock_;
  std::shared_ptr<testing::FakePlatform> platform_;
  std::shared_ptr<testing::RecordingEngineListener> engine_listener_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<AnimationController> animations_;
  std::shared_ptr<StepTaskRunner> task_runner_;
  std::shared_ptr<testing::RecordingElementListener> element_listener_;
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<ToolController> tool_controller_;
  std::shared_ptr<ParticleManager> particles_;
  std::shared_ptr<StepRenderer> renderer_;
  std::shared_ptr<Camera> camera_;
  std::unique_ptr<DefaultUpdateLoop> loop_;
  std::unique_ptr<StepAnimation> animation_;
  // Built before the constructor body runs, so its address can be registered there.
  StepUpdateListener update_listener_{&log_};
};

TEST_F(DefaultUpdateLoopTest, RunsEveryStepOnceInOrderWithTheRendererLast) {
  // Read before the update, since the animation moves the clock during it.
  const double start = clock_->CurrentTime();
  loop_->Update(60.0f, kTime);

  // One line each for animation, tasks, scene graph and renderer, and two for the tools. The
  // assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(log_.size(), 6u);
  EXPECT_EQ(log_[0], "animation 100.0");
  EXPECT_EQ(log_[1], "tasks");
  EXPECT_EQ(log_[2], "scene graph");
  // Every tool, the disabled one too, in no fixed order.
  EXPECT_THAT(std::vector<std::string>(log_.begin() + 3, log_.begin() + 5),
              ::testing::UnorderedElementsAre("tool line 100.0", "tool query 100.0"));
  // The expired particle mesh went before the renderer ran.
  EXPECT_EQ(log_[5], "renderer 100.0 particles=0");

  // The deadline started before the animation, whose time counts against the budget.
  ASSERT_EQ(renderer_->starts.size(), 1u);
  EXPECT_EQ(renderer_->starts[0], start);
  // About 0.0106667 - 0.004 = 0.0066667 seconds remain at 60 fps.
  EXPECT_NEAR(renderer_->time_left[0], renderer_->budgets[0] - kAnimationCost, 1e-9);
}

TEST_F(DefaultUpdateLoopTest, BudgetFollowsTheTargetRate) {
  // The rows close in on the rate where the floor takes over: 1 / rate - 0.006 equals 0.001 at
  // about 142.86, so 142 lies just below it and 143 just above.
  const struct {
    float rate;
    double budget;
  } cases[] = {
      {60.0f, 1.0 / 60 - 0.006},   // about 0.0106667
      {30.0f, 1.0 / 30 - 0.006},   // about 0.0273333
      {24.0f, 1.0 / 24 - 0.006},   // about 0.0356667
      {142.0f, 1.0 / 142 - 0.006}, // about 0.0010423, still above the floor
      {143.0f, 0.001},             // every rate from 1/0.007 on gets the floor
      {1000.0f, 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_NEAR(DefaultUpdateLoop::Budget(c.rate), c.budget, 1e-12);
    // The renderer appends on every update; clearing makes entry 0 belong to this row.
    renderer_->budgets.clear();
    loop_->Update(c.rate, kTime);
    ASSERT_EQ(renderer_->budgets.size(), 1u);
    // Checks the deadline really handed over, apart from the static function tested above.
    EXPECT_NEAR(renderer_->budgets[0], c.budget, 1e-12);
  }
  // These values are written out as numbers, so they do not lean on the formula that the table
  // repeats.
  EXPECT_NEAR(DefaultUpdateLoop::Budget(60.0f), 0.0106667, 1e-7);
  EXPECT_NEAR(DefaultUpdateLoop::Budget(142.0f), 0.0010423, 1e-7);
}

TEST_F(DefaultUpdateLoopTest, RateZeroGivesAnEndlessDeadlineAndStillRunsEveryStep) {
  loop_->Update(0.0f, kTime);
  ASSERT_EQ(renderer_->budgets.size(), 1u);
  // Equality works for infinity, while a NEAR check would subtract infinity from itself and get
  // NaN.
  EXPECT_EQ(renderer_->budgets[0], std::numeric_limits<double>::infinity());
  EXPECT_GT(renderer_->time_left[0], 0.0);
  EXPECT_EQ(log_.size(), 6u);
}

}  // namespace
}  // namespace corvane
