#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_

#include <cstdint>
#include <string>

#include "engine/scene/types/element_attributes.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

// Which queries find an element. An element without a stored value has 4.
//   0  found by nothing (the magic eraser's hits)
//   1  found by queries for 1 and 4 (shown by a mesh drawable instead)
//   2  found by queries for 2 and 4 (being moved by the manipulation tool)
//   3  found by queries for 3 and 4 (the on-screen renderers ask for 3)
//   4  found by every query but 0
enum ElementVisibility : int32_t {
  kVisibilityNone = 0,
  kVisibilityDrawable = 1,
  kVisibilityManipulated = 2,
  kVisibilityRenderer = 3,
  kVisibilityAll = 4,
};

// Symmetric: 0 on either side never matches; otherwise 4 on either side or equal values.
bool VisibilityMatches(ElementVisibility a, ElementVisibility b);

// An element's colour is addend + multiplier * its mesh's base colour, per component.
struct ElementColor {
  glm::vec4 multiplier{1, 1, 1, 1};
  glm::vec4 addend{0, 0, 0, 0};

  bool operator==(const ElementColor& o) const {
    return multiplier == o.multiplier && addend == o.addend;
  }
};

// A snapshot of one element's state. The default record (invalid id) stands for an
// unknown element; its visibility 0 matches no query.
struct ElementMetadata {
  ElementId id;
  std::string uuid;
  glm::mat4 transform{1.0f};
  ElementVisibility visibility = kVisibilityNone;
  ElementAttributes attributes;
  ElementColor color;
};

enum ElementMutationType : int32_t {
  kTransform = 0,
  kVisibility = 1,
  kColor = 2,
  kSpatialIndex = 3,
};

// One changed element of a mutation batch.
struct ElementMutationInfo {
  ElementMutationType type = kTransform;
  ElementMetadata before;
  ElementMetadata after;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_
