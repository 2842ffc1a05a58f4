#ifndef CORVANE_ENGINE_REALTIME_PUSHER_SELECTOR_H_
#define CORVANE_ENGINE_REALTIME_PUSHER_SELECTOR_H_

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/realtime/selector.h"

namespace corvane {

class SceneGraph;

// Picks one element when a pointer goes down: the topmost accepted element under a
// single finger, or, when a second finger goes down while the first is still down, the
// topmost accepted element lying across the band between the two fingers. The band is
// only queried when the first finger's position is known (its down found no element and
// it has not been lifted since); otherwise the second finger changes nothing. Draws
// nothing. Main thread only.
class PusherSelector : public Selector {
 public:
  explicit PusherSelector(std::shared_ptr<SceneGraph> scene_graph);

  void Draw(const Camera& camera, double time) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;
  bool HasSelection() const override { return has_selection_; }
  std::vector<ElementId> GetSelection() const override;
  void Reset() override;

 private:
  std::shared_ptr<SceneGraph> scene_graph_;
  bool has_selection_ = false;
  ElementId selected_;
  glm::vec2 first_down_pos_{0, 0};
  // first_down_pos_ is the world position of the finger that is still down.
  bool first_down_known_ = false;
  uint32_t first_down_id_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_PUSHER_SELECTOR_H_
