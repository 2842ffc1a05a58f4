#ifndef CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_
#define CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_

#include <functional>

#include "engine/geometry/primitives/rect.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

// A region of the page, in the query's own frame, with what an element must match.
struct RegionQuery {
  rect region;
  ElementVisibility visibility = kVisibilityAll;
  // When set, an element is accepted only if it answers true; called only for elements
  // whose visibility matched.
  std::function<bool(ElementId)> filter;
  // The query's frame to world.
  glm::mat4 transform{1.0f};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_REGION_QUERY_H_
