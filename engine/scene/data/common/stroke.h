#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_STROKE_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_STROKE_H_

#include <string>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/scene/data/common/mesh_serializer.h"
#include "engine/scene/types/element_bundle.h"
#include "glm/glm.hpp"
#include "proto/elements.pb.h"

namespace corvane {

// A stored stroke with its uuid, transform and shader type, validated once.
class Stroke {
 public:
  std::string uuid;
  proto::Stroke stroke;
  glm::mat4 transform{1.0f};
  ShaderType shader_type = NoShader;

  Stroke() = default;
  Stroke(std::string uuid, ShaderType shader_type, const glm::mat4& transform);

  // Validates the stroke of `bundle` (shader type 1 to 4, 1 to 10 levels of detail each
  // with a blob, an invertible transform). `out` changes only on success.
  static bool ReadFromProto(const ElementBundle& bundle, Stroke* out);
  // The checks of ReadFromProto on an element and its transform, logged the same way;
  // on success the shader type and the transform matrix are set.
  static bool Check(const proto::Element& element, const proto::AffineTransform& transform,
                    ShaderType* shader_type, glm::mat4* matrix);
  // Clears `element` and makes it a stroke element holding a copy of the message.
  static void WriteToProto(proto::Element* element, const Stroke& stroke);

  unsigned NumLods() const;
  // Decodes level `index` into `mesh` (reset first), its object matrix the transform.
  bool GetMesh(IMeshReader* reader, unsigned index, Mesh* mesh) const;
  // The coverage of level `index`, if it lies in (0, 1].
  bool GetCoverage(unsigned index, float* coverage) const;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_STROKE_H_
