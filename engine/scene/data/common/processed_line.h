#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_

#include <memory>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

// The converted form of one element on its way into the scene.
class ProcessedLine {
 public:
  explicit ProcessedLine(ElementId line_id) : id(line_id) {}

  ElementId id;
  // The levels of detail; entry i of maxCoveragePercentages is the coverage up to which
  // entry i of meshes is used.
  std::vector<std::unique_ptr<OptimizedMesh>> meshes;
  std::vector<float> maxCoveragePercentages;
  std::vector<glm::vec2> outline;
  glm::mat4 transform{1.0f};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_
