#ifndef CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_BOUNDS_INDEX_H_
#define CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_BOUNDS_INDEX_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/geometry/primitives/rect.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

// The scene's elements by their world bounds, to find the few that a region can touch
// before each is tested exactly. Main thread only.
//
// The exact test maps the query's corners into index space with the element's inverse
// and reads only the x and y rows of the result: it sees the element through the affine
// map (L, s) of the page plane that the inverse's x and y rows hold. The index places
// the element in the world with its transform's rows (A, t). For an element whose
// transform keeps the page plane, A L is the identity and A s + t is zero up to
// rounding; what is left of them (the residual) widens the element's boxes, so the
// index never relies on the two matrices being exact inverses.
//
// When the element's index hits only on its shape and the query has a clearly positive
// area, a hit means that the query touches the shape: the element's world bounds and
// the query's world box decide (for elements of the first three tiers below). Otherwise
// the exact test may also answer for any triangle whose bounding box, in index space,
// meets the bounding box of the query's corners mapped there. So an element is a
// candidate when the world image of that index-space box can meet the world image of
// the element's index-space bounds. That box, seen in the world, lies within the query's
// world box with its half extents multiplied by |A| |L| (taken entry by entry).
// Elements are kept in tiers by that product: unturned (the identity), turned (a
// rotation and a uniform scale: every entry at most 1), then skewed tiers of every entry
// at most 8, 32, 128, ... 32768; each tier grows the query by its own bound. Elements
// beyond, elements whose transform does not keep the page plane, whose matrices are not
// finite or do not undo each other, and elements with bounds that are not finite are
// kept apart and are candidates of every query. All boxes are grown by a small margin
// relative to their size and distance from the origin, and by the rounding of the exact
// test's mapping (which a skewed element magnifies), so that rounding cannot drop a
// candidate.
//
// Elements set since the last query are filed into the trees by the next query, in one
// go: a document loaded element by element builds its trees in bulk. Removed elements
// leave in one go too, each straight from its leaf, or by packing a tree again when it
// loses many: a removal costs a logarithm of the tree's size, whatever lies over what.
//
// A query may also sort out the candidates it encloses (see Enclosure): an element of the
// first two tiers whose index hits wherever it is covered, and whose boxes lie well
// inside one of the halves the exact test splits the region into, is in the region
// without the exact test. The margin is that of the boxes: the exact test's mapping of
// the region's corners and its signs are rounded far below it (those tiers' transforms
// and inverses magnify the rounding at most twice), so each point of the element's
// shape lies strictly inside that half as the exact test computes it.
class ElementBoundsIndex {
 public:
  // The halves (lb, rb, lt) and (rb, rt, lt) of a rectangle region's corners mapped to
  // the world, each drawn in by a margin: a box that lies inside one of them is enclosed.
  class Enclosure {
   public:
    // Of the region `region` in the query's frame, mapped to the world by `transform`;
    // empty (enclosing nothing) unless the transform keeps the page plane with its w row
    // exactly (0, 0, 0, 1).
    static Enclosure Of(const rect& region, const glm::mat4& transform);
    bool empty() const { return count_ == 0; }
    // True when the box lies inside one of the drawn-in halves.
    bool Encloses(float min_x, float min_y, float max_x, float max_y) const {
      for (int h = 0; h < count_; ++h) {
        bool inside = true;
        for (const Edge& e : halves_[h].edges) {
          // The box's corner deepest towards the edge.
          const double x = e.a > 0 ? min_x : max_x;
          const double y = e.b > 0 ? min_y : max_y;
          if (!(e.a * x + e.b * y >= e.c)) {
            inside = false;
            break;
          }
        }
        if (inside) return true;
      }
      return false;
    }

   private:
    // A point (x, y) is inside an edge when a x + b y >= c.
    struct Edge {
      double a, b, c;
    };
    struct Half {
      Edge edges[3];
    };
    Half halves_[2];
    int count_ = 0;
  };

  // Tiers 0 (unturned), 1 (turned), then the skewed ones; kApart: a candidate of every
  // query.
  static constexpr int kTiers = 9;
  static constexpr int kApart = kTiers;

  ElementBoundsIndex();
  ~ElementBoundsIndex();
  ElementBoundsIndex(const ElementBoundsIndex&) = delete;
  ElementBoundsIndex& operator=(const ElementBoundsIndex&) = delete;

  // Records (or replaces) the element: `index_bounds` are the bounds of its index in
  // index space, `world_bounds` those of its shape in the world, `transform` maps index
  // space to the world and `inverse` is the matrix the exact test maps queries back
  // with; `hits_only_on_shape` and `hits_when_covered` are its index's answers.
  void Set(ElementId id, const rect& index_bounds, const rect& world_bounds,
           const glm::mat4& transform, const glm::mat4& inverse, bool hits_only_on_shape,
           bool hits_when_covered = false);
  // Records the element apart: a candidate of every query.
  void SetApart(ElementId id);
  // Forgets the element; an unknown id changes nothing.
  void Remove(ElementId id);

  // Appends the candidates of a query whose region covers `world_region`, in no
  // particular order, each once. `clear_area`: the query's region has a clearly
  // positive area (see HasClearArea). Files the elements set since the last query.
  void Query(const rect& world_region, bool clear_area, std::vector<ElementId>* out) const;
  // The same, with the candidates that `enclosure` (of the same query; may be null)
  // encloses appended to `enclosed` instead.
  void Query(const rect& world_region, bool clear_area, const Enclosure* enclosure,
             std::vector<ElementId>* out, std::vector<ElementId>* enclosed) const;

  size_t size() const;

  // The tier of an element of this transform and inverse.
  static int TierOf(const glm::mat4& transform, const glm::mat4& inverse);
  // True when `m` maps the page plane (z = 0, w = 1) onto itself, one to one, as an
  // affine map: every entry is finite, the z row and the x and y entries of the w row
  // are zero (products and inverses of such matrices keep these zeros exactly), the w
  // entry of the w row is 1 up to the rounding of an inversion, and the plane's own
  // 2 x 2 part is invertible.
  static bool KeepsPagePlane(const glm::mat4& m);
  // True when a query region `region` (in its own frame), whose world box grown by Grow
  // is `world`, is far from degenerate: its sides are not zero, not far apart in length,
  // nor tiny next to its distance from the origin.
  static bool HasClearArea(const rect& region, const rect& world);
  // `r` grown by the rounding margin; a rect that is not finite is returned as it is.
  static rect Grow(const rect& r);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_BOUNDS_INDEX_H_
