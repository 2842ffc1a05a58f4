/*
 * Validates a mesh's index list once, then caches its data pointer and triangle count for
 * unchecked corner lookups.
 */
#include "engine/geometry/mesh/mesh_triangle_view.h"

#include "engine/util/dbg/errors.h"

namespace corvane {

MeshTriangleView::MeshTriangleView(const Mesh& mesh) : mesh_(mesh), idx_(nullptr), ntris_(0) {
  CV_EXPECT(mesh_.idx.size() % 3 == 0);
  ntris_ = static_cast<uint32_t>(mesh_.idx.size() / 3);
  CV_EXPECT(ntris_ > 0);
  idx_ = mesh_.idx.data();
}

}  // namespace corvane
