#ifndef CORVANE_ENGINE_RENDERING_RENDERERS_MESH_SCENE_DRAWABLE_H_
#define CORVANE_ENGINE_RENDERING_RENDERERS_MESH_SCENE_DRAWABLE_H_

#include <memory>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/idrawable.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/util/element_id.h"

namespace corvane {

class FrameState;
class FramerateLock;
class GLResourceManager;
class SceneGraph;

// Shows a finished stroke's mesh for the element id the stroke will get, and hides that
// element from the screen renderers meanwhile, until the element is in the scene and
// the mesh's animation (if any) has played to its end; then it takes itself out of the
// scene graph's drawables, which destroys it and shows the element again. Main (GL)
// thread only.
class MeshSceneDrawable : public SceneGraphListener, public IDrawable, public UpdateListener {
 public:
  // Makes the drawable and registers it with the scene graph (drawables, listeners,
  // update listeners). The caller may drop the returned pointer at once: the scene
  // graph's drawables list then owns it.
  static std::shared_ptr<MeshSceneDrawable> Create(ElementId id, const Mesh& mesh,
                                                   std::shared_ptr<SceneGraph> scene_graph,
                                                   std::shared_ptr<GLResourceManager> gl_resources,
                                                   std::shared_ptr<FrameState> frame_state);

  MeshSceneDrawable(ElementId id, const Mesh& mesh, std::shared_ptr<SceneGraph> scene_graph,
                    std::shared_ptr<GLResourceManager> gl_resources,
                    std::shared_ptr<FrameState> frame_state);
  ~MeshSceneDrawable() override;
  MeshSceneDrawable(const MeshSceneDrawable&) = delete;
  MeshSceneDrawable& operator=(const MeshSceneDrawable&) = delete;

  void OnElementAdded(SceneGraph* graph, ElementId id) override;
  void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) override;
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override;

  void Draw(const Camera& camera, double time) override;
  // The per-frame check; the camera is not used.
  void Update(const Camera& camera) override;

  // Takes the drawable out of the scene graph, which destroys it.
  void RemoveFromScene();

  ElementId id() const { return id_; }
  // Frame-clock seconds at which an animated mesh has played; 0 when not animated.
  double removal_time() const { return removal_time_; }

 private:
  std::weak_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<FrameState> frame_state_;
  ElementId id_;
  Mesh mesh_;
  MeshRenderer mesh_renderer_;
  double removal_time_ = 0;
  std::unique_ptr<FramerateLock> framerate_lock_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_RENDERERS_MESH_SCENE_DRAWABLE_H_
