/*
 * Flattens path commands into point lists. Points enter through AddPoint, which extends the last
 * polyline and moves the current point, so each command continues where the previous one stopped.
 */
#include "engine/geometry/primitives/bezier.h"

namespace corvane {

// Starts with one empty polyline so that back() is valid even when no MoveTo comes first.
Bezier::Bezier() : polylines_(1) {}

void Bezier::MoveTo(glm::vec2 p) {
  if (!polylines_.back().empty()) polylines_.emplace_back();
  AddPoint(p);
  subpath_start_ = p;
}

void Bezier::LineTo(glm::vec2 p) { AddPoint(p); }

void Bezier::QuadTo(glm::vec2 control, glm::vec2 end) {
  // Copied before the loop, because AddPoint overwrites current_point_ with every sample.
  const glm::vec2 p0 = current_point_;
  // Starting at 1 avoids repeating the current point; the last step has t = 1 and s = 0, which
  // leaves exactly `end`.
  for (int i = 1; i <= num_eval_points_; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(num_eval_points_);
    const float s = 1 - t;
    AddPoint(s * s * p0 + 2 * s * t * control + t * t * end);
  }
}

void Bezier::CurveTo(glm::vec2 control1, glm::vec2 control2, glm::vec2 end) {
  const glm::vec2 p0 = current_point_;
  for (int i = 1; i <= num_eval_points_; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(num_eval_points_);
    const float s = 1 - t;
    // The cubic as a blend of two quadratics.
    const glm::vec2 late = s * s * control1 + 2 * s * t * control2 + t * t * end;
    const glm::vec2 early = s * s * p0 + 2 * s * t * control1 + t * t * control2;
    AddPoint(late * t + early * s);
  }
}

// Opens no new polyline: a LineTo after it extends the same list from the sub-path's start.
void Bezier::Close() { AddPoint(subpath_start_); }

void Bezier::AddPoint(glm::vec2 p) {
  polylines_.back().push_back(p);
  current_point_ = p;
}

std::vector<std::vector<vertex>> Bezier::GetVertices() const {
  std::vector<std::vector<vertex>> out;
  out.reserve(polylines_.size());
  for (const std::vector<glm::vec2>& polyline : polylines_) {
    out.emplace_back();
    out.back().reserve(polyline.size());
    for (glm::vec2 p : polyline) out.back().emplace_back(p);
  }
  return out;
}

}  // namespace corvane
