#ifndef CORVANE_ENGINE_SCENE_PAGE_PAGE_BORDER_H_
#define CORVANE_ENGINE_SCENE_PAGE_PAGE_BORDER_H_

#include <memory>
#include <string>

#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/rendering/idrawable.h"

namespace corvane {

class Camera;
class GLResourceManager;
class PageBounds;

// Draws a nine-patch border around the page's displayed rectangle. Its cells are sized
// in screen pixels (times the border scale), so it keeps its size on screen at every
// zoom; the mesh is rebuilt every frame. An engine service; main (GL) thread only.
class PageBorder : public IDrawable {
 public:
  PageBorder(std::shared_ptr<GLResourceManager> gl_resources,
             std::shared_ptr<PageBounds> page_bounds);
  ~PageBorder() override;
  PageBorder(const PageBorder&) = delete;
  PageBorder& operator=(const PageBorder&) = delete;

  // The caller passes a non-empty uri and a scale in [1e-05, 10000]: the number of
  // screen pixels one pixel of the border bitmap covers.
  void SetBorder(const std::string& uri, float scale);
  // No border from now on; the scale stays.
  void ClearBorder();

  void Draw(const Camera& camera, double time) override;

  bool HasBorder() const { return texture_ != nullptr; }
  float scale() const { return scale_; }

 private:
  std::shared_ptr<PageBounds> page_bounds_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  MeshRenderer mesh_renderer_;
  std::unique_ptr<TextureInfo> texture_;
  float scale_ = 1.0f;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_PAGE_PAGE_BORDER_H_
