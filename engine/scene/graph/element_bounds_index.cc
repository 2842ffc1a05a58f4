#include "engine/scene/graph/element_bounds_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <boost/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace corvane {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, ElementId>;

// Relative margin: several orders of magnitude above the rounding of a few float matrix
// products, far below anything that changes which elements a query meets.
constexpr float kRelativeMargin = 1e-4f;

bool Finite(const rect& r) {
  return std::isfinite(r.Left()) && std::isfinite(r.Right()) && std::isfinite(r.Top()) &&
         std::isfinite(r.Bottom());
}

Box ToBox(const rect& r) {
  return Box(Point(std::min(r.Left(), r.Right()), std::min(r.Bottom(), r.Top())),
             Point(std::max(r.Left(), r.Right()), std::max(r.Bottom(), r.Top())));
}

}  // namespace

class ElementBoundsIndex::Impl {
 public:
  bgi::rtree<Value, bgi::rstar<16>> tree;
  std::unordered_map<ElementId, Box> boxes;
  std::unordered_set<ElementId> apart;
};

ElementBoundsIndex::ElementBoundsIndex() : impl_(std::make_unique<Impl>()) {}
ElementBoundsIndex::~ElementBoundsIndex() = default;

bool ElementBoundsIndex::KeepsPagePlane(const glm::mat4& m) {
  // Column-major: m[column][row]. The z and w rows must ignore x, y and w of a point of
  // the plane, w must stay 1, and the plane's own 2 x 2 part must be invertible.
  if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[3][2] != 0.0f) return false;
  if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[3][3] != 1.0f) return false;
  const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  return std::isfinite(det) && det != 0.0f;
}

rect ElementBoundsIndex::Grow(const rect& r) {
  if (!Finite(r)) return r;
  const float reach = std::max(std::max(std::fabs(r.Left()), std::fabs(r.Right())),
                               std::max(std::fabs(r.Top()), std::fabs(r.Bottom())));
  const float size = std::fabs(r.Right() - r.Left()) + std::fabs(r.Top() - r.Bottom());
  const float margin = kRelativeMargin * (reach + size) + 1e-30f;
  const Box b = ToBox(r);
  return rect::FromSides(b.min_corner().get<0>() - margin, b.min_corner().get<1>() - margin,
                         b.max_corner().get<0>() + margin, b.max_corner().get<1>() + margin);
}

void ElementBoundsIndex::Set(ElementId id, const rect& world_bounds, bool trusted) {
  Remove(id);
  const rect grown = Grow(world_bounds);
  if (!trusted || !Finite(grown)) {
    impl_->apart.insert(id);
    return;
  }
  const Box box = ToBox(grown);
  impl_->tree.insert(Value(box, id));
  impl_->boxes.emplace(id, box);
}

void ElementBoundsIndex::Remove(ElementId id) {
  auto it = impl_->boxes.find(id);
  if (it != impl_->boxes.end()) {
    impl_->tree.remove(Value(it->second, id));
    impl_->boxes.erase(it);
    return;
  }
  impl_->apart.erase(id);
}

void ElementBoundsIndex::Clear() {
  impl_->tree.clear();
  impl_->boxes.clear();
  impl_->apart.clear();
}

void ElementBoundsIndex::Query(const rect& world_region, std::vector<ElementId>* out) const {
  impl_->tree.query(bgi::intersects(ToBox(world_region)),
                    boost::make_function_output_iterator(
                        [out](const Value& v) { out->push_back(v.second); }));
  out->insert(out->end(), impl_->apart.begin(), impl_->apart.end());
}

size_t ElementBoundsIndex::size() const { return impl_->boxes.size() + impl_->apart.size(); }

}  // namespace corvane
