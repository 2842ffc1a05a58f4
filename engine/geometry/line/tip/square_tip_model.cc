/*
 * Outlines a stroke with square ends by adding a half-square at each end point, while turns are
 * handed to the round tip's join. Both caps come from one calculation that depends on the
 * direction of travel.
 */
#include "engine/geometry/line/tip/square_tip_model.h"

#include <cmath>

#include "engine/geometry/line/tip/round_tip_model.h"

namespace corvane {
namespace {

vertex AtPosition(glm::vec2 p) {
  vertex v;
  v.position = p;
  return v;
}

}  // namespace

void SquareTipModel::ExtendTurn(const FatLinePoint& p0, const FatLinePoint& p1,
                                const FatLinePoint& p2, int arc_segments, VertexSink forward,
                                VertexSink backward) {
  RoundTurn(p0, p1, p2, arc_segments, forward, backward);
}

std::vector<vertex> SquareTipModel::StartCap(const FatLinePoint& first,
                                             const FatLinePoint& second, int arc_segments) {
  // Reversing the travel swaps left and right, so the corners come out from the real right side to
  // the real left, as a start cap needs.
  return EndCap(second, first, arc_segments);
}

std::vector<vertex> SquareTipModel::EndCap(const FatLinePoint& second_last,
                                           const FatLinePoint& last, int arc_segments) {
  (void)arc_segments;
  const glm::vec2 l = last.position();
  const float r = last.radius.x;
  // Coincident points give angle 0, so the cap then faces +x.
  const float th = std::atan2(l.y - second_last.position().y, l.x - second_last.position().x);
  const float th_left = static_cast<float>(static_cast<double>(th) + M_PI / 2);
  const float th_right = static_cast<float>(static_cast<double>(th) - M_PI / 2);
  const glm::vec2 front = l + r * glm::vec2(std::cos(th), std::sin(th));
  const glm::vec2 left = r * glm::vec2(std::cos(th_left), std::sin(th_left));
  const glm::vec2 right = r * glm::vec2(std::cos(th_right), std::sin(th_right));
  // For an end at (10, 0) with radius 2 reached along +x: (10, 2), (12, 2), (12, -2), (10, -2).
  return {AtPosition(l + left), AtPosition(front + left), AtPosition(front + right),
          AtPosition(l + right)};
}

}  // namespace corvane
