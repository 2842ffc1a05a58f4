#include "engine/rendering/gl_managers/mesh_vbo_provider.h"

#include "engine/util/unique_void_ptr.h"

namespace corvane {

namespace {
// Stands for the buffers until the GL upload path is in place.
struct BufferMarker {};
}  // namespace

void MeshVBOProvider::GenVBO(OptimizedMesh* mesh, GLenum /*usage*/) {
  mesh->vbo = util::make_unique_void(new BufferMarker());
}

bool MeshVBOProvider::HasVBO(const Mesh& mesh) { return mesh.vbo != nullptr; }
bool MeshVBOProvider::HasVBO(const OptimizedMesh& mesh) { return mesh.vbo != nullptr; }

}  // namespace corvane
