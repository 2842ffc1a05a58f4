/*
 * Stands in for a stroke's element until the element itself can be shown. Create builds the object
 * and registers it; the constructor hides the element and works out when the animation ends. From
 * then on Update, run per frame and after each added element, waits for both the end time and the
 * element's arrival before it removes the drawable. The destructor then gives the element its
 * visibility back, so removal and handover are one step.
 */
#include "engine/rendering/renderers/mesh_scene_drawable.h"

#include <algorithm>
#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/log.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

std::shared_ptr<MeshSceneDrawable> MeshSceneDrawable::Create(
    ElementId id, const Mesh& mesh, std::shared_ptr<SceneGraph> scene_graph,
    std::shared_ptr<GLResourceManager> gl_resources, std::shared_ptr<FrameState> frame_state) {
  SLOG(kLogInfo, "scene drawable constructed to render id %s", id.ToString().c_str());
  // scene_graph is copied rather than moved because the registrations below still use it.
  auto drawable = std::make_shared<MeshSceneDrawable>(
      id, mesh, scene_graph, std::move(gl_resources), std::move(frame_state));
  // Registration happens here and not in the constructor because the list needs a shared pointer,
  // which exists only once construction is done.
  scene_graph->AddDrawable(drawable);
  scene_graph->AddListener(drawable.get());
  scene_graph->AddUpdateListener(drawable.get());
  return drawable;
}

// The graph's list owns the drawable, so the drawable holds the graph only weakly; a shared
// pointer back would keep both alive in a cycle.
MeshSceneDrawable::MeshSceneDrawable(ElementId id, const Mesh& mesh,
                                     std::shared_ptr<SceneGraph> scene_graph,
                                     std::shared_ptr<GLResourceManager> gl_resources,
                                     std::shared_ptr<FrameState> frame_state)
    : scene_graph_(scene_graph),
      frame_state_(std::move(frame_state)),
      id_(id),
      mesh_(mesh),
      mesh_renderer_(gl_resources) {
  SLOG(kLogInfo, "creating scene drawable %s, setting to invisible", id_.ToString().c_str());
  // Buffers are made once, from the drawable's own copy of the mesh, which is not changed
  // afterwards.
  gl_resources->mesh_vbo_provider->GenVBO(&mesh_, GL_STATIC_DRAW);
  if (mesh_.shader_metadata.is_animated) {
    framerate_lock_ = frame_state_->AcquireFramerateLock(60, "SceneDrawable animation");
    double end = 0.0;
    for (const vertex& v : mesh_.verts) {
      end = std::max(end, static_cast<double>(v.position_timings.y));
      end = std::max(end, static_cast<double>(v.color_timings.y));
      end = std::max(end, static_cast<double>(v.texture_coords_timings.y));
    }
    // Vertex timings count from init_time, so the latest end among them decides: init_time 5.0
    // with ends of 0.3, 0.8 and 0.5 gives 5.8.
    removal_time_ = mesh_.shader_metadata.init_time + end;
    SLOG(kLogInfo, "drawable %s is animated, setting target removal at %.2f seconds from now",
         id_.ToString().c_str(), removal_time_ - frame_state_->GetFrameTime());
  }
  scene_graph->SetElementVisibility(id_, kVisibilityDrawable);
}

MeshSceneDrawable::~MeshSceneDrawable() {
  SLOG(kLogInfo, "scene drawable %s removed. Resetting visiblity.", id_.ToString().c_str());
  // When the graph is already gone there is no visibility left to restore.
  if (std::shared_ptr<SceneGraph> graph = scene_graph_.lock()) {
    // Only the value this drawable set is taken back: another component (the eraser,
    // the manipulation tool) may have set its own meanwhile.
    if (graph->IsKnownId(id_) && graph->GetElementMetadata(id_).visibility == kVisibilityDrawable) {
      graph->SetElementVisibility(id_, kVisibilityAll);
    }
  }
  framerate_lock_.reset();
}

void MeshSceneDrawable::OnElementAdded(SceneGraph* graph, ElementId id) {
  (void)graph;
  (void)id;
  // The added id need not be this one, since Update asks the graph about its own element. An empty
  // camera will do because Update ignores it. The call can destroy this object, so nothing may
  // follow it.
  Update(Camera());
}

void MeshSceneDrawable::OnElementsRemoved(SceneGraph* graph,
                                          const std::vector<ElementId>& removed) {
  (void)graph;
  // Once the element is removed there is nothing to hand over to, so the drawable goes at once,
  // even in mid-animation.
  if (std::find(removed.begin(), removed.end(), id_) != removed.end()) RemoveFromScene();
}

void MeshSceneDrawable::OnElementsMutated(SceneGraph* graph,
                                          const std::vector<ElementMutationInfo>& mutations) {
  (void)graph;
  (void)mutations;
}

void MeshSceneDrawable::Draw(const Camera& camera, double time) {
  mesh_renderer_.Draw(camera, mesh_, time);
}

void MeshSceneDrawable::Update(const Camera& camera) {
  (void)camera;
  const double now = frame_state_->GetFrameTime();
  // A mesh without animation has removal time 0 and so waits only for its element.
  if (now < removal_time_) return;
  // Released as soon as the animation is over, even if the element has yet to arrive; waiting for
  // it needs no high framerate. Later calls find the lock empty and change nothing.
  framerate_lock_.reset();
  std::shared_ptr<SceneGraph> graph = scene_graph_.lock();
  if (!graph) return;
  // If the element is not there yet, the drawable stays and is checked again next time; leaving
  // now would make the stroke vanish until it arrives.
  if (graph->IsElementInScene(id_, false)) RemoveFromScene();
}

void MeshSceneDrawable::RemoveFromScene() {
  SLOG(kLogInfo, "removing scene drawable id %s", id_.ToString().c_str());
  // The local pointer keeps the graph alive during the removal, in which the destructor locks it
  // again.
  if (std::shared_ptr<SceneGraph> graph = scene_graph_.lock()) {
    // This call destroys the drawable; nothing may touch it afterwards.
    graph->RemoveDrawable(this);
  } else {
    SLOG(kLogWarning, "Remove after scenegraph cleaned up");
  }
}

}  // namespace corvane
