#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/mesh/gl/vbo.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// Gives meshes their GPU buffers (an IndexedVBO held in the mesh's vbo slot) and keeps
// them current. Usage hints are GL_STATIC_DRAW or GL_DYNAMIC_DRAW. GL thread only.
class MeshVBOProvider {
 public:
  explicit MeshVBOProvider(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager);

  // Creates and fills the mesh's buffers, replacing any it had; a mesh without
  // vertices gets none.
  void GenVBO(Mesh* mesh, GLenum usage);
  // Uploads what was appended to the mesh since the last upload (or GenVBO when it has
  // no buffers). A list that did not grow is left as it is; one that shrank is
  // written again from the start.
  void UpdateVBO(Mesh* mesh, GLenum usage);
  // Writes the whole mesh again from offset 0 into its buffers, growing them when
  // needed, or creates them.
  void ReplaceVBO(Mesh* mesh, GLenum usage);
  // Creates and fills the buffers of a packed mesh, replacing any it had.
  void GenVBO(OptimizedMesh* mesh, GLenum usage);
  // A new buffer pair over packed vertices and their indices; fatal for an unknown
  // format.
  std::unique_ptr<IndexedVBO> GenVBO(const PackedVerts& verts, const std::vector<uint16_t>& idx,
                                     GLenum usage);

  // Empties the mesh's vertex and index lists and marks its buffers as holding nothing
  // (a draw of the mesh draws nothing), keeping their storage for the next upload.
  static void ClearKeepingBuffers(Mesh* mesh);

  static bool HasVBO(const Mesh& mesh);
  static bool HasVBO(const OptimizedMesh& mesh);
  // The mesh's buffers, or null.
  static IndexedVBO* GetVBO(const Mesh& mesh);
  static IndexedVBO* GetVBO(const OptimizedMesh& mesh);

 private:
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_MESH_VBO_PROVIDER_H_
