#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_CREATOR_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_CREATOR_H_

#include <memory>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/spatial/spatial_index.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/util/element_id.h"

namespace corvane {
namespace spatial {

class SpatialIndexFactory;

// Builds the triangle R-tree of one element's mesh on the worker thread and hands it to
// the factory on the main thread, if the factory still exists.
class RTreeCreator : public Task {
 public:
  // Copies the mesh: the line's meshes move into the scene while the worker builds.
  RTreeCreator(std::weak_ptr<SpatialIndexFactory> factory, ElementId id,
               const OptimizedMesh& mesh);
  ~RTreeCreator() override;

  void Execute() override;
  void OnPostExecute() override;

 private:
  std::weak_ptr<SpatialIndexFactory> factory_;
  ElementId id_;
  OptimizedMesh mesh_;
  std::unique_ptr<SpatialIndex> result_;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_RTREE_CREATOR_H_
