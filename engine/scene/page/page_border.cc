/*
 * Turns a stored texture reference and scale into eight textured rectangles around the page.
 * Setting or clearing the border only changes that state; the texture is looked up on each draw,
 * which quietly does nothing while bounds, border or texture are absent. The cells are merged into
 * one mesh, uploaded, then rendered.
 */
#include "engine/scene/page/page_border.h"

#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/baseGL/nine_patch_info.h"
#include "engine/rendering/baseGL/rect_mesh.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

// The renderer is built from the member, since the parameter has already been moved from; this
// relies on gl_resources_ being declared before mesh_renderer_.
PageBorder::PageBorder(std::shared_ptr<GLResourceManager> gl_resources,
                       std::shared_ptr<PageBounds> page_bounds)
    : page_bounds_(std::move(page_bounds)),
      gl_resources_(std::move(gl_resources)),
      mesh_renderer_(gl_resources_) {}

PageBorder::~PageBorder() = default;

void PageBorder::SetBorder(const std::string& uri, float scale) {
  texture_ = std::make_unique<TextureInfo>(uri);
  scale_ = scale;
}

void PageBorder::ClearBorder() { texture_.reset(); }

void PageBorder::Draw(const Camera& camera, double time) {
  if (!page_bounds_->HasBounds() || !texture_) return;
  Texture* texture = nullptr;
  // A failed lookup skips just this frame; texture_ is kept, so the next Draw asks again.
  if (!gl_resources_->texture_manager->GetTexture(*texture_, &texture) || texture == nullptr) {
    return;
  }
  NinePatchInfo info;
  if (!texture->GetNinePatchInfo(&info)) {
    SLOG(kLogError,
         "attempting to draw a 9 patch border, but the texture does not have 9 patch data!");
    return;
  }
  NinePatchGrid grid(info);
  // World units per bitmap pixel: one screen pixel in world units, times the scale.
  const glm::vec2 scale =
      camera.ConvertPoint(glm::vec2(1, 1), CoordType::kScreenDistance, CoordType::kWorldDistance) *
      scale_;
  const rect page = page_bounds_->DisplayBounds();
  // With 0.5 world units per screen pixel and scale_ 2, each bitmap pixel spans 1 world unit.
  const std::vector<rect> world_rects = grid.WorldRects(scale, page);
  CV_EXPECT(world_rects.size() == 9);

  Mesh border;
  border.texture = std::make_unique<TextureInfo>(*texture_);
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      if (row == 1 && column == 1) continue;  // The page itself shows through.
      const rect& texture_rect = grid.TextureRect(row, column);
      // World rects are row-major: row 2, column 0 reads index 6, and the largest index is 8.
      const rect& world_rect = world_rects[3 * row + column];
      Mesh cell;
      MakeWhiteRectMesh(&cell, world_rect, RectToRectTransform(world_rect, texture_rect, true));
      border.Append(cell);
    }
  }
  gl_resources_->mesh_vbo_provider->GenVBO(&border, GL_DYNAMIC_DRAW);
  mesh_renderer_.Draw(camera, border, time);
}

}  // namespace corvane
