#ifndef CORVANE_ENGINE_RENDERING_RENDERERS_SCENE_GRAPH_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_RENDERERS_SCENE_GRAPH_RENDERER_H_

#include <memory>
#include <utility>

#include "engine/rendering/idrawable.h"
#include "engine/util/time/wall_clock.h"
#include "glm/glm.hpp"

namespace corvane {

class Camera;

// The time limit of one piece of incremental drawing: it ends at start + budget on the
// clock (seconds).
struct Deadline {
  std::shared_ptr<WallClockInterface> clock;
  double budget = 0;
  double start = 0;

  // A deadline of `budget` seconds from the clock's current time.
  static Deadline FromNow(std::shared_ptr<WallClockInterface> clock, double budget) {
    const double now = clock->CurrentTime();
    return Deadline{std::move(clock), budget, now};
  }
  // start + budget - now; below zero once the deadline has passed.
  double TimeLeft() const { return start + budget - clock->CurrentTime(); }
  bool HasPassed() const { return TimeLeft() < 0; }
};

// The service that draws the scene graph's elements, and after them the scene graph's
// own drawables, into the bound framebuffer. An incremental implementation does its
// work in Update, within the frame's deadline. Main (GL) thread only.
class SceneGraphRenderer : public IDrawable {
 public:
  ~SceneGraphRenderer() override = default;

  // Draws the visible scene for the camera.
  void Draw(const Camera& camera, double time) override = 0;
  // This frame's incremental work, to end by the deadline.
  virtual void Update(const Deadline& deadline, const Camera& camera, double time) = 0;
  // The size in pixels of the surface the scene is drawn on.
  virtual void Resize(glm::ivec2 size) = 0;
  virtual glm::ivec2 GetSize() const = 0;
  // Everything drawn so far is stale and must be redrawn.
  virtual void Invalidate() = 0;
  // Brings the drawing for the camera up to date now, within a fixed limit.
  virtual void SyncPoint(const Camera& camera, double time) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_RENDERERS_SCENE_GRAPH_RENDERER_H_
