/*
 * Computes outer tangents of two circles by trigonometry and segment intersections through
 * Boost.Geometry. Both functions report failure by returning false and write their output only on
 * success. They share no state; the intersection keeps a scratch buffer for each thread.
 */
#include "engine/util/funcs/geo_utils.h"

#include <cmath>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {
// The source line that the fatal report of a missing output names.
constexpr int kCommonTangentsCheckLine = 217;
}  // namespace

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<float>;
using BgSegment = bg::model::segment<BgPoint>;

BgSegment ToBg(const VertexSegment& s) {
  return BgSegment(BgPoint(s.start.position.x, s.start.position.y),
                   BgPoint(s.end.position.x, s.end.position.y));
}

vertex AtAngle(glm::vec2 centre, float r, float angle) {
  vertex v;
  v.position = glm::vec2(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
  return v;
}

}  // namespace

bool CommonTangents(glm::vec2 a, float ra, glm::vec2 b, float rb, TangentPair* out, float eps) {
  // Checked before the geometry, so a null output is fatal even for circles that have no tangents.
  ExpectNotNull(out, "out", "CommonTangents", __FILE__, kCommonTangentsCheckLine);
  const float theta = std::atan2(b.y - a.y, b.x - a.x);
  const double dx = static_cast<double>(b.x) - static_cast<double>(a.x);
  const double dy = static_cast<double>(b.y) - static_cast<double>(a.y);
  const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // Equal centres give no direction and would make the division below 0 / 0 or infinite.
  if (d == 0) return false;
  const float diff = rb - ra;
  // One circle lies inside the other; asin would get an argument beyond 1 and return NaN.
  if (std::fabs(diff) > d) return false;
  // The angle between the centre line and the radius to a tangent point. Equal radii give pi/2;
  // radii 1 and 3 at distance 4 give asin(0.5) + pi/2, or 120 degrees.
  const float phi = static_cast<float>(static_cast<double>(std::asin(diff / d)) + M_PI / 2);
  if (eps > std::fabs(phi)) return false;
  if (static_cast<double>(eps) > std::fabs(std::fabs(static_cast<double>(phi)) - M_PI)) {
    return false;
  }
  const float left = theta + phi;
  const float right = theta - phi;
  // Radii to one tangent line are parallel, so both circles use the same angle.
  out->left.start = AtAngle(a, ra, left);
  out->left.end = AtAngle(b, rb, left);
  out->right.start = AtAngle(a, ra, right);
  out->right.end = AtAngle(b, rb, right);
  return true;
}

bool FirstSegmentIntersection(const VertexSegment& s1, const VertexSegment& s2, glm::vec2* point) {
  // Reused, so joining a turn allocates nothing once it has grown.
  thread_local std::vector<BgPoint> points;
  // Boost appends to the container, so without this front() could be a point from an earlier call.
  points.clear();
  bg::intersection(ToBg(s1), ToBg(s2), points);
  if (points.empty()) return false;
  *point = glm::vec2(points.front().x(), points.front().y());
  return true;
}

}  // namespace corvane
