#ifndef CORVANE_ENGINE_RENDERING_ROOT_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_ROOT_RENDERER_H_

#include <memory>
#include <vector>

#include "engine/rendering/background_renderer.h"
#include "engine/rendering/idrawable.h"
#include "glm/glm.hpp"
#include "orel/base/referentptr.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

class Camera;
class GLResourceManager;
class GridManager;
class IPlatform;
class PageBorder;
class PageBounds;
class ParticleManager;
class SceneGraphRenderer;
class ToolController;

// The six places of a frame at which drawables added to the root renderer are drawn.
enum RenderLayer : int {
  // Right after the screen is cleared, before the page scissor; over the whole screen.
  kRenderLayer0 = 0,
  // Inside the page scissor, before the page background.
  kRenderLayer1 = 1,
  // After the active tool's background part, before the scene.
  kRenderLayer2 = 2,
  // After the scene, before the active tool.
  kRenderLayer3 = 3,
  // After the active tool, before the particles.
  kRenderLayer4 = 4,
  // Last of all, after the page border and the tool overlay; over the whole screen.
  kRenderLayer5 = 5,
};

// Draws one whole frame to the screen in a fixed order: the out-of-bounds clear, layer
// 0, the page scissor, layer 1, background, grid, the active tool's background part,
// layer 2, the scene, layer 3, the active tool, layer 4, particles, scissor off, the
// debug overlay, the page border, the active tool's overlay, layer 5. An engine service;
// main (GL) thread only.
class RootRenderer {
 public:
  // Issues no GL call.
  RootRenderer(std::shared_ptr<GLResourceManager> gl_resources, std::shared_ptr<Camera> camera,
               std::shared_ptr<IPlatform> platform, std::shared_ptr<PageBounds> page_bounds,
               std::shared_ptr<ToolController> tool_controller,
               std::shared_ptr<SceneGraphRenderer> scene_graph_renderer,
               std::shared_ptr<GridManager> grid_manager,
               std::shared_ptr<ParticleManager> particle_manager,
               std::shared_ptr<PageBorder> page_border);
  ~RootRenderer();
  RootRenderer(const RootRenderer&) = delete;
  RootRenderer& operator=(const RootRenderer&) = delete;

  // Draws one frame with the engine camera (as it is now, mirrored or not) at `time`
  // (frame-clock seconds). Leaves blending on and the scissor test off.
  void Draw(double time);
  // Binds the screen framebuffer and sets the viewport to the camera's screen size.
  void BindScreen();

  // A premultiplied colour, used from the next frame on.
  void SetOutOfBoundsColor(const glm::vec4& rgba);
  const glm::vec4& out_of_bounds_color() const { return out_of_bounds_color_; }

  // Adds the drawable on the layer, unless it has been added already (on any layer).
  void AddDrawable(std::shared_ptr<IDrawable> drawable, RenderLayer layer);
  // Removes the drawable; one that was never added changes nothing.
  void RemoveDrawable(IDrawable* drawable);

 private:
  struct LayerEntry {
    std::shared_ptr<IDrawable> drawable;
    RenderLayer layer;
  };

  void DrawLayer(RenderLayer layer, const Camera& camera, double time);

  std::shared_ptr<GLResourceManager> gl_resources_;
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<IPlatform> platform_;
  std::shared_ptr<PageBounds> page_bounds_;
  std::shared_ptr<ToolController> tool_controller_;
  std::shared_ptr<SceneGraphRenderer> scene_graph_renderer_;
  std::shared_ptr<GridManager> grid_manager_;
  std::shared_ptr<ParticleManager> particle_manager_;
  std::shared_ptr<PageBorder> page_border_;
  std::vector<LayerEntry> drawables_;
  BackgroundRenderer background_renderer_;
  glm::vec4 out_of_bounds_color_{0.8f, 0.8f, 0.8f, 1.0f};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_ROOT_RENDERER_H_
