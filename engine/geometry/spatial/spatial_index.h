#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_H_

#include <memory>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "glm/glm.hpp"

namespace corvane {

class ProcessedLine;
class SceneGraph;

namespace spatial {

// The hit-test index of one element. It answers in the element's index space: the
// packed coordinate space of the element's chosen level of detail. It stores no matrix;
// every query brings the one it needs. Queried on the main thread only.
class SpatialIndex {
 public:
  virtual ~SpatialIndex() = default;
  // True when `query`, its corners mapped by `matrix` into index space, touches the
  // indexed shape.
  virtual bool Intersects(const rect& query, const glm::mat4& matrix) const = 0;
  // The bounds of the indexed shape mapped by `matrix` out of index space. May update a
  // private cache.
  virtual rect Bounds(const glm::mat4& matrix) = 0;
  // The indexed shape in index space, for debug display.
  virtual Mesh DebugMesh() = 0;
};

// Makes the index of every new element. Main thread only.
class SpatialIndexFactoryInterface {
 public:
  virtual ~SpatialIndexFactoryInterface() = default;
  // The scene graph that receives indices finished later; null detaches. Not owned.
  virtual void SetSceneGraph(SceneGraph* scene_graph) = 0;
  // Never empty, usable at once; may be replaced later through the scene graph.
  virtual std::shared_ptr<SpatialIndex> CreateIndex(const ProcessedLine& line) = 0;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_H_
