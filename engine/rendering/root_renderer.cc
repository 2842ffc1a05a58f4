/*
 * Composes one frame on the screen by calling the engine's drawing services in a fixed order, with
 * added drawables slotted in between them by layer. Draw sets blending, binds and clears the
 * screen, then narrows drawing to the page with the scissor test for everything from layer 1 to
 * the particles. The scissor is lifted again before the debug overlay, the page border, the tool
 * overlay and the last layer. The camera is read afresh in each Draw, while the list of added
 * drawables and the out-of-bounds colour persist between frames.
 */
#include "engine/rendering/root_renderer.h"

#include <algorithm>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/public/host/iplatform.h"
#include "engine/realtime/tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/debug_overlay.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

namespace {

// Truncation toward zero. The page's bounds come from outside and a deep zoom can put
// them far off screen: values beyond what an int holds are clamped first, which a float
// to int conversion would leave undefined.
GLint ToScissorInt(float v) {
  // A float holds 2^30 exactly and an int has room for it, whereas the largest 32-bit int has no
  // exact float value.
  constexpr float kLimit = 1073741824.0f;  // 2^30
  // Written as a negated comparison so that NaN, which fails every comparison, is caught here too
  // and becomes -2^30.
  if (!(v > -kLimit)) return static_cast<GLint>(-kLimit);
  if (!(v < kLimit)) return static_cast<GLint>(kLimit);
  return static_cast<GLint>(v);
}

}  // namespace

// Members are initialised in the order the header declares them. gl_resources_ comes first, so the
// graphics manager and the background renderer read the stored members and not the parameters that
// have been moved from. gl_resources must not be null, as it is dereferenced here.
RootRenderer::RootRenderer(std::shared_ptr<GLResourceManager> gl_resources,
                           std::shared_ptr<Camera> camera, std::shared_ptr<IPlatform> platform,
                           std::shared_ptr<PageBounds> page_bounds,
                           std::shared_ptr<ToolController> tool_controller,
                           std::shared_ptr<SceneGraphRenderer> scene_graph_renderer,
                           std::shared_ptr<GridManager> grid_manager,
                           std::shared_ptr<ParticleManager> particle_manager,
                           std::shared_ptr<PageBorder> page_border)
    : gl_resources_(std::move(gl_resources)),
      graphics_manager_(gl_resources_->graphics_manager),
      camera_(std::move(camera)),
      platform_(std::move(platform)),
      page_bounds_(std::move(page_bounds)),
      tool_controller_(std::move(tool_controller)),
      scene_graph_renderer_(std::move(scene_graph_renderer)),
      grid_manager_(std::move(grid_manager)),
      particle_manager_(std::move(particle_manager)),
      page_border_(std::move(page_border)),
      background_renderer_(gl_resources_, page_bounds_) {}

RootRenderer::~RootRenderer() = default;

void RootRenderer::BindScreen() {
  SLOG(kLogGLResources, "RootRenderer binding read/write to screen fbo");
  platform_->BindScreen();
  const glm::ivec2 size = camera_->ScreenDim();
  SLOG(kLogGLResources, "RootRenderer setting glViewport to %s",
       StringPrintf("(%d, %d)", size.x, size.y).c_str());
  // The viewport is GL context state and does not come with the framebuffer, so it has to be set
  // again after each bind.
  graphics_manager_->Viewport(0, 0, size.x, size.y);
}

void RootRenderer::Draw(double time) {
  SLOG(kLogRendering, "draw to screen started");
  orel::gfx::GraphicsManager* gm = graphics_manager_.Get();
  const Camera& camera = *camera_;
  gm->Enable(GL_BLEND);
  // For premultiplied colours: the source is added as it is, and what lies below is dimmed by the
  // source's alpha.
  gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  BindScreen();
  gm->ClearColor(out_of_bounds_color_.r, out_of_bounds_color_.g, out_of_bounds_color_.b,
                 out_of_bounds_color_.a);
  // A clear obeys the scissor test, so this reaches the whole screen only because each Draw leaves
  // that test off for the next one.
  gm->Clear(GL_COLOR_BUFFER_BIT);

  DrawLayer(kRenderLayer0, camera, time);

  // Without bounds the scissor stays off, and the page background covers the whole screen, hiding
  // the colour just cleared.
  if (page_bounds_->HasBounds()) {
    rect screen = camera.ConvertRect(page_bounds_->DisplayBounds(), CoordType::kWorldPosition,
                                     CoordType::kScreenPosition);
    const float left = screen.Leftbottom().x;
    float bottom = screen.Leftbottom().y;
    const float width = screen.Width();
    const float height = screen.Height();
    if (camera.IsYFlipped()) {
      const float screen_height = static_cast<float>(camera.ScreenDim().y);
      // The mirrored frame turns the page's top edge into its bottom edge. With a screen 100 high,
      // a page at 20 that is 30 high starts at 100 - 20 - 30 = 50.
      bottom = screen_height - bottom - height;
    }
    gm->Enable(GL_SCISSOR_TEST);
    // Position and size are truncated separately, not the far edges: x from 10.9 to 110.8 gives
    // left 10 and width 99 (from 99.9).
    gm->Scissor(ToScissorInt(left), ToScissorInt(bottom), ToScissorInt(width),
                ToScissorInt(height));
  }

  DrawLayer(kRenderLayer1, camera, time);
  background_renderer_.Draw(camera, time);
  grid_manager_->Draw(camera, time);
  // Fetched once, so the background part, the main part and the overlay of one frame belong to the
  // same tool. Both the controller and the active tool may be null, which skips all three.
  Tool* tool = tool_controller_ ? tool_controller_->ActiveTool() : nullptr;
  if (tool != nullptr) tool->DrawBackground(camera, time);
  DrawLayer(kRenderLayer2, camera, time);
  scene_graph_renderer_->Draw(camera, time);
  DrawLayer(kRenderLayer3, camera, time);
  if (tool != nullptr) {
    SLOG(kLogRendering, "drawing tool");
    tool->Draw(camera, time);
  }
  DrawLayer(kRenderLayer4, camera, time);
  particle_manager_->Draw(camera, time);
  // Done even when the test was never enabled, which changes nothing then. What follows may draw
  // beyond the page, and the next frame's clear relies on it.
  gm->Disable(GL_SCISSOR_TEST);
  DebugOverlay::Get().Draw(camera, time);
  page_border_->Draw(camera, time);
  if (tool != nullptr) tool->DrawOverlay(camera, time);
  DrawLayer(kRenderLayer5, camera, time);
}

void RootRenderer::DrawLayer(RenderLayer layer, const Camera& camera, double time) {
  // Drawables on one layer are drawn in the order they were added. A drawable must not add or
  // remove root drawables from within its Draw, since that would change the vector during this
  // loop.
  for (const LayerEntry& entry : drawables_) {
    if (entry.layer == layer) entry.drawable->Draw(camera, time);
  }
}

void RootRenderer::SetOutOfBoundsColor(const glm::vec4& rgba) { out_of_bounds_color_ = rgba; }

void RootRenderer::AddDrawable(std::shared_ptr<IDrawable> drawable, RenderLayer layer) {
  SLOG(kLogInfo, "root adding drawable %p", static_cast<void*>(drawable.get()));
  for (const LayerEntry& entry : drawables_) {
    // Identity is the pointer, whatever the layer. A repeated add is logged and dropped, so the
    // drawable stays on its first layer; to move it, remove it first.
    if (entry.drawable == drawable) {
      SLOG(kLogError, "attempting to add drawable %p to the root, but it's already been added!",
           static_cast<void*>(drawable.get()));
      return;
    }
  }
  drawables_.push_back(LayerEntry{std::move(drawable), layer});
}

void RootRenderer::RemoveDrawable(IDrawable* drawable) {
  SLOG(kLogInfo, "removing drawable %p", static_cast<void*>(drawable));
  // The remaining entries keep their order, and so their drawing order. Erasing releases the
  // root's reference, which destroys the drawable if nobody else holds one.
  drawables_.erase(std::remove_if(drawables_.begin(), drawables_.end(),
                                  [drawable](const LayerEntry& entry) {
                                    return entry.drawable.get() == drawable;
                                  }),
                   drawables_.end());
}

}  // namespace corvane
