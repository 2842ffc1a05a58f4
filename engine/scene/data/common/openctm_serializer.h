#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_SERIALIZER_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_SERIALIZER_H_

#include <cstdint>
#include <memory>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/scene/data/common/mesh_serializer.h"
#include "engine/scene/data/common/openctm/openctm.h"
#include "proto/elements.pb.h"

namespace corvane {

// What a stored mesh may declare: the reader refuses more, and the writer refuses to
// store a mesh that would exceed it.
CTMlimits OpenCtmReadLimits();

// Writes MG2 bodies with zlib payloads. The vertex grid step is 2^-n of the unit square
// the packed coordinates are scaled to, n being the coordinate bits of the format.
class OpenCtmWriter : public IMeshWriter {
 public:
  explicit OpenCtmWriter(VertFormat format);

  bool MeshToLod(const OptimizedMesh& mesh, proto::LOD* lod) override;

 private:
  int coordinate_bits_;
};

// Reads RAW, MG1 and MG2 bodies under OpenCtmReadLimits, checking every value.
class OpenCtmReader : public IMeshReader {
 public:
  OpenCtmReader() = default;

  bool Read(const proto::LOD& lod, ShaderType shader_type, uint32_t abgr_color,
            Mesh* mesh) override;
  // Reads the level straight into its packed form: the same checks, logged errors and
  // result as Read into an empty mesh whose object_matrix is `object_matrix`, followed
  // by OptimizedMesh(shader_type, std::move(mesh)). `out` is set only on success.
  bool ReadOptimized(const proto::LOD& lod, ShaderType shader_type, uint32_t abgr_color,
                     const glm::mat4& object_matrix, std::unique_ptr<OptimizedMesh>* out);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_SERIALIZER_H_
