#ifndef CORVANE_ENGINE_RENDERING_COMPOSITING_DOUBLE_BUFFER_H_
#define CORVANE_ENGINE_RENDERING_COMPOSITING_DOUBLE_BUFFER_H_

#include <memory>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/baseGL/render_target.h"
#include "engine/rendering/baseGL/texture_params.h"
#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/util/time/timing_stat.h"

namespace corvane {

class GLResourceManager;
class WallClockInterface;

// The two off-screen targets of the incremental renderers: the back is drawn into over
// several frames, the front holds the last finished picture and is what is shown. A
// finished back is copied to the front in one step, so a half-drawn back never shows.
// GL thread only.
class DoubleBuffer {
 public:
  // `front_mapping` is the front's texture filtering: nearest when it is shown pixel
  // for pixel, linear when it is drawn scaled or transformed.
  DoubleBuffer(std::shared_ptr<WallClockInterface> clock,
               std::shared_ptr<GLResourceManager> gl_resources, TextureMapping front_mapping);
  DoubleBuffer(const DoubleBuffer&) = delete;
  DoubleBuffer& operator=(const DoubleBuffer&) = delete;

  // Front, then back; the same size keeps both pictures, another size discards them.
  void Resize(const glm::ivec2& size);
  void BindBack();
  // Clears the back to transparent black and records `camera` as its view.
  void ClearBack(const Camera& camera);
  rect BackWorldBounds() const { return back_.WorldBounds(); }
  rect FrontWorldBounds() const { return front_.WorldBounds(); }
  // The front becomes the back's picture, with the back's view.
  void BlitBackToFront();
  // Drawing straight into the front, for a picture that is shown before any back is
  // finished or that grows between two finished backs: ClearFront empties it for
  // `camera`, BindFront makes it the drawing destination, FrontCamera is its view.
  void ClearFront(const Camera& camera);
  void BindFront();
  const Camera& FrontCamera() const { return front_camera_; }
  // Draws the front at its world place into the bound framebuffer.
  void BlitFront(const Camera& camera, const TexturedQuadEffect& effect);
  // Draws the front over `destination`, its corners moved by `transform`.
  void BlitFront(const Camera& camera, const TexturedQuadEffect& effect,
                 const rect& destination, const glm::mat4& transform);

  glm::ivec2 GetSize() const { return front_.GetSize(); }
  bool back_is_msaa() const { return back_.msaa(); }

 private:
  RenderTarget front_;
  RenderTarget back_;
  Camera front_camera_;
  Camera back_camera_;
  TimingStat back_to_front_stat_;
  TimingStat front_stat_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_COMPOSITING_DOUBLE_BUFFER_H_
