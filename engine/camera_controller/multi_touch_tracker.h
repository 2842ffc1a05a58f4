#ifndef CORVANE_ENGINE_CAMERA_CONTROLLER_MULTI_TOUCH_TRACKER_H_
#define CORVANE_ENGINE_CAMERA_CONTROLLER_MULTI_TOUCH_TRACKER_H_

#include <cstdint>
#include <map>
#include <set>

#include <glm/glm.hpp>

#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"

namespace corvane {

class Camera;

// One step of a gesture, relative to the previous sample.
struct TouchTransform {
  // 1 means no change.
  float scale = 1;
  // Radians; positive is counter-clockwise on the screen (y upwards).
  float rotation = 0;
  // World position about which scale and rotation apply.
  glm::vec2 pivot{0, 0};
  // World distance the pointers' centroid moved.
  glm::vec2 translation{0, 0};
};

// Follows the pointers in contact and turns their motion into incremental transforms:
// the centroid's movement, the pinch ratio and the turn of the line through two
// fingers. A gesture starts when a second pointer lands within 0.3 s of the first (or
// with the first pointer in one-finger mode); pointers that land further apart start
// none until every pointer has been lifted. Main thread only.
class MultiTouchTracker {
 public:
  MultiTouchTracker() = default;

  // Forgets every pointer and the gesture; keeps the one-finger mode.
  void Reset();

  // Takes one sample of any pointer; kCapture while a gesture is active afterwards.
  // `camera` is the view before the step is applied.
  input::CaptureResult OnInput(const InputData& data, const Camera& camera);

  // The last sample's step, when a gesture is active and its centroid moved; otherwise
  // false and `out` is left alone.
  bool GetTransform(TouchTransform* out) const;

  // When on, a single pointer starts a gesture. Reset keeps it.
  bool one_finger_mode() const { return one_finger_mode_; }
  void set_one_finger_mode(bool on) { one_finger_mode_ = on; }

  bool active() const { return active_; }
  // The pointers driving the gesture (at most two), ascending.
  const std::set<uint32_t>& gesture_ids() const { return gesture_ids_; }
  size_t PointerCount() const { return pointers_.size(); }

 private:
  // Mean screen position of the gesture pointers.
  glm::vec2 Centroid() const;
  // Screen position of the higher gesture id minus that of the lower one; only with two
  // gesture pointers.
  glm::vec2 FingerVector() const;
  void AddOrUpdatePointer(const InputData& data, const Camera& camera);
  void RemovePointer(const InputData& data);

  bool one_finger_mode_ = false;
  bool active_ = false;
  // Seconds; the time of the pointer that came down while none was tracked.
  double start_time_ = 0;
  TouchTransform step_;
  std::set<uint32_t> gesture_ids_;
  // Every pointer in contact, with its last sample.
  std::map<uint32_t, InputData> pointers_;
  // Screen pixels.
  glm::vec2 last_centroid_{0, 0};
  glm::vec2 last_finger_vector_{0, 0};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_CAMERA_CONTROLLER_MULTI_TOUCH_TRACKER_H_
