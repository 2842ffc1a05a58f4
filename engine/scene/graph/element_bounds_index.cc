#include "engine/scene/graph/element_bounds_index.h"

#include <algorithm>
#include <array>
#include <cmath>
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
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

// Relative margin: orders of magnitude above the rounding of a few float matrix
// products, far below anything that changes which elements a query meets.
constexpr float kRelativeMargin = 1e-4f;

// How much a tier grows the query's half extents (hx, hy): to (d hx + o hy, o hx + d hy).
struct Growth {
  float d;
  float o;
};
constexpr Growth kGrowth[3] = {{1.001f, 1e-5f}, {1.001f, 1.001f}, {8.001f, 8.001f}};

bool Finite(const rect& r) {
  return std::isfinite(r.Left()) && std::isfinite(r.Right()) && std::isfinite(r.Top()) &&
         std::isfinite(r.Bottom());
}

Box ToBox(const rect& r) {
  return Box(Point(std::min(r.Left(), r.Right()), std::min(r.Bottom(), r.Top())),
             Point(std::max(r.Left(), r.Right()), std::max(r.Bottom(), r.Top())));
}

// Values set since the last query wait in a list beside their tree, so that a document
// loaded element by element is filed into the trees in one go: packed (bulk loaded) when
// the list is long next to the tree, else inserted one by one. A list is filed before a
// query reads its tree; candidates do not depend on the shape of a tree.
constexpr size_t kPackRatio = 4;  // Packed when listed * kPackRatio >= held.
constexpr uint32_t kFiled = ~uint32_t{0};

struct Layer {
  Tree tree;
  std::vector<Value> listed;
};

}  // namespace

class ElementBoundsIndex::Impl {
 public:
  // Every element not apart, by whether its index hits only on its shape and by tier,
  // with the world image of its index's bounds.
  std::array<std::array<Layer, 3>, 2> layers;
  // The elements whose index hits only on its shape, by their world bounds.
  Layer on_shape;
  struct Place {
    Tier tier;
    Box box;
    bool on_shape;
    Box shape_box;
    // Positions in the layers' lists, or kFiled once in the tree.
    uint32_t box_slot;
    uint32_t shape_slot;
  };
  std::unordered_map<ElementId, Place> boxes;
  std::unordered_set<ElementId> apart;

  Layer& BoxLayer(const Place& place) { return layers[place.on_shape][place.tier]; }

  // Lists `v` in `layer`; the position to keep in its place.
  static uint32_t List(Layer* layer, const Value& v) {
    layer->listed.push_back(v);
    return static_cast<uint32_t>(layer->listed.size() - 1);
  }

  // Takes `v`, at `slot` of the layer's list or filed, out of `layer`.
  void Drop(Layer* layer, bool shape_layer, const Value& v, uint32_t slot) {
    if (slot == kFiled) {
      layer->tree.remove(v);
      return;
    }
    std::vector<Value>& listed = layer->listed;
    if (slot + 1 != listed.size()) {
      listed[slot] = listed.back();
      Place& moved = boxes.at(listed[slot].second);
      (shape_layer ? moved.shape_slot : moved.box_slot) = slot;
    }
    listed.pop_back();
  }

  void File(Layer* layer, bool shape_layer) {
    std::vector<Value>& listed = layer->listed;
    if (listed.empty()) return;
    for (const Value& v : listed) {
      Place& place = boxes.at(v.second);
      (shape_layer ? place.shape_slot : place.box_slot) = kFiled;
    }
    if (listed.size() * kPackRatio >= layer->tree.size()) {
      std::vector<Value> all;
      all.reserve(layer->tree.size() + listed.size());
      all.insert(all.end(), layer->tree.begin(), layer->tree.end());
      all.insert(all.end(), listed.begin(), listed.end());
      layer->tree = Tree(all.begin(), all.end());
    } else {
      layer->tree.insert(listed.begin(), listed.end());
    }
    listed.clear();
    // A long list was a load: do not hold its memory for the few that follow.
    if (listed.capacity() > 1024) std::vector<Value>().swap(listed);
  }

  void FileAll() {
    for (int on = 0; on < 2; ++on) {
      for (int tier = 0; tier < 3; ++tier) File(&layers[on][tier], false);
    }
    File(&on_shape, true);
  }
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

ElementBoundsIndex::Tier ElementBoundsIndex::TierOf(const glm::mat4& transform,
                                                    const glm::mat4& inverse) {
  if (!KeepsPagePlane(transform) || !KeepsPagePlane(inverse)) return kApart;
  // |A| |A^-1| with A[r][c] = transform[c][r].
  float m[2][2];
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      m[r][c] = std::fabs(transform[0][r]) * std::fabs(inverse[c][0]) +
                std::fabs(transform[1][r]) * std::fabs(inverse[c][1]);
      if (!std::isfinite(m[r][c])) return kApart;
    }
  }
  const float diagonal = std::max(m[0][0], m[1][1]);
  const float off = std::max(m[0][1], m[1][0]);
  if (diagonal <= 1.0001f && off <= 1e-6f) return kUnturned;
  if (diagonal <= 1.0001f && off <= 1.0001f) return kTurned;
  if (diagonal <= 8.0f && off <= 8.0f) return kSkewed;
  return kApart;
}

rect ElementBoundsIndex::Grow(const rect& r) {
  if (!Finite(r)) return r;
  const Box b = ToBox(r);
  const float reach = std::max(std::max(std::fabs(r.Left()), std::fabs(r.Right())),
                               std::max(std::fabs(r.Top()), std::fabs(r.Bottom())));
  const float size = (b.max_corner().get<0>() - b.min_corner().get<0>()) +
                     (b.max_corner().get<1>() - b.min_corner().get<1>());
  const float margin = kRelativeMargin * (reach + size) + 1e-30f;
  return rect::FromSides(b.min_corner().get<0>() - margin, b.min_corner().get<1>() - margin,
                         b.max_corner().get<0>() + margin, b.max_corner().get<1>() + margin);
}

bool ElementBoundsIndex::HasClearArea(const rect& region, const rect& world) {
  // A region without area (a bare point, a segment) maps to triangles without area,
  // which the exact test finds inside the box of every triangle near them.
  const float w = std::fabs(region.Width()), h = std::fabs(region.Height());
  if (!(std::min(w, h) > 0 && std::min(w, h) >= 1e-2f * std::max(w, h))) return false;
  // `world` is grown (see Grow), by 2e-4 of its reach and more: the region's own extent
  // must be well beyond that.
  const float reach = std::max(std::max(std::fabs(world.Left()), std::fabs(world.Right())),
                               std::max(std::fabs(world.Top()), std::fabs(world.Bottom())));
  const float world_size = std::min(std::fabs(world.Width()), std::fabs(world.Height()));
  return world_size > 1e-3f * reach && world_size > 0;
}

void ElementBoundsIndex::Set(ElementId id, const rect& index_bounds, const rect& world_bounds,
                             const glm::mat4& transform, const glm::mat4& inverse,
                             bool hits_only_on_shape) {
  const Tier tier = TierOf(transform, inverse);
  const rect world = Grow(index_bounds.Transform(transform));
  const rect shape = Grow(world_bounds);
  if (tier == kApart || !Finite(world) || !Finite(shape)) {
    SetApart(id);
    return;
  }
  Remove(id);
  Impl::Place place{tier, ToBox(world), hits_only_on_shape, ToBox(shape), kFiled, kFiled};
  place.box_slot = Impl::List(&impl_->BoxLayer(place), Value(place.box, id));
  if (place.on_shape) place.shape_slot = Impl::List(&impl_->on_shape, Value(place.shape_box, id));
  impl_->boxes.emplace(id, place);
}

void ElementBoundsIndex::SetApart(ElementId id) {
  Remove(id);
  impl_->apart.insert(id);
}

void ElementBoundsIndex::Remove(ElementId id) {
  auto it = impl_->boxes.find(id);
  if (it != impl_->boxes.end()) {
    const Impl::Place place = it->second;
    impl_->boxes.erase(it);
    impl_->Drop(&impl_->BoxLayer(place), false, Value(place.box, id), place.box_slot);
    if (place.on_shape) {
      impl_->Drop(&impl_->on_shape, true, Value(place.shape_box, id), place.shape_slot);
    }
    return;
  }
  impl_->apart.erase(id);
}

void ElementBoundsIndex::Query(const rect& world_region, bool clear_area,
                               std::vector<ElementId>* out) const {
  const Box region = ToBox(world_region);
  const float cx = (region.min_corner().get<0>() + region.max_corner().get<0>()) / 2;
  const float cy = (region.min_corner().get<1>() + region.max_corner().get<1>()) / 2;
  const float hx = (region.max_corner().get<0>() - region.min_corner().get<0>()) / 2;
  const float hy = (region.max_corner().get<1>() - region.min_corner().get<1>()) / 2;
  impl_->FileAll();
  auto collect = [out](const Value& v) { out->push_back(v.second); };
  // With a clear area, an element whose index hits only on its shape is found by its
  // world bounds alone.
  if (clear_area && !impl_->on_shape.tree.empty()) {
    impl_->on_shape.tree.query(bgi::intersects(region), boost::make_function_output_iterator(collect));
  }
  for (int on_shape = clear_area ? 0 : 1; on_shape >= 0; --on_shape) {
    for (int tier = 0; tier < 3; ++tier) {
      const Tree& tree = impl_->layers[on_shape][tier].tree;
      if (tree.empty()) continue;
      const Growth g = kGrowth[tier];
      const float gx = g.d * hx + g.o * hy;
      const float gy = g.o * hx + g.d * hy;
      const rect grown = Grow(rect::FromSides(cx - gx, cy - gy, cx + gx, cy + gy));
      // The grown box holds the region itself: the centre form loses nothing to rounding.
      const Box search = ToBox(rect::Join(grown, world_region));
      tree.query(bgi::intersects(search), boost::make_function_output_iterator(collect));
    }
  }
  out->insert(out->end(), impl_->apart.begin(), impl_->apart.end());
}

size_t ElementBoundsIndex::size() const { return impl_->boxes.size() + impl_->apart.size(); }

}  // namespace corvane
