/*
 * Feeds arbitrary bytes to the mesh reader and judges what comes back. The bytes become the blob
 * of one level-of-detail message, which is read once per shader type along two paths: into a plain
 * mesh, whose ranges are checked, and straight into the packed form. The plain mesh is then packed
 * here, and both packed results must match. The first broken rule ends the run with false, while a
 * read that fails on both paths counts as a pass.
 */
#include "test_support/mesh_blob_fuzz.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/openctm_serializer.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

namespace {

// NaN fails both comparisons, so it is rejected along with values out of range.
bool InUnit(float f) { return f >= 0.0f && f <= 1.0f; }

bool MeshKeepsPromises(const Mesh& mesh, ShaderType type) {
  const size_t v = mesh.verts.size();
  if (v < 1 || v > 28000) return false;
  if (mesh.idx.empty() || mesh.idx.size() % 3 != 0 || mesh.idx.size() > 3 * 28000) {
    return false;
  }
  for (uint16_t i : mesh.idx) {
    if (i >= v) return false;
  }
  for (const vertex& p : mesh.verts) {
    for (int k = 0; k < 2; ++k) {
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // rejected too.
      if (!(p.position[k] >= 0.0f && p.position[k] < 4096.0f)) return false;
      if (!InUnit(p.texture_coords[k])) return false;
    }
    for (int k = 0; k < 4; ++k) {
      if (!InUnit(p.color[k])) return false;
    }
  }
  if (type == Textured) {
    if (mesh.texture == nullptr || mesh.texture->uri.size() > 1024) return false;
  } else if (mesh.texture != nullptr) {
    return false;
  }
  return true;
}

// Overload resolution prefers this more specialised form for vectors, so their elements are
// compared and not the vector objects themselves. The empty case skips memcmp, since data() may
// then be null.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool SamePackedMesh(const OptimizedMesh& a, const OptimizedMesh& b) {
  // Past this line both textures are null or both are set, so the next line may dereference b
  // after testing only a.
  if ((a.texture == nullptr) != (b.texture == nullptr)) return false;
  if (a.texture != nullptr && a.texture->uri != b.texture->uri) return false;
  return a.type == b.type && a.verts.GetFormat() == b.verts.GetFormat() &&
         SameBits(a.idx, b.idx) && SameBits(a.verts.floats(), b.verts.floats()) &&
         SameBits(a.verts.float_pairs(), b.verts.float_pairs()) &&
         SameBits(a.verts.vertices(), b.verts.vertices()) &&
         SameBits(a.object_matrix, b.object_matrix) && SameBits(a.color, b.color) &&
         SameBits(a.mul_color_modifier, b.mul_color_modifier) &&
         SameBits(a.add_color_modifier, b.add_color_modifier);
}

bool ReadMeshBlobKeepsPromises(const uint8_t* data, size_t size) {
  proto::LOD lod;
  lod.set_ctm_blob(std::string(reinterpret_cast<const char*>(data), size));
  OpenCtmReader reader;
  for (ShaderType type : {VertexColored, SolidColored, Textured}) {
    Mesh mesh;
    // This is 2 on the diagonal, not the identity, so a path that swapped the given matrix for an
    // identity would fail the comparison.
    const glm::mat4 matrix(2.0f);
    mesh.object_matrix = matrix;
    const bool read = reader.Read(lod, type, 0x80402010u, &mesh);
    if (read && !MeshKeepsPromises(mesh, type)) return false;
    std::unique_ptr<OptimizedMesh> packed;
    if (reader.ReadOptimized(lod, type, 0x80402010u, matrix, &packed) != read) return false;
    // The mesh is moved from here, so its own checks have to come first.
    if (read && !SamePackedMesh(*packed, OptimizedMesh(type, std::move(mesh)))) return false;
  }
  return true;
}

}  // namespace testing
}  // namespace corvane
