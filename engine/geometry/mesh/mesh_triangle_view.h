#ifndef CORVANE_ENGINE_GEOMETRY_MESH_MESH_TRIANGLE_VIEW_H_
#define CORVANE_ENGINE_GEOMETRY_MESH_MESH_TRIANGLE_VIEW_H_

#include <cstdint>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex.h"

namespace corvane {

// Triangle access to a mesh's index list. Does not own the mesh and must not outlive
// it. The mesh must hold at least one triangle and an index count divisible by 3.
class MeshTriangleView {
 public:
  explicit MeshTriangleView(const Mesh& mesh);

  uint32_t size() const { return ntris_; }
  // Corner `corner` (0..2) of triangle `tri` (< size()); not bounds-checked.
  const vertex& Vertex(uint32_t tri, int corner) const {
    return mesh_.verts[idx_[3 * tri + static_cast<uint32_t>(corner)]];
  }

 private:
  const Mesh& mesh_;
  const uint16_t* idx_;
  uint32_t ntris_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_MESH_MESH_TRIANGLE_VIEW_H_
