#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_

#include "engine/geometry/mesh/mesh.h"
#include "orel/gfx/gltypes.h"

namespace corvane {

// Creates and updates the vertex buffers of meshes. GL thread only.
class MeshVBOProvider {
 public:
  void GenVBO(Mesh* mesh, GLenum usage);
  void UpdateVBO(Mesh* mesh, GLenum usage);
  void ReplaceVBO(Mesh* mesh, GLenum usage);
  // Creates the mesh's buffers from its packed vertices and indices, replacing any.
  void GenVBO(OptimizedMesh* mesh, GLenum usage);
  static bool HasVBO(const Mesh& mesh);
  static bool HasVBO(const OptimizedMesh& mesh);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
