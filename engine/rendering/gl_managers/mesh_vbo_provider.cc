#include "engine/rendering/gl_managers/mesh_vbo_provider.h"

#include "engine/geometry/mesh/mesh.h"

namespace corvane {

// Buffers are not made yet: meshes are kept on the client side only.
void MeshVBOProvider::GenVBO(Mesh* /*mesh*/, GLenum /*usage*/) {}
void MeshVBOProvider::UpdateVBO(Mesh* /*mesh*/, GLenum /*usage*/) {}
void MeshVBOProvider::ReplaceVBO(Mesh* /*mesh*/, GLenum /*usage*/) {}
void MeshVBOProvider::GenVBO(OptimizedMesh* /*mesh*/, GLenum /*usage*/) {}
bool MeshVBOProvider::HasVBO(const Mesh& mesh) { return mesh.vbo != nullptr; }
bool MeshVBOProvider::HasVBO(const OptimizedMesh& /*mesh*/) { return false; }

}  // namespace corvane
