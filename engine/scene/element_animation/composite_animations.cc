/*
 * Steps several animations as one, either side by side or in a queue.
 */
#include "engine/scene/element_animation/composite_animations.h"

#include <utility>

namespace corvane {

void ParallelAnimation::Add(std::unique_ptr<Animation> animation) {
  children_.push_back(std::move(animation));
}

bool ParallelAnimation::IsDone() const {
  for (const auto& child : children_) {
    if (!child->IsDone()) return false;
  }
  return true;
}

void ParallelAnimation::UpdateImpl(double time) {
  for (const auto& child : children_) {
    // Children end at different times, so each is asked again in every frame.
    if (!child->IsDone()) child->Update(time);
  }
}

void SequentialAnimation::Add(std::unique_ptr<Animation> animation) {
  queue_.push_back(std::move(animation));
}

void SequentialAnimation::UpdateImpl(double time) {
  if (queue_.empty()) return;
  if (queue_.front()->IsDone()) {
    queue_.pop_front();
    return;
  }
  // Lets a listener called during the step see that this sequence must not be destroyed yet.
  updating_ = true;
  queue_.front()->Update(time);
  updating_ = false;
}

}  // namespace corvane
