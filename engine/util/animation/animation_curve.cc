/*
 * Maps animation progress to eased progress. The Bezier curve is flattened into points once, at
 * construction, and each evaluation searches those points and interpolates between two of them.
 * Curves read from a message become one of these types, with smooth step as the fallback for
 * unusable parameters.
 */
#include "engine/util/animation/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/util/dbg/log.h"
#include "proto/animations.pb.h"

namespace corvane {

namespace {

// The number of segments; with the start point the table holds 21 points.
constexpr int kBezierTablePoints = 20;

// The points of a cubic curve from (0, 0) to (1, 1) at parameters i / n for i = 1..n,
// preceded by the start point.
std::vector<glm::vec2> FlattenUnitCubic(glm::vec2 c1, glm::vec2 c2) {
  const glm::vec2 p0(0, 0);
  const glm::vec2 end(1, 1);
  std::vector<glm::vec2> points;
  points.reserve(kBezierTablePoints + 1);
  points.push_back(p0);
  for (int i = 1; i <= kBezierTablePoints; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kBezierTablePoints);
    const float s = 1.0f - t;
    // Blends two quadratic curves, which equals the cubic with weights s^3, 3s^2t, 3st^2 and t^3.
    // At the last step t is 1 and s is 0, so finite control points end the table at (1, 1).
    points.push_back((s * s * c1 + 2.0f * s * t * c2 + t * t * end) * t +
                     (s * s * p0 + 2.0f * s * t * c1 + t * t * c2) * s);
  }
  return points;
}

}  // namespace

float LinearAnimationCurve::Evaluate(float progress) const { return progress; }

float SmoothStepAnimationCurve::Evaluate(float progress) const {
  // Clamped because the polynomial turns back outside 0 to 1: at 2 it would give 4 * (3 - 4) = -4.
  const float c = std::min(std::max(progress, 0.0f), 1.0f);
  const double c2 = static_cast<double>(c) * static_cast<double>(c);
  return static_cast<float>(c2 * static_cast<double>(3.0f - 2.0f * c));
}

CubicBezierAnimationCurve::CubicBezierAnimationCurve(glm::vec2 control1, glm::vec2 control2)
    : points_(FlattenUnitCubic(control1, control2)) {}

// `t` is a position on the x axis, not the curve parameter, so the first point at or beyond it is
// searched and y is interpolated. With the `EASE_IN` control points, parameter 0.5 lies at (0.65,
// 0.5): progress 0.65 gives about 0.5.
float CubicBezierAnimationCurve::Evaluate(float t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (points_.size() < 2) return 0;
  for (size_t i = 1; i < points_.size(); ++i) {
    if (points_[i].x >= t) {
      const glm::vec2 a = points_[i - 1];
      const glm::vec2 b = points_[i];
      float f = b.x == a.x ? 0.0f : (t - a.x) / (b.x - a.x);
      f = std::min(std::max(f, 0.0f), 1.0f);
      return a.y + (b.y - a.y) * f;
    }
  }
  return 0;
}

std::unique_ptr<AnimationCurve> DefaultAnimationCurve() {
  return std::make_unique<SmoothStepAnimationCurve>();
}

namespace util {

std::unique_ptr<AnimationCurve> ReadFromProto(const proto::AnimationCurve& message) {
  switch (message.type()) {
    case proto::AnimationCurve::EASE_IN:
      return std::make_unique<CubicBezierAnimationCurve>(glm::vec2(0.4f, 0), glm::vec2(1, 1));
    case proto::AnimationCurve::EASE_OUT:
      return std::make_unique<CubicBezierAnimationCurve>(glm::vec2(0, 0), glm::vec2(0.2f, 1));
    case proto::AnimationCurve::CUSTOM_CUBIC_BEZIER:
      // Checked before the indexed reads below, which need two control points as x, y pairs.
      if (message.cubic_params_size() != 4) {
        SLOG(kLogError, "Invalid # of cubic params");
        return std::make_unique<SmoothStepAnimationCurve>();
      }
      // A non-finite control point would make every weight, and so the animated
      // property, non-finite.
      for (float p : message.cubic_params()) {
        if (!std::isfinite(p)) {
          SLOG(kLogError, "Non-finite cubic params");
          return std::make_unique<SmoothStepAnimationCurve>();
        }
      }
      return std::make_unique<CubicBezierAnimationCurve>(
          glm::vec2(message.cubic_params(0), message.cubic_params(1)),
          glm::vec2(message.cubic_params(2), message.cubic_params(3)));
    // Other types get smooth step too, without a log entry.
    default:
      return std::make_unique<SmoothStepAnimationCurve>();
  }
}

}  // namespace util

}  // namespace corvane
