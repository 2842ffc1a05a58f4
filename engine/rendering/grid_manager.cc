/*
 * Turns the grid message into stored state and, at each draw, into one quad over the camera's
 * world window. The stored texture description doubles as the on/off switch: SetGrid creates it,
 * ClearGrid drops it. The GL texture is looked up again at each draw, so a failed lookup skips
 * that draw and leaves the grid set.
 */
#include "engine/rendering/grid_manager.h"

#include <utility>

#include "engine/camera/camera.h"
#include "engine/colors/colors.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "proto/elements.pb.h"

namespace corvane {

GridManager::GridManager(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(std::move(gl_resources)), quad_renderer_(gl_resources_) {}

GridManager::~GridManager() = default;

void GridManager::SetGrid(const proto::GridInfo& info) {
  texture_ = std::make_unique<TextureInfo>(info.uri());
  color_ = UintToVec4RGBA(info.rgba());
  size_ = info.size();
  origin_ = info.has_origin() ? glm::vec2(info.origin().x(), info.origin().y()) : glm::vec2(0, 0);
}

void GridManager::ClearGrid() { texture_.reset(); }

void GridManager::Draw(const Camera& camera, double time) {
  (void)time;
  if (!texture_) return;
  Texture* texture = nullptr;
  if (!gl_resources_->texture_manager->GetTexture(*texture_, &texture) || texture == nullptr) {
    return;
  }
  TexturedQuad quad;
  quad.dest = camera.WorldWindow();
  // This is one cell, not the painted area: origin (10, 10) with size 50 gives (10, 10) to (60,
  // 60), whatever the camera shows.
  quad.texture_rect = rect(origin_, origin_ + glm::vec2(size_, size_));
  // The colour is kept as the page sent it; blending expects it premultiplied.
  ColorTintEffect tint;
  tint.color = RGBtoRGBPremultiplied(color_);
  quad_renderer_.Draw(camera, *texture, TexturedQuadEffect(tint), quad, true);
}

}  // namespace corvane
