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

// One element's hit-test index. It answers in the element's own coordinate space (the
// packed space of the level of detail it was built from); it stores no matrix, every
// query brings the one it needs. Immutable after construction apart from private caches,
// shared by every element that shows the same shape. Queried on the main thread only.
class SpatialIndex {
 public:
  virtual ~SpatialIndex() = default;

  // True when `query`, its corners mapped by `matrix` into index space, touches the
  // indexed shape.
  virtual bool Intersects(const rect& query, const glm::mat4& matrix) const = 0;
  // The axis-aligned bounds of the indexed shape mapped by `matrix` into the caller's
  // space. May update a private cache.
  virtual rect Bounds(const glm::mat4& matrix) = 0;
  // The indexed shape in index space, for debug display.
  virtual Mesh DebugMesh() = 0;
  // True when Intersects answers true for a query of clearly positive area only where
  // the query touches the indexed shape itself (up to rounding). Degenerate triangles
  // make the triangle test also answer for queries that only come near them; an index
  // that cannot tell says false.
  virtual bool HitsOnlyOnShape() const { return false; }
  // True when Intersects answers true for every query whose corners, mapped into index
  // space, split it into halves (lb, rb, lt) and (rb, rt, lt) one of which holds the
  // whole of the indexed shape strictly inside: then the shape has a point, and the
  // test finds it wherever it is covered. An index that cannot tell says false.
  virtual bool HitsWhenCovered() const { return false; }
};

// Makes the hit-test index of each element that enters the scene.
class SpatialIndexFactoryInterface {
 public:
  virtual ~SpatialIndexFactoryInterface() = default;

  // The scene graph that receives indices finished after CreateIndex returned; null
  // detaches. Not owned.
  virtual void SetSceneGraph(SceneGraph* scene_graph) = 0;
  // The index of a line about to become a scene element: never empty, usable at once,
  // possibly replaced later through the scene graph. Main thread only.
  virtual std::shared_ptr<SpatialIndex> CreateIndex(const ProcessedLine& line) = 0;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_SPATIAL_INDEX_H_
