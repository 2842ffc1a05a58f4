#include "engine/geometry/spatial/rtree.h"

#include <algorithm>
#include <cmath>

#include <boost/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "engine/geometry/mesh/mesh_triangle_view.h"

namespace corvane {
namespace spatial {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using HullPoint = bg::model::d2::point_xy<float>;

RTree::Box ToBox(const rect& r) {
  return RTree::Box(RTree::Point(r.Left(), r.Bottom()), RTree::Point(r.Right(), r.Top()));
}

glm::vec2 Map(const glm::mat4& m, glm::vec2 p) {
  const glm::vec4 q = m * glm::vec4(p.x, p.y, 0, 1);
  return glm::vec2(q.x, q.y);
}


// A triangle whose smallest angle is clearly above zero: the sign tests of the triangle
// test then answer as the geometry does. A point or a sliver lets a point on (or, with
// rounding, near) its line count as inside.
bool WellShaped(const geometry::Triangle& t) {
  const glm::dvec2 a(t[0]), b(t[1]), c(t[2]);
  const double ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
  const double twice_area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
  // sin of the smallest angle, at the vertex opposite the shortest side, is at least
  // twice_area / (product of the two longest sides).
  const double longest = std::max({ab, bc, ca});
  const double middle = ab + bc + ca - longest - std::min({ab, bc, ca});
  return twice_area > 1e-3 * longest * middle && twice_area > 0;
}

}  // namespace

RTree::RTree(const OptimizedMesh& optimized) {
  const Mesh mesh(optimized);  // Positions exactly as stored, in packed coordinates.
  const MeshTriangleView view(mesh);

  std::vector<Value> values;
  values.reserve(view.size());
  for (uint32_t i = 0; i < view.size(); ++i) {
    geometry::Triangle t(view.Vertex(i, 0).position, view.Vertex(i, 1).position,
                         view.Vertex(i, 2).position);
    if (!WellShaped(t)) hits_only_on_shape_ = false;
    values.emplace_back(ToBox(geometry::BoundingRect(t)), t);
  }
  rtree_ = Tree(values.begin(), values.end());  // Packing (bulk loading).

  if (!mesh.verts.empty()) {
    bg::model::multi_point<HullPoint> points;
    points.reserve(mesh.verts.size());
    for (const vertex& v : mesh.verts) points.emplace_back(v.position.x, v.position.y);
    bg::model::ring<HullPoint> ring;
    bg::convex_hull(points, ring);
    hull_.reserve(ring.size());
    for (const HullPoint& p : ring) hull_.emplace_back(p.x(), p.y());
  }

  const rect hull_bounds = rect::CreateBoundingRect(hull_);
  const float tol = static_cast<float>(
      static_cast<double>(std::max(hull_bounds.Width(), hull_bounds.Height())) * 0.01);
  if (hull_.size() > 2 && tol >= 0) {
    bg::model::linestring<HullPoint> line, simplified;
    line.reserve(hull_.size());
    for (const glm::vec2& p : hull_) line.emplace_back(p.x, p.y);
    bg::simplify(line, simplified, tol);
    if (simplified.size() != hull_.size()) {
      hull_.clear();
      for (const HullPoint& p : simplified) hull_.emplace_back(p.x(), p.y());
      hull_tolerance_ = tol;
    }
  }
}

RTree::~RTree() = default;

bool RTree::Intersects(const rect& query, const glm::mat4& matrix) const {
  const glm::vec2 lb = Map(matrix, query.Leftbottom());
  const glm::vec2 rb = Map(matrix, query.Rightbottom());
  const glm::vec2 rt = Map(matrix, query.Righttop());
  const glm::vec2 lt = Map(matrix, query.Lefttop());
  const geometry::Triangle a(lb, rb, lt);
  const geometry::Triangle b(rb, rt, lt);
  const Box search = ToBox(query.Transform(matrix));

  // The first value that passes both predicates decides; after it the exact test is
  // skipped, so the rest of the search costs box tests only. (The tree's type-erased
  // query iterator would allocate on every call.)
  bool found = false;
  auto exact = [&a, &b, &found](const Value& v) {
    if (found) return false;
    found = geometry::TrianglesIntersect(a, v.second) || geometry::TrianglesIntersect(b, v.second);
    return found;
  };
  rtree_.query(bgi::intersects(search) && bgi::satisfies(exact),
               boost::make_function_output_iterator([](const Value&) {}));
  return found;
}

rect RTree::Bounds(const glm::mat4& matrix) {
  // The index-space bounds are asked whenever an element's place in the scene changes:
  // kept apart, so that they do not push out the element's own matrix.
  const bool identity = matrix == glm::mat4(1.0f);
  if (identity && identity_bounds_) return *identity_bounds_;
  if (bounds_cache_ && bounds_cache_->matrix == matrix) return bounds_cache_->bounds;

  std::vector<glm::vec2> mapped;
  mapped.reserve(hull_.size());
  for (const glm::vec2& p : hull_) mapped.push_back(Map(matrix, p));
  const rect r = rect::CreateBoundingRect(mapped);

  // The simplified hull may lie up to hull_tolerance_ inside the true one; grow by that
  // distance mapped through the matrix. A disc of that radius maps to an ellipse whose
  // half-extent along x is the tolerance times the norm of the matrix's x row.
  const glm::vec2 o = Map(matrix, glm::vec2(0, 0));
  const glm::vec2 p = Map(matrix, glm::vec2(hull_tolerance_, 0)) - o;
  const glm::vec2 q = Map(matrix, glm::vec2(0, hull_tolerance_)) - o;
  const glm::vec2 pad(std::hypot(p.x, q.x), std::hypot(p.y, q.y));
  const rect result = r.Inset(-pad);

  if (identity) {
    identity_bounds_ = result;
    return result;
  }
  // A shared index (a coarse square, a texture's) is asked with many matrices in turn.
  if (bounds_cache_) {
    *bounds_cache_ = BoundsCache{matrix, result};
  } else {
    bounds_cache_ = std::make_unique<BoundsCache>(BoundsCache{matrix, result});
  }
  return result;
}

Mesh RTree::DebugMesh() {
  Mesh mesh;
  mesh.verts.reserve(3 * rtree_.size());
  for (auto it = rtree_.begin(); it != rtree_.end(); ++it) {
    for (int corner = 0; corner < 3; ++corner) {
      vertex v;
      v.position = it->second[corner];
      v.color = glm::vec4(1, 0, 0, 0.5f);
      mesh.verts.push_back(v);
    }
  }
  mesh.GenIndex();
  return mesh;
}

}  // namespace spatial
}  // namespace corvane
