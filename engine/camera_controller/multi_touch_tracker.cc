#include "engine/camera_controller/multi_touch_tracker.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.h"

namespace corvane {

namespace {

// 0.3 s as the single-precision value the window has always been compared against.
constexpr double kMaxSecondPointerDelay = 0.30000001192092896;
// Finger vectors this short (screen pixels) are too noisy for pinch and turn.
constexpr float kMinFingerDistance = 30;

}  // namespace

void MultiTouchTracker::Reset() {
  active_ = false;
  start_time_ = 0;
  step_ = TouchTransform();
  gesture_ids_.clear();
  pointers_.clear();
  last_centroid_ = glm::vec2(0, 0);
  last_finger_vector_ = glm::vec2(0, 0);
}

input::CaptureResult MultiTouchTracker::OnInput(const InputData& data, const Camera& camera) {
  step_ = TouchTransform();
  if (data.Get(input::InContact)) {
    AddOrUpdatePointer(data, camera);
  } else {
    RemovePointer(data);
  }
  // Every step is measured from the previous sample, so adding or lifting a finger
  // never makes the view jump.
  if (!gesture_ids_.empty()) {
    last_centroid_ = Centroid();
    if (gesture_ids_.size() == 2) last_finger_vector_ = FingerVector();
  }
  return active_ ? input::CaptureResult::kCapture : input::CaptureResult::kNone;
}

bool MultiTouchTracker::GetTransform(TouchTransform* out) const {
  if (!active_ || !(glm::length(step_.translation) > 0)) return false;
  *out = step_;
  return true;
}

glm::vec2 MultiTouchTracker::Centroid() const {
  glm::vec2 sum(0, 0);
  for (uint32_t id : gesture_ids_) sum += pointers_.at(id).screen_pos;
  return sum / static_cast<float>(gesture_ids_.size());
}

glm::vec2 MultiTouchTracker::FingerVector() const {
  return pointers_.at(*gesture_ids_.rbegin()).screen_pos -
         pointers_.at(*gesture_ids_.begin()).screen_pos;
}

void MultiTouchTracker::AddOrUpdatePointer(const InputData& data, const Camera& camera) {
  if (pointers_.empty()) start_time_ = data.time;
  pointers_[data.id] = data;

  if (gesture_ids_.size() < 2 && gesture_ids_.count(data.id) == 0) {
    gesture_ids_.insert(data.id);
    last_centroid_ = Centroid();
    if (gesture_ids_.size() == 2) last_finger_vector_ = FingerVector();
    // Only a pointer joining the gesture can start it.
    if ((one_finger_mode_ || gesture_ids_.size() == 2) &&
        data.time - start_time_ < kMaxSecondPointerDelay) {
      active_ = true;
    }
  }

  if (!active_) return;
  const glm::vec2 centroid = Centroid();
  step_.translation = camera.ConvertPoint(centroid - last_centroid_, CoordType::kScreenDistance,
                                          CoordType::kWorldDistance);
  step_.pivot =
      camera.ConvertPoint(centroid, CoordType::kScreenPosition, CoordType::kWorldPosition);
  if (pointers_.size() >= 2) {
    const glm::vec2 n = FingerVector();
    const glm::vec2 o = last_finger_vector_;
    const float n_length = glm::length(n);
    const float o_length = glm::length(o);
    if (o_length > kMinFingerDistance && n_length > kMinFingerDistance) {
      step_.scale = n_length / o_length;
      const float cosine = std::min(std::max(glm::dot(o / o_length, n / n_length), -1.0f), 1.0f);
      const float sign = o.x * n.y - o.y * n.x > 0 ? 1.0f : -1.0f;
      step_.rotation = sign * std::acos(cosine);
    }
  }
}

void MultiTouchTracker::RemovePointer(const InputData& data) {
  pointers_.erase(data.id);
  if (gesture_ids_.erase(data.id) != 0) {
    // The lowest waiting pointer takes the lifted one's place; the gesture goes on.
    for (const auto& entry : pointers_) {
      if (gesture_ids_.count(entry.first) == 0) {
        gesture_ids_.insert(entry.first);
        break;
      }
    }
  }
  if (gesture_ids_.empty()) Reset();
}

}  // namespace corvane
