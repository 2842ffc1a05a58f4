#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_H_

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/primitives/triangle.h"
#include "engine/geometry/spatial/spatial_index.h"
#include "glm/glm.hpp"

namespace corvane {
namespace spatial {

// The triangle index of one packed mesh. Holds the mesh's triangles in its packed
// coordinates (the mesh's own matrix is not applied) in a bulk-loaded R-tree, and the
// simplified convex hull of its vertices for Bounds. Immutable after construction apart
// from the Bounds cache; may be built on any thread, queried from one thread at a time.
class RTree : public SpatialIndex {
 public:
  using Point = boost::geometry::model::point<float, 2, boost::geometry::cs::cartesian>;
  using Box = boost::geometry::model::box<Point>;
  // A triangle's bounding rect (as the tree's box) and the triangle.
  using Value = std::pair<Box, geometry::Triangle>;
  using Tree = boost::geometry::index::rtree<Value, boost::geometry::index::linear<16, 4>>;

  // The mesh must hold at least one triangle (fatal otherwise).
  explicit RTree(const OptimizedMesh& mesh);
  ~RTree() override;

  // `matrix` maps the query's coordinates into the index's space.
  bool Intersects(const rect& query, const glm::mat4& matrix) const override;
  // `matrix` maps the index's space into the caller's. Remembers the last result, and
  // the one for the identity apart.
  rect Bounds(const glm::mat4& matrix) override;
  Mesh DebugMesh() override;
  // False when a triangle is degenerate or nearly so.
  bool HitsOnlyOnShape() const override { return hits_only_on_shape_; }
  // It holds a triangle, and the first triangle a covered query meets has its corners
  // inside one of the query's halves: the point test then answers.
  bool HitsWhenCovered() const override { return true; }

  // The simplified hull (closed: the first point repeated at the end) and the
  // simplification distance used, 0 when no point was removed.
  const std::vector<glm::vec2>& hull() const { return hull_; }
  float hull_tolerance() const { return hull_tolerance_; }
  size_t size() const { return rtree_.size(); }

 private:
  struct BoundsCache {
    glm::mat4 matrix;
    rect bounds;
  };

  Tree rtree_;
  std::vector<glm::vec2> hull_;
  float hull_tolerance_ = 0;
  bool hits_only_on_shape_ = true;
  std::unique_ptr<BoundsCache> bounds_cache_;
  std::optional<rect> identity_bounds_;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_H_
