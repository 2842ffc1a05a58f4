/*
 * Paints the background by one of two routes, chosen by whether the background state has an image.
 * An image without area or without an available texture ends the call with nothing painted; there
 * is no fallback to the colour.
 */
#include "engine/rendering/background_renderer.h"

#include <utility>

#include "engine/camera/camera.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/util/dbg/log.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

BackgroundRenderer::BackgroundRenderer(std::shared_ptr<GLResourceManager> gl_resources,
                                       std::shared_ptr<PageBounds> page_bounds)
    : gl_resources_(std::move(gl_resources)),
      page_bounds_(std::move(page_bounds)),
      quad_renderer_(gl_resources_) {}

BackgroundRenderer::~BackgroundRenderer() = default;

void BackgroundRenderer::Draw(const Camera& camera, double time) {
  (void)time;
  BackgroundImage* image = nullptr;
  if (!gl_resources_->background_state->GetImage(&image) || image == nullptr) {
    const glm::vec4& color = gl_resources_->background_state->Color();
    orel::gfx::GraphicsManager* gm = gl_resources_->graphics_manager.Get();
    gm->ClearColor(color.r, color.g, color.b, color.a);
    // A clear ignores geometry and the camera but obeys the scissor box.
    gm->Clear(GL_COLOR_BUFFER_BIT);
    return;
  }
  if (!image->HasArea()) {
    SLOG(kLogRendering, "not drawing a background image with no location");
    return;
  }
  Texture* texture = nullptr;
  // The texture is looked up on every call, so an image that arrives late appears at the next
  // Draw.
  if (!gl_resources_->texture_manager->GetTexture(image->TextureHandle(), &texture) ||
      texture == nullptr) {
    return;
  }
  TexturedQuad quad;
  // The quad fills the window and the texture rect places the image: for a window from x = 0 and
  // bounds of 16 to 48, the left edge samples at (0 - 16) / 32 = -0.5.
  quad.dest = camera.WorldWindow();
  quad.texture_rect = image->Bounds();
  quad_renderer_.Draw(camera, *texture, TexturedQuadEffect(image->Filter()), quad, true);
}

}  // namespace corvane
