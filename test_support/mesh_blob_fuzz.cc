#include "test_support/mesh_blob_fuzz.h"

#include <string>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/openctm_serializer.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

namespace {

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

}  // namespace

bool ReadMeshBlobKeepsPromises(const uint8_t* data, size_t size) {
  proto::LOD lod;
  lod.set_ctm_blob(std::string(reinterpret_cast<const char*>(data), size));
  OpenCtmReader reader;
  for (ShaderType type : {VertexColored, SolidColored, Textured}) {
    Mesh mesh;
    if (reader.Read(lod, type, 0x80402010u, &mesh) && !MeshKeepsPromises(mesh, type)) {
      return false;
    }
  }
  return true;
}

}  // namespace testing
}  // namespace corvane
