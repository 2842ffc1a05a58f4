#include "engine/geometry/spatial/rtree_creator.h"

#include <utility>

#include "engine/geometry/spatial/rtree.h"
#include "engine/geometry/spatial/spatial_index_factory.h"

namespace corvane {
namespace spatial {

RTreeCreator::RTreeCreator(std::weak_ptr<SpatialIndexFactory> factory, ElementId id,
                           const OptimizedMesh& mesh)
    : factory_(std::move(factory)), id_(id), mesh_(mesh) {}

RTreeCreator::~RTreeCreator() = default;

void RTreeCreator::Execute() {
  // Only saves work; whether the result is delivered is decided on the main thread.
  if (factory_.expired()) return;
  result_ = std::make_unique<RTree>(mesh_);
}

void RTreeCreator::OnPostExecute() {
  std::shared_ptr<SpatialIndexFactory> factory = factory_.lock();
  if (!factory || !result_) return;
  factory->SetElementIndex(id_, std::shared_ptr<SpatialIndex>(std::move(result_)));
}

}  // namespace spatial
}  // namespace corvane
