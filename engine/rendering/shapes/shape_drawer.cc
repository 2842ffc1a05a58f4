/*
 * Draws a shape's fill and then its border through one mesh renderer, fetching each mesh on
 * demand.
 */
#include "engine/rendering/shapes/shape_drawer.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/shapes/shape.h"
#include "engine/service/registry.h"

namespace corvane {

ShapeDrawer::ShapeDrawer(const service::Registry& registry)
    : renderer_(registry), resources_(registry.Get<GLResourceManager>()) {}

// The renderer is declared first and so takes its copy before the pointer is moved from.
ShapeDrawer::ShapeDrawer(std::shared_ptr<GLResourceManager> resources)
    : renderer_(resources), resources_(std::move(resources)) {}

void ShapeDrawer::Draw(const Camera& camera, Shape& shape, double time) {
  if (!shape.IsVisible()) return;
  Mesh* mesh = nullptr;
  // A fill that cannot be built is skipped without stopping the border.
  if (shape.IsFillVisible() && shape.GetFillMesh(*resources_, &mesh)) {
    renderer_.Draw(camera, *mesh, time);
  }
  if (shape.IsBorderVisible() && shape.GetBorderMesh(*resources_, &mesh)) {
    renderer_.Draw(camera, *mesh, time);
  }
}

}  // namespace corvane
