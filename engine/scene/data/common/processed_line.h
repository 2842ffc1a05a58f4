#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_

#include <memory>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/scene/data/common/input_points.h"
#include "engine/scene/data/common/mesh_serializer.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"
#include "proto/elements.pb.h"

namespace corvane {

// One element on its way into the scene: its levels of detail with the coverages they
// serve, its input points and outline (in the packed space of the meshes), its
// transform and its attributes.
class ProcessedLine {
 public:
  ElementId id;
  std::vector<std::unique_ptr<OptimizedMesh>> meshes;
  // Entry i is the coverage up to which meshes[i] is used.
  std::vector<float> maxCoveragePercentages;
  InputPoints input_points;
  std::vector<glm::vec2> outline;
  // The unpacking matrix of the level with the largest coverage (the earliest on ties).
  glm::mat4 transform{1.0f};
  // That level's own packing undone: `transform` is the matrix its mesh was placed with
  // times this.
  glm::mat4 unpacking{1.0f};
  // How the stored transforms of this line's element read in the scene, for a line read
  // from a stored element (`reads_stored`). A stored transform T places the line at
  // T * stored_unpacking; the stored identity at own_frame. A stored transform that
  // places nothing puts a path in its own frame (`unusable_in_own_frame`), and places a
  // stroke nowhere: it is kept without a shape. A stored stroke's mesh is packed again
  // from its decoded bounds, so its stored_unpacking is that packing undone (close to the
  // identity) and its own frame the same; a path's mesh places its normalised
  // coordinates, and its own frame is where its coordinates say. A line the engine made
  // reads stored transforms as its transform.
  bool reads_stored = false;
  bool unusable_in_own_frame = false;
  glm::mat4 stored_unpacking{1.0f};
  glm::mat4 own_frame{1.0f};
  // The transform as the element is stored, for a line read from a stored element.
  bool has_stored_form = false;
  proto::AffineTransform stored_form;
  ElementAttributes attributes;

  explicit ProcessedLine(ElementId id);

  // Packs a copy of `mesh` for `shader_type` and appends it as the next level.
  void AddLod(const Mesh& mesh, ShaderType shader_type, float coverage);
  // The same, taking over the index list of `mesh`.
  void AddLod(Mesh&& mesh, ShaderType shader_type, float coverage);

  // Builds the line of a decoded stored stroke. Any level that cannot be decoded fails
  // the whole line (`out` null); undecodable input points only leave the point list
  // empty.
  static bool FromStroke(ElementId id, const Stroke& stroke, const ElementAttributes& attributes,
                         std::unique_ptr<ProcessedLine>* out);
  // The same from a checked stroke message (see Stroke::Check), read in place.
  static bool FromStrokeMessage(ElementId id, const proto::Stroke& stroke, ShaderType shader_type,
                                const glm::mat4& transform, const ElementAttributes& attributes,
                                std::unique_ptr<ProcessedLine>* out);
};

// Fresh mesh blob reader and writer; the caller owns them.
std::unique_ptr<IMeshReader> CreateMeshReader();
std::unique_ptr<IMeshWriter> CreateMeshWriter(const OptimizedMesh& mesh);

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_PROCESSED_LINE_H_
