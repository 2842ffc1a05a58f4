#ifndef CORVANE_ENGINE_RENDERING_RENDERERS_DIRECT_RENDERER_H_
#define CORVANE_ENGINE_RENDERING_RENDERERS_DIRECT_RENDERER_H_

#include <memory>
#include <vector>

#include "engine/rendering/renderers/element_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

class FrameState;
class GLResourceManager;
class SceneGraph;

// The scene-graph renderer that draws every visible element in the view straight into
// the bound framebuffer each frame, then the scene graph's drawables. Every change of
// the scene asks for one more frame. Main (GL) thread only.
class DirectRenderer : public SceneGraphRenderer, public SceneGraphListener {
 public:
  DirectRenderer(std::shared_ptr<SceneGraph> scene_graph, std::shared_ptr<FrameState> frame_state,
                 std::shared_ptr<GLResourceManager> gl_resources);
  ~DirectRenderer() override;
  DirectRenderer(const DirectRenderer&) = delete;
  DirectRenderer& operator=(const DirectRenderer&) = delete;

  void Draw(const Camera& camera, double time) override;
  void Update(const Deadline& deadline, const Camera& camera, double time) override;
  void Resize(glm::ivec2 size) override;
  glm::ivec2 GetSize() const override;
  void Invalidate() override;
  void SyncPoint(const Camera& camera, double time) override;

  void OnElementAdded(SceneGraph* graph, ElementId id) override;
  void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) override;
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override;

 private:
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<FrameState> frame_state_;
  ElementRenderer element_renderer_;
  glm::ivec2 size_{0, 0};
  std::vector<ElementId> ids_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_RENDERERS_DIRECT_RENDERER_H_
