#ifndef CORVANE_ENGINE_RENDERING_BACKGROUND_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_BACKGROUND_RENDERER_H_

#include <memory>

#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/idrawable.h"

namespace corvane {

class Camera;
class GLResourceManager;
class PageBounds;

// Paints the page background: the background state's colour with a clear, or its image
// with the image's filter across the camera's world window, the whole image landing on
// its world bounds. Relies on the caller's scissor to stay inside the page. Main (GL)
// thread only.
class BackgroundRenderer : public IDrawable {
 public:
  BackgroundRenderer(std::shared_ptr<GLResourceManager> gl_resources,
                     std::shared_ptr<PageBounds> page_bounds);
  ~BackgroundRenderer() override;
  BackgroundRenderer(const BackgroundRenderer&) = delete;
  BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

  void Draw(const Camera& camera, double time) override;

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<PageBounds> page_bounds_;
  TexturedQuadRenderer quad_renderer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BACKGROUND_RENDERER_H_
