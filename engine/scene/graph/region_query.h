#ifndef CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_
#define CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_

#include <functional>

#include "engine/geometry/primitives/rect.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

class Camera;

// A region of the page, in the query's own frame, with what an element must match.
struct RegionQuery {
  rect region;
  ElementVisibility visibility = kVisibilityAll;
  // When set, an element is accepted only if it answers true; called only for elements
  // whose visibility matched.
  std::function<bool(ElementId)> filter;
  // The query's frame to world.
  glm::mat4 transform{1.0f};

  // The builders below match every visible element (visibility 4), set no filter and use
  // the identity transform unless they say otherwise.

  // The square of side `size` centred on `p`.
  static RegionQuery Around(glm::vec2 p, float size);
  // `r`'s centre, with its width and height raised to at least `min_size`.
  static RegionQuery CenteredOn(const rect& r, float min_size);
  // A rotated rectangle covering the segment from `p0` to `p1` with a margin of width/2
  // at each end and on each side; Around(p0, width) when the ends coincide.
  static RegionQuery AlongSegment(glm::vec2 p0, glm::vec2 p1, float width);
  // The camera's world window.
  static RegionQuery ViewWindow(const Camera& camera);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_
