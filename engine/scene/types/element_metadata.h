#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_

#include <cstdint>

namespace corvane {

// Which queries find an element; 4 is found by every query but 0.
enum ElementVisibility : int32_t {
  kVisibilityNone = 0,
  kVisibilityDrawable = 1,
  kVisibilityManipulated = 2,
  kVisibilityRenderer = 3,
  kVisibilityAll = 4,
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_METADATA_H_
