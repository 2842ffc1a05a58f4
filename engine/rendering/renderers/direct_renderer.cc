/*
 * Draws the scene afresh on each call: it asks the scene graph for the elements in the view, draws
 * them one by one, then runs the graph's drawables over them. No picture is kept between frames,
 * which is why several of the renderer hooks have nothing to do. The listener callbacks ignore
 * what changed and only poke the frame state, since the next Draw queries everything again.
 */
#include "engine/rendering/renderers/direct_renderer.h"

#include <utility>

#include "engine/camera/camera.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph.h"

namespace corvane {

DirectRenderer::DirectRenderer(std::shared_ptr<SceneGraph> scene_graph,
                               std::shared_ptr<FrameState> frame_state,
                               std::shared_ptr<GLResourceManager> gl_resources)
    : scene_graph_(std::move(scene_graph)),
      frame_state_(std::move(frame_state)),
      element_renderer_(std::move(gl_resources)) {
  scene_graph_->AddListener(this);
}

// The graph was given a plain pointer to this object, so it has to be taken back here; the shared
// pointer keeps the graph alive until then.
DirectRenderer::~DirectRenderer() { scene_graph_->RemoveListener(this); }

void DirectRenderer::Draw(const Camera& camera, double time) {
  // ids_ is a member so that its storage is reused from frame to frame; the clear drops the ids of
  // the last one.
  ids_.clear();
  // The view window, with the visibility that on-screen drawing asks for (3 and 4 match).
  RegionQuery query = RegionQuery::ViewWindow(camera);
  query.visibility = kVisibilityRenderer;
  scene_graph_->ElementsInRegion(query, &ids_);
  // The result is ignored: an element without a mesh is skipped and the rest are still drawn.
  for (ElementId id : ids_) element_renderer_.Draw(id, *scene_graph_, camera, time);
  // Copied: a drawable may take itself out of the list while the scene is drawn.
  const std::vector<std::shared_ptr<IDrawable>> drawables = scene_graph_->GetDrawables();
  for (const auto& drawable : drawables) drawable->Draw(camera, time);
}

void DirectRenderer::Update(const Deadline& deadline, const Camera& camera, double time) {
  (void)deadline;
  (void)camera;
  (void)time;
}

// The size is only stored for GetSize; Draw does not read it.
void DirectRenderer::Resize(glm::ivec2 size) { size_ = size; }

glm::ivec2 DirectRenderer::GetSize() const { return size_; }

void DirectRenderer::Invalidate() {}

void DirectRenderer::SyncPoint(const Camera& camera, double time) {
  (void)camera;
  (void)time;
}

void DirectRenderer::OnElementAdded(SceneGraph* graph, ElementId id) {
  (void)graph;
  (void)id;
  frame_state_->Poke();
}

void DirectRenderer::OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) {
  (void)graph;
  (void)removed;
  frame_state_->Poke();
}

void DirectRenderer::OnElementsMutated(SceneGraph* graph,
                                       const std::vector<ElementMutationInfo>& mutations) {
  (void)graph;
  (void)mutations;
  frame_state_->Poke();
}

}  // namespace corvane
