#ifndef CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_CONTROLLER_H_
#define CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_CONTROLLER_H_

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/scene/element_animation/composite_animations.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/element_id.h"

namespace corvane {

// Keeps one queue of animations per element: animations of one element run one after
// another, animations of different elements side by side. A queue is registered with
// the AnimationController exactly while it is not empty.
//
// The queue of an element is erased when the element leaves the scene graph it
// watches (WatchSceneGraph), which also stops what was still queued for it; so the map
// does not grow with every element ever animated. Main thread only.
class ElementAnimationController : public SceneGraphListener {
 public:
  explicit ElementAnimationController(std::shared_ptr<AnimationController> animation_controller);
  ~ElementAnimationController() override;
  ElementAnimationController(const ElementAnimationController&) = delete;
  ElementAnimationController& operator=(const ElementAnimationController&) = delete;

  // Queues `animation` behind everything already queued for `id`; an idle queue starts
  // running from the next frame on. Nothing is cancelled, replaced or merged.
  void EnqueueAnimation(const ElementId& id, std::unique_ptr<Animation> animation);

  // Erases the queues of elements removed from `graph` from now on. Watching the same
  // graph again changes nothing.
  void WatchSceneGraph(SceneGraph* graph);

  // The number of animations queued for `id` (the running one included).
  size_t QueuedCount(const ElementId& id) const;
  // The number of elements that have a queue.
  size_t QueueCount() const { return sequences_.size(); }

  // SceneGraphListener.
  void OnElementAdded(SceneGraph* graph, ElementId id) override;
  void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) override;
  void OnElementsMutated(SceneGraph* graph,
                         const std::vector<ElementMutationInfo>& mutations) override;

 private:
  // Frees the retired queues that are not inside their own step.
  void FreeRetired();

  std::shared_ptr<AnimationController> animation_controller_;
  std::unordered_map<ElementId, std::unique_ptr<SequentialAnimation>> sequences_;
  // Queues of removed elements that were erased while stepping; no longer registered,
  // freed at the next chance.
  std::vector<std::unique_ptr<SequentialAnimation>> retired_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_CONTROLLER_H_
