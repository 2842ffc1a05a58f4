#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_MESH_SERIALIZER_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_MESH_SERIALIZER_H_

#include <cstdint>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "proto/elements.pb.h"

namespace corvane {

// Encodes a finished mesh into a level of detail of a stored stroke.
class IMeshWriter {
 public:
  virtual ~IMeshWriter() = default;
  // Sets only the level's mesh blob. False (logged) when the mesh cannot be stored;
  // the level is then left as it was.
  virtual bool MeshToLod(const OptimizedMesh& mesh, proto::LOD* lod) = 0;
};

// Decodes the mesh blob of a level of detail. The blob is outside input.
class IMeshReader {
 public:
  virtual ~IMeshReader() = default;
  // Appends the vertices to mesh->verts, replaces mesh->idx and, for textured meshes,
  // the texture. False (logged) on any failure; the mesh must not be used then.
  virtual bool Read(const proto::LOD& lod, ShaderType shader_type, uint32_t abgr_color,
                    Mesh* mesh) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_MESH_SERIALIZER_H_
