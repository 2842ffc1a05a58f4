#ifndef CORVANE_ENGINE_RENDERING_SHADERS_SHADER_UTIL_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_SHADER_UTIL_H_

#include "engine/geometry/mesh/gl/vbo.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/rendering/shaders/interleaved_attribute_set.h"
#include "engine/util/dbg/errors.h"

namespace corvane {

// The one draw call of every shader: the mesh's indexed triangles from its buffers,
// as many indices as were uploaded. A mesh without vertices and buffers draws nothing.
template <typename MeshT>
void DrawMesh(GLResourceManager& gl_resources, const MeshT& mesh,
              InterleavedAttributeSet& attributes) {
  Expect(gl_resources.mesh_vbo_provider->HasVBO(mesh) || mesh.verts.empty(),
         "gl_resources.mesh_vbo_provider->HasVBO(mesh) || mesh.verts.empty()", "DrawMesh",
         __FILE__, __LINE__);
  IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
  if (vbo == nullptr) return;
  const GLsizei count = static_cast<GLsizei>(vbo->IndexBuffer().size_in_bytes() / 2);
  if (count == 0) return;
  vbo->Bind();
  attributes.BindPointers(0);
  gl_resources.graphics_manager->DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
  vbo->Unbind();
}

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_SHADER_UTIL_H_
