/*
 * Keeps a queue of animations per element and ties its lifetime to the element. Enqueuing creates
 * the queue when needed and registers it when it was idle; removal of the element takes it out of
 * the map. A queue that is removed while it is stepping is parked in a list, which later calls
 * empty.
 */
#include "engine/scene/element_animation/element_animation_controller.h"

#include <algorithm>
#include <utility>

#include "engine/scene/graph/scene_graph.h"

namespace corvane {

ElementAnimationController::ElementAnimationController(
    std::shared_ptr<AnimationController> animation_controller)
    : animation_controller_(std::move(animation_controller)) {
  sequences_.max_load_factor(1.0f);
}

// Members are destroyed in reverse order of declaration, so the queues go while the shared
// AnimationController is still held.
ElementAnimationController::~ElementAnimationController() = default;

void ElementAnimationController::EnqueueAnimation(const ElementId& id,
                                                  std::unique_ptr<Animation> animation) {
  FreeRetired();
  std::unique_ptr<SequentialAnimation>& sequence = sequences_[id];
  if (!sequence) sequence = std::make_unique<SequentialAnimation>();
  // Has to be asked before the new animation is added: afterwards the queue is not empty and would
  // never look idle, so it would not be registered.
  if (sequence->IsDone()) animation_controller_->AddAnimation(sequence.get());
  sequence->Add(std::move(animation));
}

void ElementAnimationController::WatchSceneGraph(SceneGraph* graph) {
  if (graph != nullptr) graph->AddListener(this);
}

size_t ElementAnimationController::QueuedCount(const ElementId& id) const {
  auto it = sequences_.find(id);
  return it == sequences_.end() ? 0 : it->second->size();
}

void ElementAnimationController::OnElementAdded(SceneGraph*, ElementId) {}

void ElementAnimationController::OnElementsRemoved(SceneGraph*,
                                                   const std::vector<ElementId>& removed) {
  // Queues parked by earlier removals are freed first; one that is still stepping stays parked.
  FreeRetired();
  for (const ElementId& id : removed) {
    auto it = sequences_.find(id);
    if (it == sequences_.end()) continue;
    // Ownership moves out before the map entry is erased; otherwise the erase would destroy the
    // queue before it can be asked whether it is stepping.
    std::unique_ptr<SequentialAnimation> sequence = std::move(it->second);
    sequences_.erase(it);
    // A queue removed from inside its own step (a listener of that step removed the
    // element) must outlive the step: it only leaves the controller now.
    if (sequence->updating()) {
      sequence->UnregisterFromAll();
      retired_.push_back(std::move(sequence));
    }
  }
}

void ElementAnimationController::OnElementsMutated(SceneGraph*,
                                                   const std::vector<ElementMutationInfo>&) {}

void ElementAnimationController::FreeRetired() {
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const std::unique_ptr<SequentialAnimation>& sequence) {
                                  return !sequence->updating();
                                }),
                 retired_.end());
}

}  // namespace corvane
