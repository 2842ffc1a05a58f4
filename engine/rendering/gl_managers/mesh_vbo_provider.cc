/*
 * Creates the index and vertex buffers of meshes and decides how much of them to upload again when
 * the mesh changes. The buffers live in the mesh's type-erased vbo slot, which GetVBO casts back
 * to IndexedVBO. Updates compare a list's byte size with the bytes the buffer has in use, so
 * resetting that number is how ReplaceVBO forces a full rewrite and how ClearKeepingBuffers
 * empties a mesh without giving up storage.
 */
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"

#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/unique_void_ptr.h"

namespace corvane {

namespace {

// Brings one buffer up to date with `elements`: the new tail when the vector grew,
// nothing when it kept its size, everything from offset 0 when it shrank.
template <typename T>
void UpdateBuffer(VBO* buffer, const std::vector<T>& elements) {
  const size_t bytes = elements.size() * sizeof(T);
  // Only sizes are compared: elements edited in place without a change of count are not noticed
  // here. Such edits need ReplaceVBO.
  if (bytes == buffer->size_in_bytes()) return;
  // With no bytes in use, SetData writes from offset 0 instead of appending.
  if (bytes < buffer->size_in_bytes()) buffer->ResetUsedBytes();
  if (elements.empty()) return;
  buffer->SetData(elements);
}

}  // namespace

MeshVBOProvider::MeshVBOProvider(
    orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager)
    : graphics_manager_(std::move(graphics_manager)) {}

void MeshVBOProvider::GenVBO(Mesh* mesh, GLenum usage) {
  if (mesh->verts.empty()) return;
  // The new pair is created before the assignment destroys the old one, so both exist for a
  // moment.
  mesh->vbo = util::make_unique_void(
      new IndexedVBO(graphics_manager_, mesh->idx, mesh->verts, usage));
}

void MeshVBOProvider::UpdateVBO(Mesh* mesh, GLenum usage) {
  IndexedVBO* vbo = GetVBO(*mesh);
  if (vbo == nullptr) {
    GenVBO(mesh, usage);
    return;
  }
  // The lists are handled separately, so growth in one causes no upload of the other. `usage`
  // matters only on the creating path above.
  UpdateBuffer(&vbo->IndexBuffer(), mesh->idx);
  UpdateBuffer(&vbo->VertexBuffer(), mesh->verts);
}

void MeshVBOProvider::ReplaceVBO(Mesh* mesh, GLenum usage) {
  if (IndexedVBO* vbo = GetVBO(*mesh)) {
    // With zero bytes in use, any non-empty list counts as grown, so even one of unchanged size is
    // sent in full.
    vbo->IndexBuffer().ResetUsedBytes();
    vbo->VertexBuffer().ResetUsedBytes();
  }
  UpdateVBO(mesh, usage);
}

void MeshVBOProvider::GenVBO(OptimizedMesh* mesh, GLenum usage) {
  std::unique_ptr<IndexedVBO> vbo = GenVBO(mesh->verts, mesh->idx, usage);
  // Ownership passes from the unique_ptr to the mesh's slot.
  mesh->vbo = util::make_unique_void(vbo.release());
}

std::unique_ptr<IndexedVBO> MeshVBOProvider::GenVBO(const PackedVerts& verts,
                                                    const std::vector<uint16_t>& idx,
                                                    GLenum usage) {
  // There is no default label; a value outside the listed formats falls through to the fatal error
  // below.
  switch (verts.GetFormat()) {
    case VertFormat::x32y32:
    case VertFormat::x11a7r6y11g7b6:
      return std::make_unique<IndexedVBO>(graphics_manager_, idx, verts.float_pairs(), usage);
    case VertFormat::x12y12:
      return std::make_unique<IndexedVBO>(graphics_manager_, idx, verts.floats(), usage);
    case VertFormat::uncompressed:
      return std::make_unique<IndexedVBO>(graphics_manager_, idx, verts.vertices(), usage);
  }
  CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(verts.GetFormat()));
}

void MeshVBOProvider::ClearKeepingBuffers(Mesh* mesh) {
  mesh->verts.clear();
  mesh->idx.clear();
  mesh->combined_idx.clear();
  if (IndexedVBO* vbo = GetVBO(*mesh)) {
    vbo->IndexBuffer().ResetUsedBytes();
    vbo->VertexBuffer().ResetUsedBytes();
  }
}

bool MeshVBOProvider::HasVBO(const Mesh& mesh) { return mesh.vbo != nullptr; }
bool MeshVBOProvider::HasVBO(const OptimizedMesh& mesh) { return mesh.vbo != nullptr; }

IndexedVBO* MeshVBOProvider::GetVBO(const Mesh& mesh) {
  // The cast is valid only while nothing but an IndexedVBO is stored in the slot. An empty slot
  // gives null.
  return static_cast<IndexedVBO*>(mesh.vbo.get());
}
IndexedVBO* MeshVBOProvider::GetVBO(const OptimizedMesh& mesh) {
  return static_cast<IndexedVBO*>(mesh.vbo.get());
}

}  // namespace corvane
