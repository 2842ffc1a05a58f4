#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_

#include "orel/gfx/gltypes.h"

namespace corvane {

class Mesh;
class OptimizedMesh;

// Makes and fills the vertex and index buffers of meshes. Main (GL) thread only.
class MeshVBOProvider {
 public:
  void GenVBO(Mesh* mesh, GLenum usage);
  void UpdateVBO(Mesh* mesh, GLenum usage);
  void ReplaceVBO(Mesh* mesh, GLenum usage);
  void GenVBO(OptimizedMesh* mesh, GLenum usage);
  static bool HasVBO(const Mesh& mesh);
  static bool HasVBO(const OptimizedMesh& mesh);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
