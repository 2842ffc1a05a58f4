#ifndef CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_COMPOSITE_ANIMATIONS_H_
#define CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_COMPOSITE_ANIMATIONS_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "engine/util/animation/animation_controller.h"

namespace corvane {

// Runs its children side by side: each frame steps every child that is not done yet, in
// the order they were added, so a finished child is never stepped again. Done when
// every child is done (at once when it has none).
class ParallelAnimation : public Animation {
 public:
  ParallelAnimation() = default;
  ~ParallelAnimation() override = default;

  void Add(std::unique_ptr<Animation> animation);

  bool IsDone() const override;

  size_t size() const { return children_.size(); }

 protected:
  void UpdateImpl(double time) override;

 private:
  std::vector<std::unique_ptr<Animation>> children_;
};

// Runs its queue one animation after another: each frame steps the front; once the
// front is done, the next frame only removes it. Done when the queue is empty.
class SequentialAnimation : public Animation {
 public:
  SequentialAnimation() = default;
  ~SequentialAnimation() override = default;

  // Appends at the back of the queue.
  void Add(std::unique_ptr<Animation> animation);

  bool IsDone() const override { return queue_.empty(); }

  size_t size() const { return queue_.size(); }
  // True while the sequence is inside its own step.
  bool updating() const { return updating_; }

 protected:
  void UpdateImpl(double time) override;

 private:
  std::deque<std::unique_ptr<Animation>> queue_;
  bool updating_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_COMPOSITE_ANIMATIONS_H_
