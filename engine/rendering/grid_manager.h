#ifndef CORVANE_ENGINE_RENDERING_GRID_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GRID_MANAGER_H_

#include <memory>

#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/rendering/idrawable.h"
#include "glm/glm.hpp"

namespace corvane {

class Camera;
class GLResourceManager;
namespace proto {
class GridInfo;
}

// Paints the page grid: one texture repeated in square cells of `size` world units from
// `origin`, tinted with the grid colour, across the camera's world window. An engine
// service; main (GL) thread only.
class GridManager : public IDrawable {
 public:
  explicit GridManager(std::shared_ptr<GLResourceManager> gl_resources);
  ~GridManager() override;
  GridManager(const GridManager&) = delete;
  GridManager& operator=(const GridManager&) = delete;

  // Takes texture uri, colour (0xRRGGBBAA), cell size and origin ((0, 0) when absent)
  // from the message; the caller has checked size and origin.
  void SetGrid(const proto::GridInfo& info);
  // No grid from now on; colour, size and origin stay until the next SetGrid.
  void ClearGrid();

  void Draw(const Camera& camera, double time) override;

  bool HasGrid() const { return texture_ != nullptr; }
  // Not premultiplied, in [0, 1].
  const glm::vec4& color() const { return color_; }
  float size() const { return size_; }
  const glm::vec2& origin() const { return origin_; }

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  TexturedQuadRenderer quad_renderer_;
  std::unique_ptr<TextureInfo> texture_;
  glm::vec4 color_{0, 0, 0, 0};
  float size_ = 50.0f;
  glm::vec2 origin_{0, 0};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GRID_MANAGER_H_
