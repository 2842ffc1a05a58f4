#ifndef CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_DRAWER_H_
#define CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_DRAWER_H_

#include <memory>

#include "engine/rendering/baseGL/mesh_renderer.h"

namespace corvane {

class Camera;
class GLResourceManager;
class Shape;
namespace service {
class Registry;
}

// Draws shapes: the fill first, then the border band over it.
class ShapeDrawer {
 public:
  explicit ShapeDrawer(const service::Registry& registry);
  explicit ShapeDrawer(std::shared_ptr<GLResourceManager> resources);

  // May rebuild the shape's meshes, hence the non-const shape.
  void Draw(const Camera& camera, Shape& shape, double time);

 private:
  MeshRenderer renderer_;
  std::shared_ptr<GLResourceManager> resources_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_DRAWER_H_
