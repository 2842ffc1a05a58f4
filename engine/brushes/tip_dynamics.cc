/*
 * Steps a simulated pen tip toward the input and derives its size at each step. Raw samples go
 * into a path history; a step then moves the tip, refreshes the speed estimate from the distance
 * still to cover, looks up pressure, tilt and orientation at the nearest stretch of path, and
 * feeds these to the size rule of the brush. The velocity, the last size and the current path
 * segment carry over between steps, so results depend on call order: brush fields first, then the
 * stroke start, then samples ahead of the steps that should see them.
 */
#include "engine/brushes/tip_dynamics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/brushes/brushes.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {

constexpr float kE = 2.7182817f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Squared distance from x to the segment (a, b) and the clamped projection parameter;
// a segment whose ends are equal acts as its first point.
float SegmentDistance2(glm::vec2 x, glm::vec2 a, glm::vec2 b, float* t_out) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  float t = 0;
  // The clamp keeps the nearest point between the ends: for x = (12, 0) on (0, 0)-(10, 0), 1.2
  // becomes 1 and the squared distance is 4.
  if (len2 > 0) t = std::clamp(glm::dot(x - a, ab) / len2, 0.0f, 1.0f);
  if (t_out != nullptr) *t_out = t;
  const glm::vec2 d = x - (a + ab * t);
  return glm::dot(d, d);
}

const PiecewiseLinearFunction& PressureCurve() {
  // Built on first use and never deleted, so the curve stays usable during static destruction.
  static const PiecewiseLinearFunction* curve = new PiecewiseLinearFunction(
      {{0.0f, 1.0f}, {0.2f, 1.3f}, {0.8f, 1.3f}, {1.0f, 3.0f}});
  return *curve;
}

}  // namespace

PiecewiseLinearFunction::PiecewiseLinearFunction(std::vector<glm::vec2> points)
    : points_(std::move(points)) {
  // Stability matters for points with equal x: they keep the given order, and Evaluate at that x
  // yields the y of the last one.
  std::stable_sort(points_.begin(), points_.end(),
                   [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x; });
}

float PiecewiseLinearFunction::Evaluate(float x) const {
  if (points_.empty()) return 0;
  if (x < points_.front().x) return points_.front().y;
  for (size_t i = 1; i < points_.size(); ++i) {
    // The strict comparison sends an x that equals a point on to the next segment, where t is 0;
    // at or past the last point the loop finds nothing and the last y is returned.
    if (points_[i].x > x) {
      const glm::vec2 a = points_[i - 1];
      const glm::vec2 b = points_[i];
      float t = 0;
      if (b.x != a.x) t = std::clamp((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
      return a.y + (b.y - a.y) * t;
    }
  }
  return points_.back().y;
}

TipDynamics::TipDynamics(float drag, float mass) : drag_(drag), mass_(mass) {
  // Relies on the default member initializers for the brush fields, so the last size is valid
  // before SetBrush is called.
  StartStroke(InputData());
}

void TipDynamics::SetBrush(float aspect, float speed_scale, float speed_offset,
                           int32_t size_mode, float size) {
  // The last size is left alone. In constant mode steps just repeat it, so a new size or aspect
  // shows only after the next StartStroke.
  aspect_ = aspect;
  speed_scale_ = speed_scale;
  speed_offset_ = speed_offset;
  size_mode_ = size_mode;
  size_ = size;
}

TipDynamics::Trial::Trial(TipDynamics* tip)
    : tip_(tip),
      saved_(0.0f, 0.0f),
      positions_(tip->positions_.size()),
      samples_(tip->samples_.size()) {
  std::vector<glm::vec2> positions;
  std::vector<glm::vec3> samples;
  // The history is moved aside while the tip is copied, so the copy holds empty vectors and costs
  // the same for any path length; the swaps below then give the history back.
  positions.swap(tip->positions_);
  samples.swap(tip->samples_);
  saved_ = *tip;
  positions.swap(tip->positions_);
  samples.swap(tip->samples_);
}

TipDynamics::Trial::~Trial() {
  // Samples are only appended during a run, so cutting to the noted lengths restores the old path.
  // It is then parked in the saved state, because the move assignment replaces the tip's vectors
  // too.
  tip_->positions_.resize(positions_);
  tip_->samples_.resize(samples_);
  saved_.positions_.swap(tip_->positions_);
  saved_.samples_.swap(tip_->samples_);
  *tip_ = std::move(saved_);
}

void TipDynamics::ResetBrush() { SetBrush(1.0f, 200.0f, 0.0f, kConstant, 0.3f); }

void TipDynamics::StartStroke(const InputData& sample) {
  time_ = sample.time;
  position_ = sample.world_pos;
  velocity_ = glm::vec2(0, 0);
  speed_ = 0;
  const glm::vec2 e = SplitSizeByAspect(size_, aspect_);
  switch (size_mode_) {
    case kTilt:
      last_size_ = AngleBlend(sample.tilt, e.x, e.y);
      break;
    case kPressure:
      last_size_ = PressureSize(sample.pressure, e.x, e.y);
      break;
    default:
      // Speed and direction modes also begin here, with both extents at the first one, as there is
      // no motion yet to judge.
      last_size_ = glm::vec2(e.x, e.x);
      break;
  }
  ClearSamples();
}

void TipDynamics::ClearSamples() {
  positions_.clear();
  samples_.clear();
  current_segment_ = 0;
  direction_state_ = 0;
}

void TipDynamics::AddSample(const InputData& sample) {
  if (sample.type == input::InputType::Pen) {
    positions_.push_back(sample.world_pos);
    samples_.emplace_back(sample.pressure, sample.tilt, sample.orientation);
    return;
  }
  if (direction_state_ == 0) {
    first_point_ = sample.world_pos;
    direction_state_ = 1;
  } else if (direction_state_ == 1) {
    // Without movement there is no direction, so repeats of the first point keep the state
    // waiting.
    if (sample.world_pos == first_point_) return;
    const glm::vec2 d = sample.world_pos - first_point_;
    // The angle is measured from the +y axis and brought into [-pi, pi]. A move to the left gives
    // pi - pi/2 = pi/2. The pressure of -1 stored with it marks the sample as having none.
    double a = static_cast<double>(std::atan2(d.y, d.x)) - kPi / 2;
    while (a >= kTwoPi) a -= kTwoPi;
    while (a <= -kTwoPi) a += kTwoPi;
    if (a > kPi) {
      a -= kTwoPi;
    } else if (a < -kPi) {
      a += kTwoPi;
    }
    samples_.emplace_back(-1.0f, 0.0f, static_cast<float>(a));
    positions_.push_back(sample.world_pos);
    direction_state_ = 2;
  }
}

void TipDynamics::Damp(float f) {
  speed_ *= f;
  velocity_ *= f;
}

TipDynamics::Result TipDynamics::Update(double time, glm::vec2 target, const Camera& camera) {
  // The position advances by the undamped velocity and only the stored one is reduced by drag.
  // With mass 11, drag 0.4 and a target 11 away from rest, the tip moves 1 and keeps 0.6. Elapsed
  // time plays no part, so the number of steps shapes the motion.
  const glm::vec2 v = velocity_ + (target - position_) / mass_;
  position_ += v;
  velocity_ = v * (1.0f - drag_);

  const float lag = glm::length(target - position_);
  const float lag_screen =
      camera.ConvertDistance(lag, CoordType::kWorldDistance, CoordType::kScreenDistance);
  // Must run before time_ is overwritten, since it needs the time of the previous step.
  UpdateSpeed(time, target, camera, lag);
  time_ = time;

  const glm::vec3 pto = SampleAt(position_);
  const glm::vec2 size = ComputeSize(camera, pto.x, pto.y, pto.z, lag_screen);
  last_size_ = size;
  SLOG(kLogInput, "radius: %f, pressure: %f", size.x, pto.x);

  Result result;
  result.position = position_;
  result.size = size;
  result.pressure = pto.x;
  result.tilt = pto.y;
  result.orientation = pto.z;
  return result;
}

void TipDynamics::UpdateSpeed(double time, glm::vec2 target, const Camera& camera, float lag) {
  const double dt = time - time_;
  const double d = std::max(dt, 0.0);
  float s = speed_;
  // When time stands still or runs backward the old estimate is kept, which also avoids dividing
  // by zero.
  if (d > 0) {
    s = camera.ConvertDistance(static_cast<float>(lag / d), CoordType::kWorldDistance,
                               CoordType::kCentimeters);
  }
  glm::vec2 u(0, 0);
  if (d != 0) {
    u = camera.ConvertPoint((target - position_) / static_cast<float>(d),
                            CoordType::kWorldDistance, CoordType::kCentimeters);
  }
  const float vel_len = glm::length(velocity_);
  const float u_len = glm::length(u);
  if (vel_len > 0.001f && u_len > 0.001f) {
    const float c = glm::dot(u, velocity_) / (u_len * vel_len);
    // Scales the speed by how well the motion points at the target: a cosine of 1 keeps it, 0.65
    // gives 0, and less turns it negative. DecayBlend treats values below its offset as the
    // offset.
    s = static_cast<float>(s * std::pow(static_cast<double>((c - 0.65f) / 0.35f), 3.0));
  }
  speed_ = s;
}

glm::vec3 TipDynamics::SampleAt(glm::vec2 x) {
  const size_t n = positions_.size();
  if (n == 0) return glm::vec3(-1.0f, 0.0f, 0.0f);
  if (n == 1) return samples_[0];
  // Starting at the segment found last keeps the lookup from jumping back where a path crosses
  // itself.
  size_t k = std::min<size_t>(current_segment_, n - 2);
  float best = SegmentDistance2(x, positions_[k], positions_[k + 1], nullptr);
  for (size_t j = k + 1; j + 1 < n; ++j) {
    const float d = SegmentDistance2(x, positions_[j], positions_[j + 1], nullptr);
    // Ties go to the later segment, so the search moves on at a shared end point or over repeated
    // points.
    if (d <= best) {
      best = d;
      k = j;
    }
  }
  current_segment_ = static_cast<uint32_t>(k);
  float t = 0;
  SegmentDistance2(x, positions_[k], positions_[k + 1], &t);
  const glm::vec3 t0 = samples_[k];
  const glm::vec3 t1 = samples_[k + 1];
  const float pressure = t0.x + (t1.x - t0.x) * t;
  const float tilt = t0.y + (t1.y - t0.y) * t;
  double o0 = t0.z;
  double o1 = t1.z;
  // Takes the short way round the circle: from 6.0 to 0.2 the end becomes about 6.48, so halfway
  // is about 6.24 rather than 3.1.
  if (o1 - o0 < -kPi) {
    o1 += kTwoPi;
  } else if (o1 - o0 > kPi) {
    o0 += kTwoPi;
  }
  double o = o0 + (o1 - o0) * t;
  if (o >= kTwoPi) o -= kTwoPi;
  return glm::vec3(pressure, tilt, static_cast<float>(o));
}

glm::vec2 TipDynamics::ComputeSize(const Camera& camera, float pressure, float tilt,
                                   float orientation, float lag_screen) const {
  const glm::vec2 e = SplitSizeByAspect(size_, aspect_);
  switch (size_mode_) {
    case kSpeed: {
      const float target = DecayBlend(speed_scale_, speed_offset_, speed_, e);
      const float r = LimitSizeChange(camera, target, last_size_.x, lag_screen);
      return glm::vec2(r, r);
    }
    case kPressure:
      return PressureSize(pressure, e.x, e.y);
    case kTilt:
      return AngleBlend(tilt, e.x, e.y);
    case kDirection:
      return DeltaBlend(e.x, e.y, std::atan2(velocity_.y, velocity_.x), orientation);
    default:
      // Repeats the size set at the stroke start, which is what makes it constant.
      return last_size_;
  }
}

float TipDynamics::DecayBlend(float scale, float offset, float value, glm::vec2 ab) {
  // The weight rises with the value: e^-4, about 0.018, at the offset and about 0.93 one scale
  // above it. The scale must not be zero.
  const float w = std::pow(kE, -4.0f * std::pow(kE, -4.0f * std::max(value - offset, 0.0f) /
                                                         scale));
  return ab.x + (ab.y - ab.x) * w;
}

glm::vec2 TipDynamics::PressureSize(float pressure, float e1, float /*e2*/) {
  // Negative pressure means none was reported and leaves the extent unscaled.
  const float v = pressure >= 0 ? PressureCurve().Evaluate(pressure) * e1 : e1;
  return glm::vec2(v, v);
}

glm::vec2 TipDynamics::AngleBlend(float tilt, float e1, float e2) {
  const float t = static_cast<float>(std::clamp(tilt / (kPi / 2), 0.0, 1.0));
  return glm::vec2(e1 + (e2 - e1) * t, e1);
}

glm::vec2 TipDynamics::DeltaBlend(float e1, float e2, float direction, float orientation) {
  // The absolute sine makes opposite directions equal, so a stroke and its return have the same
  // width.
  const float t = static_cast<float>(
      std::clamp(std::fabs(std::sin(static_cast<double>(orientation - direction))), 0.0, 1.0));
  return glm::vec2(e1 + (e2 - e1) * t, e1);
}

float TipDynamics::LimitSizeChange(const Camera& camera, float target, float previous,
                                   float lag_screen) {
  if (lag_screen < 1.0f) return previous;
  const float ps =
      camera.ConvertDistance(previous, CoordType::kWorldDistance, CoordType::kScreenDistance);
  const float ts =
      camera.ConvertDistance(target, CoordType::kWorldDistance, CoordType::kScreenDistance);
  // The allowed change per pixel of lag falls from 0.15 for a tiny gap to 0.1 for gaps of 30
  // pixels or more. From 10 to 100 with 10 pixels of lag, the target is cut to 11.
  const float q = 1.0f - std::min(std::fabs(ps - ts) / 30.0f, 1.0f);
  const float m = 0.1f + 0.05f * q;
  const float rate = (ps - ts) / lag_screen;
  float x = target;
  if (std::fabs(rate) > m) {
    const float xs = rate > 0 ? ps - m * lag_screen : ps + m * lag_screen;
    x = camera.ConvertDistance(xs, CoordType::kScreenDistance, CoordType::kWorldDistance);
  }
  // Growth takes 5 % of the remaining step and shrinking 15 %, so the tip thins faster than it
  // swells.
  const float w = x > previous ? 0.95f : 0.85f;
  return previous * w + x * (1.0f - w);
}

}  // namespace corvane
