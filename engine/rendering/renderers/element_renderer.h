#ifndef CORVANE_ENGINE_RENDERING_RENDERERS_ELEMENT_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_RENDERERS_ELEMENT_RENDERER_H_

#include <memory>

#include "engine/camera/camera.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

class GLResourceManager;
class SceneGraph;
namespace service {
class Registry;
}

// Draws one scene element, the level of detail that suits the camera, into whatever
// framebuffer is bound (the caller binds it, sets the viewport and the blending).
// Main (GL) thread only.
class ElementRenderer {
 public:
  explicit ElementRenderer(std::shared_ptr<GLResourceManager> gl_resources);
  explicit ElementRenderer(const service::Registry& registry);

  // Draws the element placed by `transform` after its own transform (in world space).
  // False, with no GL call, when the scene graph has no mesh for it. An id of another
  // kind than a stroke is fatal.
  bool Draw(ElementId id, const SceneGraph& scene_graph, const Camera& camera,
            const glm::mat4& transform, double time);
  bool Draw(ElementId id, const SceneGraph& scene_graph, const Camera& camera, double time);

 private:
  MeshRenderer mesh_renderer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_RENDERERS_ELEMENT_RENDERER_H_
