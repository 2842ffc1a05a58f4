#ifndef CORVANE_ENGINE_SCENE_UPDATE_LOOP_H_
#define CORVANE_ENGINE_SCENE_UPDATE_LOOP_H_

#include <memory>

namespace corvane {

class AnimationController;
class Camera;
class ITaskRunner;
class ParticleManager;
class SceneGraph;
class SceneGraphRenderer;
class TimingStat;
class ToolController;
class WallClockInterface;

// What advances once a frame, before anything is drawn.
class UpdateLoop {
 public:
  virtual ~UpdateLoop() = default;
  // `target_fps`: the frame rate the host aims at (0 when no frames are needed);
  // `time`: the frame's time in seconds.
  virtual void Update(float target_fps, double time) = 0;
};

// The engine's update: animations, the finished halves of background tasks, the scene
// graph's update listeners, the tools, the particles, and last the scene-graph
// renderer's incremental drawing, which alone is bounded: its deadline starts when the
// update starts and lasts the frame interval at the target rate less 6 ms, at least
// 1 ms. Main thread only.
class DefaultUpdateLoop : public UpdateLoop {
 public:
  DefaultUpdateLoop(std::shared_ptr<AnimationController> animation_controller,
                    std::shared_ptr<ITaskRunner> task_runner,
                    std::shared_ptr<SceneGraph> scene_graph,
                    std::shared_ptr<ToolController> tool_controller,
                    std::shared_ptr<SceneGraphRenderer> scene_graph_renderer,
                    std::shared_ptr<Camera> camera, std::shared_ptr<WallClockInterface> clock,
                    std::shared_ptr<ParticleManager> particle_manager);
  ~DefaultUpdateLoop() override;
  DefaultUpdateLoop(const DefaultUpdateLoop&) = delete;
  DefaultUpdateLoop& operator=(const DefaultUpdateLoop&) = delete;

  void Update(float target_fps, double time) override;

  // The renderer's budget in seconds at `target_fps`: max(0.001, 1 / rate - 0.006);
  // infinite at rate 0.
  static double Budget(float target_fps);

 private:
  std::shared_ptr<AnimationController> animation_controller_;
  std::shared_ptr<ITaskRunner> task_runner_;
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<ToolController> tool_controller_;
  std::shared_ptr<SceneGraphRenderer> scene_graph_renderer_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<WallClockInterface> clock_;
  std::shared_ptr<ParticleManager> particle_manager_;
  std::unique_ptr<TimingStat> update_timer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_UPDATE_LOOP_H_
