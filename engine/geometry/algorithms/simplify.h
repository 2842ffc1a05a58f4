#ifndef CORVANE_ENGINE_GEOMETRY_ALGORITHMS_SIMPLIFY_H_
#define CORVANE_ENGINE_GEOMETRY_ALGORITHMS_SIMPLIFY_H_

#include <cstddef>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace corvane {

// Ramer-Douglas-Peucker reduction of a polyline, measuring each vertex's distance to
// the segment between the ends of its range (a vertex beyond an end is measured from
// that end). `position(i)` gives the (x, y) of vertex i as a glm::vec2; the distances
// are computed in double precision. A vertex is kept when its squared distance is
// strictly greater than the tolerance (widened to double) squared; of several
// vertices at the greatest distance the first splits the range.
//
// On return keep[i] tells whether vertex i stays; the first and the last always stay.
// `keep` must hold n entries. A negative tolerance or n < 3 keeps every vertex.
template <typename PositionFn>
void RamerDouglasPeuckerKeep(size_t n, PositionFn&& position, float tolerance, bool* keep) {
  for (size_t i = 0; i < n; ++i) keep[i] = n < 3 || tolerance < 0;
  if (n < 3 || tolerance < 0) return;
  keep[0] = true;
  keep[n - 1] = true;
  const double tol = static_cast<double>(tolerance);
  const double tol2 = tol * tol;

  // Ranges still to split, as (first, last) index pairs. Each split adds at most two
  // ranges and removes one, and every split keeps one more vertex, so the stack never
  // holds more than n entries.
  constexpr size_t kInlineRanges = 32;
  std::pair<size_t, size_t> inline_stack[kInlineRanges];
  std::vector<std::pair<size_t, size_t>> heap_stack;
  size_t depth = 0;
  auto push = [&](size_t a, size_t b) {
    if (depth < kInlineRanges) {
      inline_stack[depth] = {a, b};
    } else {
      heap_stack.emplace_back(a, b);
    }
    ++depth;
  };
  auto pop = [&]() {
    --depth;
    if (depth < kInlineRanges) return inline_stack[depth];
    auto r = heap_stack.back();
    heap_stack.pop_back();
    return r;
  };

  push(0, n - 1);
  while (depth > 0) {
    const auto range = pop();
    const size_t first = range.first;
    const size_t last = range.second;
    if (last - first + 1 < 3) continue;
    const glm::vec2 a_f = position(first);
    const glm::vec2 b_f = position(last);
    const double ax = a_f.x, ay = a_f.y;
    const double bx = b_f.x, by = b_f.y;
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    double max_dist2 = -1.0;
    size_t split = first;
    for (size_t i = first + 1; i < last; ++i) {
      const glm::vec2 p = position(i);
      const double px = p.x, py = p.y;
      const double t = (px - ax) * dx + (py - ay) * dy;
      double ex, ey;
      if (t <= 0) {
        ex = px - ax;
        ey = py - ay;
      } else if (t >= l2) {
        ex = px - bx;
        ey = py - by;
      } else {
        const double f = t / l2;
        ex = px - (ax + dx * f);
        ey = py - (ay + dy * f);
      }
      const double dist2 = ex * ex + ey * ey;
      if (dist2 > max_dist2) {
        max_dist2 = dist2;
        split = i;
      }
    }
    if (max_dist2 > tol2) {
      keep[split] = true;
      push(split, last);
      push(first, split);
    }
  }
}

// The reduction of a glm::vec2 polyline: the kept points, in order.
std::vector<glm::vec2> SimplifyPolyline(const std::vector<glm::vec2>& points, float tolerance);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_ALGORITHMS_SIMPLIFY_H_
