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
// before each is tested exactly. An element whose bounds cannot be trusted (not finite,
// or an element transform that does not keep the page plane) is kept apart and is a
// candidate of every query. Bounds are grown by a small margin relative to their size
// and distance from the origin, so that rounding in the exact test can never make a
// touching element miss its candidacy. Main thread only.
class ElementBoundsIndex {
 public:
  ElementBoundsIndex();
  ~ElementBoundsIndex();
  ElementBoundsIndex(const ElementBoundsIndex&) = delete;
  ElementBoundsIndex& operator=(const ElementBoundsIndex&) = delete;

  // Records (or replaces) the element's world bounds; `trusted` false keeps it apart.
  void Set(ElementId id, const rect& world_bounds, bool trusted);
  // Forgets the element; an unknown id changes nothing.
  void Remove(ElementId id);
  void Clear();

  // Appends every element whose grown bounds touch `world_region` (edges included),
  // and every element kept apart, in no particular order.
  void Query(const rect& world_region, std::vector<ElementId>* out) const;

  size_t size() const;

  // True when `m` maps the page plane (z = 0, w = 1) onto itself, one to one: points of
  // the plane then stay exact under it and its inverse, up to rounding.
  static bool KeepsPagePlane(const glm::mat4& m);
  // `r` grown by the margin described above; a rect that is not finite is returned as
  // it is.
  static rect Grow(const rect& r);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_BOUNDS_INDEX_H_
