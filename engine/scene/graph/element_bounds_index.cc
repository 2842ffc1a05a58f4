#include "engine/scene/graph/element_bounds_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>

#include "engine/geometry/spatial/box_tree.h"

namespace corvane {
namespace {

namespace bg = boost::geometry;

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;

// Relative margin: orders of magnitude above the rounding of a few float matrix
// products, far below anything that changes which elements a query meets.
constexpr float kRelativeMargin = 1e-4f;

// Relative rounding of the exact test's mapping of a query into index space, seen in the
// world: the mapping rounds by a few units in the last place of the terms it adds (the
// query's corners times |L|, and s), and the element's transform multiplies what that
// moves by |A|. About three times the worst case of those few float products.
constexpr double kMappingRounding = 2e-6;

// What an element of a tier may have: entries of |A| |L| on the diagonal and off it, and
// the residual e, the largest row sum of |A L - I|.
struct TierBound {
  double diagonal;
  double off;
  double residual;
};
constexpr TierBound kTierBounds[ElementBoundsIndex::kTiers] = {
    {1.0001, 1e-6, 1e-6},    // Unturned.
    {1.0001, 1.0001, 1e-6},  // Turned.
    {8, 8, 1e-5},            // Skewed, and more and more so.
    {32, 32, 1e-4},          {128, 128, 1e-3},     {512, 512, 1e-2},
    {2048, 2048, 1e-2},      {8192, 8192, 1e-2},   {32768, 32768, 1e-2},
};
// The tiers whose elements may be found by their shape's bounds alone: beyond them, the
// query seen in index space is too thin for the exact test's answer to mean that it
// touches the shape.
constexpr int kShapeTiers = 3;
// The tiers whose elements may be found by the enclosure test: their transforms move
// the exact test's rounding, seen in the world, by at most twice (see Enclosure).
constexpr int kEnclosureTiers = 2;

// How much a tier grows the query's half extents (hx, hy): to (d hx + o hy, o hx + d hy).
// The residual moves the query's centre c by up to e |c|; with |c| bounded by the
// element's reach R plus the grown extent, the element takes e R / (1 - e) (see Set)
// and the growth the rest, k = e (diagonal + off) / (1 - e) on each entry.
struct Growth {
  float d;
  float o;
};

Growth GrowthOf(const TierBound& b) {
  const double k = b.residual * (b.diagonal + b.off) / (1 - b.residual);
  return Growth{static_cast<float>((b.diagonal + k) * 1.001),
                static_cast<float>((b.off + k) * 1.001 + 1e-6)};
}

const std::array<Growth, ElementBoundsIndex::kTiers> kGrowths = [] {
  std::array<Growth, ElementBoundsIndex::kTiers> growths;
  for (int i = 0; i < ElementBoundsIndex::kTiers; ++i) growths[i] = GrowthOf(kTierBounds[i]);
  return growths;
}();

bool AllFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// What the index needs of an element's transform (A, t) and inverse (L, s): its tier,
// the residual e and the margin every box of the element is widened by besides e R /
// (1 - e). The margin holds |A s + t| (where the round trip through the two matrices
// takes the origin), the relative margin of the scales its bounds are mapped at (|t| and
// |A| times the reach of its index bounds), and the rounding of the exact test's mapping
// of the translation s, |A| |s| (large when the element is skewed: s is then far larger
// than the element's place).
struct Fit {
  int tier = ElementBoundsIndex::kApart;
  double residual = 0;
  double margin = 0;
};

Fit FitOf(const glm::mat4& transform, const glm::mat4& inverse, const rect& index_bounds) {
  Fit fit;
  if (!ElementBoundsIndex::KeepsPagePlane(transform) || !AllFinite(inverse)) return fit;
  // A[r][c] = transform[c][r], L[r][c] = inverse[c][r]. Products of floats are exact in
  // double, so the residual is not lost to rounding here.
  double g[2][2], e[2][2];
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      g[r][c] = 0;
      e[r][c] = r == c ? -1.0 : 0.0;
      for (int k = 0; k < 2; ++k) {
        const double a = transform[k][r], l = inverse[c][k];
        g[r][c] += std::fabs(a) * std::fabs(l);
        e[r][c] += a * l;
      }
    }
  }
  const double residual =
      std::max(std::fabs(e[0][0]) + std::fabs(e[0][1]), std::fabs(e[1][0]) + std::fabs(e[1][1]));
  const double diagonal = std::max(g[0][0], g[1][1]);
  const double off = std::max(g[0][1], g[1][0]);
  int tier = 0;
  while (tier < ElementBoundsIndex::kTiers &&
         !(diagonal <= kTierBounds[tier].diagonal && off <= kTierBounds[tier].off &&
           residual <= kTierBounds[tier].residual)) {
    ++tier;
  }
  if (tier == ElementBoundsIndex::kTiers) return fit;
  const double reach[2] = {
      std::max(std::fabs(static_cast<double>(index_bounds.Left())),
               std::fabs(static_cast<double>(index_bounds.Right()))),
      std::max(std::fabs(static_cast<double>(index_bounds.Bottom())),
               std::fabs(static_cast<double>(index_bounds.Top())))};
  double margin = 0;
  for (int r = 0; r < 2; ++r) {
    double moved = transform[3][r];
    double scale = std::fabs(moved);
    double mapped = 0;
    for (int k = 0; k < 2; ++k) {
      const double a = transform[k][r], s = inverse[3][k];
      moved += a * s;
      scale += std::fabs(a) * reach[k];
      mapped += std::fabs(a) * std::fabs(s);
    }
    margin = std::max(margin, std::fabs(moved) + kRelativeMargin * scale +
                                  kMappingRounding * mapped);
  }
  if (!std::isfinite(margin)) return fit;
  fit.tier = tier;
  fit.residual = residual;
  fit.margin = margin;
  return fit;
}

bool Finite(const rect& r) {
  return std::isfinite(r.Left()) && std::isfinite(r.Right()) && std::isfinite(r.Top()) &&
         std::isfinite(r.Bottom());
}

Box ToBox(const rect& r) {
  return Box(Point(std::min(r.Left(), r.Right()), std::min(r.Bottom(), r.Top())),
             Point(std::max(r.Left(), r.Right()), std::max(r.Bottom(), r.Top())));
}

float Reach(const rect& r) {
  return std::max(std::max(std::fabs(r.Left()), std::fabs(r.Right())),
                  std::max(std::fabs(r.Top()), std::fabs(r.Bottom())));
}

// `r` (finite, ordered) widened by `by` on every side, rounded outwards.
rect Widen(const rect& r, double by) {
  const float margin =
      std::nextafter(static_cast<float>(by), std::numeric_limits<float>::infinity());
  const Box b = ToBox(r);
  return rect::FromSides(b.min_corner().get<0>() - margin, b.min_corner().get<1>() - margin,
                         b.max_corner().get<0>() + margin, b.max_corner().get<1>() + margin);
}

// Values set since the last query wait in a list beside their tree, so that a document
// loaded element by element is filed into the trees in one go: packed (bulk loaded) when
// the list is long next to the tree, else inserted one by one. Values of the tree that
// were removed since the last query wait in a second list and leave it in one go too:
// the tree is packed again from the values that stay when the list is long next to the
// tree, else each is taken straight out of its leaf (which costs the tree's height, for
// elements over each other as for elements apart). Both lists are settled before a query
// reads the tree; candidates do not depend on the shape of a tree.
//
// A value of a layer's tree is held under a handle of that layer, which names the
// element and its bounds for the enclosure test; a removed value's handle is given out
// again once the value has left the tree.
constexpr size_t kPackRatio = 4;  // Packed when listed (or dropped) * kPackRatio >= held.
constexpr uint32_t kFiled = ~uint32_t{0};

using Tree = spatial::BoxTree;
using TreeBox = spatial::BoxTree::Box;
using Value = spatial::BoxTree::Value;

TreeBox ToTreeBox(const Box& b) {
  return TreeBox{b.min_corner().get<0>(), b.min_corner().get<1>(), b.max_corner().get<0>(),
                 b.max_corner().get<1>()};
}

// Where an element is filed.
struct Place {
  int tier;
  bool on_shape;
  // Handles in the box layer and in on_shape.
  uint32_t box_handle;
  uint32_t shape_handle;
  // Positions in the layers' lists, or kFiled once in the tree.
  uint32_t box_slot;
  uint32_t shape_slot;
};

struct Entry {
  ElementId id;
  // The element's place (the map's values stay where they are), so that filing need not
  // look each element up.
  Place* place;
  // Bounds of the element's shape (see Set), for the enclosure test.
  TreeBox bounds;
  // The element may be found by the enclosure test.
  bool enclosable;
  // False once removed, until the handle is given out again.
  bool live;
};

struct Layer {
  Tree tree;
  std::vector<Value> listed;
  // Handles of values of the tree to take out.
  std::vector<uint32_t> dropped;
  std::vector<Entry> entries;  // By handle.
  std::vector<uint32_t> free_handles;

  uint32_t NewHandle(const Entry& entry) {
    if (!free_handles.empty()) {
      const uint32_t handle = free_handles.back();
      free_handles.pop_back();
      entries[handle] = entry;
      return handle;
    }
    entries.push_back(entry);
    return static_cast<uint32_t>(entries.size() - 1);
  }
};

}  // namespace

class ElementBoundsIndex::Impl {
 public:
  // Every element not apart, by whether its index hits only on its shape and by tier,
  // with the world image of its index's bounds.
  std::array<std::array<Layer, kTiers>, 2> layers;
  // The elements whose index hits only on its shape, by their world bounds.
  Layer on_shape;
  std::unordered_map<ElementId, Place> boxes;
  std::unordered_set<ElementId> apart;

  Layer& BoxLayer(const Place& place) { return layers[place.on_shape][place.tier]; }

  // Lists `box` under a new handle of `layer`; the handle and the position to keep in
  // the element's place.
  static std::pair<uint32_t, uint32_t> List(Layer* layer, const Box& box, const Entry& entry) {
    const uint32_t handle = layer->NewHandle(entry);
    layer->listed.emplace_back(ToTreeBox(box), handle);
    return {handle, static_cast<uint32_t>(layer->listed.size() - 1)};
  }

  // Takes the value under `handle`, at `slot` of the layer's list or filed, out of
  // `layer`: at once from the list, at the next query from the tree.
  void Drop(Layer* layer, bool shape_layer, uint32_t handle, uint32_t slot) {
    layer->entries[handle].live = false;
    if (slot == kFiled) {
      layer->dropped.push_back(handle);
      return;
    }
    std::vector<Value>& listed = layer->listed;
    if (slot + 1 != listed.size()) {
      listed[slot] = listed.back();
      Place& moved = *layer->entries[listed[slot].second].place;
      (shape_layer ? moved.shape_slot : moved.box_slot) = slot;
    }
    listed.pop_back();
    layer->free_handles.push_back(handle);
  }

  void File(Layer* layer, bool shape_layer) {
    std::vector<Value>& listed = layer->listed;
    std::vector<uint32_t>& dropped = layer->dropped;
    if (listed.empty() && dropped.empty()) return;
    Tree& tree = layer->tree;
    for (const Value& v : listed) {
      Place& place = *layer->entries[v.second].place;
      (shape_layer ? place.shape_slot : place.box_slot) = kFiled;
    }
    if (!dropped.empty() && dropped.size() * kPackRatio >= tree.size()) {
      std::vector<Value> all;
      all.reserve(tree.size() - dropped.size() + listed.size());
      if (dropped.size() < tree.size()) {
        tree.ForEach([&all, layer](const TreeBox& box, uint32_t handle) {
          if (layer->entries[handle].live) all.emplace_back(box, handle);
        });
      }
      all.insert(all.end(), listed.begin(), listed.end());
      tree.Pack(std::move(all));
      Renumber(layer, shape_layer);
    } else {
      for (uint32_t handle : dropped) tree.Remove(handle);
      if (listed.size() * kPackRatio >= tree.size()) {
        std::vector<Value> all;
        all.reserve(tree.size() + listed.size());
        tree.ForEach([&all](const TreeBox& box, uint32_t handle) { all.emplace_back(box, handle); });
        all.insert(all.end(), listed.begin(), listed.end());
        tree.Pack(std::move(all));
        Renumber(layer, shape_layer);
      } else {
        for (const Value& v : listed) tree.Insert(v.first, v.second);
        layer->free_handles.insert(layer->free_handles.end(), dropped.begin(), dropped.end());
      }
    }
    listed.clear();
    dropped.clear();
    // A long list was a load (or a removal of many): do not hold its memory for the few
    // that follow.
    if (listed.capacity() > 1024) std::vector<Value>().swap(listed);
    if (dropped.capacity() > 1024) std::vector<uint32_t>().swap(dropped);
    if (tree.empty()) {
      layer->entries.clear();
      layer->free_handles.clear();
      if (layer->entries.capacity() > 1024) std::vector<Entry>().swap(layer->entries);
      if (layer->free_handles.capacity() > 1024) std::vector<uint32_t>().swap(layer->free_handles);
    }
  }

  // After a packing (which files every listed value), the handles follow the order a
  // query reads the tree in, so that a query over many reads the entries in order.
  void Renumber(Layer* layer, bool shape_layer) {
    std::vector<uint32_t> old;
    layer->tree.Renumber(&old);
    std::vector<Entry> entries;
    entries.reserve(old.size());
    for (uint32_t handle : old) {
      entries.push_back(layer->entries[handle]);
      Place& place = *entries.back().place;
      (shape_layer ? place.shape_handle : place.box_handle) = static_cast<uint32_t>(entries.size() - 1);
    }
    layer->entries.swap(entries);
    layer->free_handles.clear();
  }

  void FileAll() {
    for (int on = 0; on < 2; ++on) {
      for (int tier = 0; tier < kTiers; ++tier) File(&layers[on][tier], false);
    }
    File(&on_shape, true);
  }
};

ElementBoundsIndex::ElementBoundsIndex() : impl_(std::make_unique<Impl>()) {}
ElementBoundsIndex::~ElementBoundsIndex() = default;

bool ElementBoundsIndex::KeepsPagePlane(const glm::mat4& m) {
  // Column-major: m[column][row]. The z and w rows must ignore x, y and w of a point of
  // the plane, w must stay 1, and the plane's own 2 x 2 part must be invertible. An
  // inversion rounds the w entry (to 0.99999994, say); what that moves is within the
  // margins, and the exact test does not read w.
  if (!AllFinite(m)) return false;
  if (m[0][2] != 0.0f || m[1][2] != 0.0f || m[3][2] != 0.0f) return false;
  if (m[0][3] != 0.0f || m[1][3] != 0.0f || !(std::fabs(m[3][3] - 1.0f) <= 1e-5f)) return false;
  const double det =
      static_cast<double>(m[0][0]) * m[1][1] - static_cast<double>(m[1][0]) * m[0][1];
  return det != 0.0;
}

int ElementBoundsIndex::TierOf(const glm::mat4& transform, const glm::mat4& inverse) {
  return FitOf(transform, inverse, rect(0, 0, 0, 0)).tier;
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
                             bool hits_only_on_shape, bool hits_when_covered) {
  const Fit fit = FitOf(transform, inverse, index_bounds);
  rect world = Grow(index_bounds.Transform(transform));
  rect shape = Grow(world_bounds);
  if (fit.tier == kApart || !Finite(world) || !Finite(shape)) {
    SetApart(id);
    return;
  }
  // The residual moves a query's centre c by up to e |c|; the part of |c| up to the
  // element's reach R is the element's to take (the rest is in the tier's growth).
  const double e = fit.residual / (1 - fit.residual);
  world = Widen(world, fit.margin + e * Reach(world));
  shape = Widen(shape, fit.margin + e * Reach(shape));
  if (!Finite(world) || !Finite(shape)) {
    SetApart(id);
    return;
  }
  Remove(id);
  const Box box = ToBox(world), shape_box = ToBox(shape);
  // Both boxes hold the element's shape, as the exact test sees it: so does the part they
  // share.
  const TreeBox a = ToTreeBox(box), b = ToTreeBox(shape_box);
  Place& place = impl_->boxes[id];
  place = Place{fit.tier, hits_only_on_shape && fit.tier < kShapeTiers, 0, 0, kFiled, kFiled};
  const Entry entry{id, &place,
                    TreeBox{std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y),
                            std::min(a.max_x, b.max_x), std::min(a.max_y, b.max_y)},
                    hits_when_covered && fit.tier < kEnclosureTiers, true};
  std::tie(place.box_handle, place.box_slot) = Impl::List(&impl_->BoxLayer(place), box, entry);
  if (place.on_shape) {
    std::tie(place.shape_handle, place.shape_slot) = Impl::List(&impl_->on_shape, shape_box, entry);
  }
}

void ElementBoundsIndex::SetApart(ElementId id) {
  Remove(id);
  impl_->apart.insert(id);
}

void ElementBoundsIndex::Remove(ElementId id) {
  auto it = impl_->boxes.find(id);
  if (it != impl_->boxes.end()) {
    const Place place = it->second;
    impl_->boxes.erase(it);
    impl_->Drop(&impl_->BoxLayer(place), false, place.box_handle, place.box_slot);
    if (place.on_shape) impl_->Drop(&impl_->on_shape, true, place.shape_handle, place.shape_slot);
    return;
  }
  impl_->apart.erase(id);
}

ElementBoundsIndex::Enclosure ElementBoundsIndex::Enclosure::Of(const rect& region,
                                                                const glm::mat4& transform) {
  Enclosure enclosure;
  // The exact test reads the query's frame through the x and y rows of the product of the
  // element's inverse and `transform`: with the w row exactly (0, 0, 0, 1), the element's
  // own w row takes no part.
  if (!KeepsPagePlane(transform) || transform[3][3] != 1.0f) return enclosure;
  const glm::vec2 corners[4] = {region.Leftbottom(), region.Rightbottom(), region.Righttop(),
                                region.Lefttop()};
  double world[4][2];
  double magnitude = 0;
  for (int i = 0; i < 4; ++i) {
    for (int r = 0; r < 2; ++r) {
      const double x = transform[0][r] * static_cast<double>(corners[i].x);
      const double y = transform[1][r] * static_cast<double>(corners[i].y);
      const double t = transform[3][r];
      world[i][r] = x + y + t;
      magnitude = std::max(magnitude, std::fabs(x) + std::fabs(y) + std::fabs(t));
    }
  }
  double size = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < i; ++j) {
      size = std::max(size, std::fabs(world[i][0] - world[j][0]) + std::fabs(world[i][1] - world[j][1]));
    }
  }
  const double margin = kRelativeMargin * (magnitude + size);
  if (!std::isfinite(margin)) return enclosure;
  // The halves the exact test splits the region into: (lb, rb, lt) and (rb, rt, lt).
  constexpr int kHalves[2][3] = {{0, 1, 3}, {1, 2, 3}};
  for (const auto& half : kHalves) {
    const double* p[3] = {world[half[0]], world[half[1]], world[half[2]]};
    const double twice_area =
        (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (!(twice_area != 0)) continue;
    const double turn = twice_area > 0 ? 1 : -1;
    Half& out = enclosure.halves_[enclosure.count_];
    bool usable = true;
    for (int k = 0; k < 3; ++k) {
      const double* from = p[k];
      const double* to = p[(k + 1) % 3];
      const double ex = to[0] - from[0], ey = to[1] - from[1];
      const double length = std::hypot(ex, ey);
      if (!(length > 0)) usable = false;
      // Well inside when the signed distance from the edge's line is at least the margin.
      out.edges[k].a = -turn * ey / length;
      out.edges[k].b = turn * ex / length;
      out.edges[k].c = out.edges[k].a * from[0] + out.edges[k].b * from[1] + margin;
    }
    if (usable) ++enclosure.count_;
  }
  return enclosure;
}

void ElementBoundsIndex::Query(const rect& world_region, bool clear_area,
                               std::vector<ElementId>* out) const {
  Query(world_region, clear_area, nullptr, out, nullptr);
}

void ElementBoundsIndex::Query(const rect& world_region, bool clear_area,
                               const Enclosure* enclosure, std::vector<ElementId>* out,
                               std::vector<ElementId>* enclosed) const {
  const Box region = ToBox(world_region);
  const float cx = (region.min_corner().get<0>() + region.max_corner().get<0>()) / 2;
  const float cy = (region.min_corner().get<1>() + region.max_corner().get<1>()) / 2;
  const float hx = (region.max_corner().get<0>() - region.min_corner().get<0>()) / 2;
  const float hy = (region.max_corner().get<1>() - region.min_corner().get<1>()) / 2;
  const float reach = std::max(std::fabs(cx), std::fabs(cy)) + std::max(hx, hy);
  impl_->FileAll();
  if (enclosure != nullptr && enclosure->empty()) enclosure = nullptr;
  auto query = [out, enclosure, enclosed](const Layer& layer, const Box& search) {
    if (layer.tree.empty()) return;
    layer.tree.Query(ToTreeBox(search), [&](const TreeBox&, uint32_t handle) {
      const Entry& entry = layer.entries[handle];
      const TreeBox& b = entry.bounds;
      if (enclosure != nullptr && entry.enclosable &&
          enclosure->Encloses(b.min_x, b.min_y, b.max_x, b.max_y)) {
        enclosed->push_back(entry.id);
      } else {
        out->push_back(entry.id);
      }
    });
  };
  // With a clear area, an element whose index hits only on its shape is found by its
  // world bounds alone.
  if (clear_area) query(impl_->on_shape, region);
  for (int on_shape = clear_area ? 0 : 1; on_shape >= 0; --on_shape) {
    for (int tier = 0; tier < kTiers; ++tier) {
      const Layer& layer = impl_->layers[on_shape][tier];
      if (layer.tree.empty()) continue;
      const Growth g = kGrowths[tier];
      const TierBound& b = kTierBounds[tier];
      const float rounding = static_cast<float>(kMappingRounding * (b.diagonal + b.off)) * reach;
      const float gx = g.d * hx + g.o * hy + rounding;
      const float gy = g.o * hx + g.d * hy + rounding;
      const rect grown = Grow(rect::FromSides(cx - gx, cy - gy, cx + gx, cy + gy));
      // The grown box holds the region itself: the centre form loses nothing to rounding.
      query(layer, ToBox(rect::Join(grown, world_region)));
    }
  }
  out->insert(out->end(), impl_->apart.begin(), impl_->apart.end());
}

size_t ElementBoundsIndex::size() const { return impl_->boxes.size() + impl_->apart.size(); }

}  // namespace corvane
