/*
 * Gives each outline vertex a jittered position and a premultiplied colour whose alpha falls with
 * pen speed and with distance from the recent centre line. Reset empties the centre history;
 * ModifyVertex then extends it and measures the jittered point against it, so vertices have to
 * come in stroke order. CopyFrom hands the history on, so a copy keeps fading against the same
 * line.
 */
#include "engine/brushes/airbrush_modifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/colors/colors.h"

namespace corvane {
namespace {

LineMeshSettings AirbrushSettings() {
  LineMeshSettings s;
  s.split_points = 5;
  s.min_arc_segments = 20;
  s.max_arc_segments = 70;
  s.refine = true;
  s.smooth_all = false;
  s.smooth_listed = true;
  return s;
}

double DistanceToSegment(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
  const glm::dvec2 ab = b - a;
  const double len2 = glm::dot(ab, ab);
  // A segment of two equal points would divide by zero below, so it counts as a point.
  if (len2 == 0) return glm::length(p - a);
  const double t = std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0);
  return glm::length(p - (a + ab * t));
}

}  // namespace

AirbrushModifier::AirbrushModifier(glm::vec4 rgba) : LineModifier(AirbrushSettings(), rgba) {}

void AirbrushModifier::CopyFrom(const LineModifier& other) {
  LineModifier::CopyFrom(other);
  if (const auto* a = dynamic_cast<const AirbrushModifier*>(&other)) {
    history_ = a->history_;
  }
}

void AirbrushModifier::Reset(const input::InputData& data, const Camera& camera) {
  LineModifier::Reset(data, camera);
  history_.points.clear();
  speed_ = 70.0f;
}

double AirbrushModifier::DistanceToHistory(glm::vec2 p) const {
  const auto& pts = history_.points;
  if (pts.empty()) return 0;
  const glm::dvec2 q(p);
  if (pts.size() == 1) return glm::length(q - glm::dvec2(pts[0]));
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 1; i < pts.size(); ++i) {
    best = std::min(best, DistanceToSegment(q, glm::dvec2(pts[i - 1]), glm::dvec2(pts[i])));
  }
  return best;
}

void AirbrushModifier::ModifyVertex(vertex* out, const vertex& in, float /*radius*/,
                                    float /*pressure*/) {
  // 1. Centre history.
  auto& pts = history_.points;
  // Points closer than min_spacing are skipped, so a resting pen does not push older centre points
  // out of the window.
  if (pts.empty() || glm::length(in.position - pts.back()) >= history_.min_spacing) {
    pts.push_back(in.position);
    if (pts.size() > static_cast<size_t>(history_.max_count)) {
      pts.erase(pts.begin(), pts.end() - history_.max_count);
    }
  }

  // 2. Jitter about the centre point.
  JitterPosition(out, in, 0.1f, 0.05f);

  // 3-4. Speed fade.
  glm::vec4 c = color_;
  const float a = c.a;
  // At speed 32.5, s and f are both 0.5, so a = 0.8 gives 0.8 * 0.5 * 0.8 = 0.32. From 65 up alpha
  // is 0, which includes the 70 set by Reset.
  const double s = std::clamp(1.0 - static_cast<double>(speed_) / 65.0, 0.0, 1.0);
  const double f = s * s * (3.0 - 2.0 * s);
  float alpha = static_cast<float>(a * (f * a));

  // 5. Edge fade.
  const double d = DistanceToHistory(out->position);
  // With radius 20 and d = 5, q is 0.75; past the radius it turns negative and is clamped to 0.
  const double q = screen_radius_ == 0 ? 1.0 : 1.0 - d / static_cast<double>(screen_radius_);
  const double faded = q * static_cast<double>(alpha);
  // std::clamp would pass a NaN through, so it is caught first.
  alpha = std::isnan(faded) ? 0.0f : static_cast<float>(std::clamp(faded, 0.0, 1.0));

  // 6.
  c.a = alpha;
  out->color = RGBtoRGBPremultiplied(c);
}

ShaderType AirbrushModifier::GetShaderType() const { return VertexColored; }

}  // namespace corvane
