#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_MESH_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_MESH_CONVERTER_H_

#include <memory>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/processing/element_converters/element_converter.h"
#include "engine/scene/types/element_attributes.h"

namespace corvane {

// An element whose geometry is already a finished triangle mesh: the mesh becomes the
// element's one level of detail, unchanged.
class MeshConverter : public IElementConverter {
 public:
  // The mesh must have vertices (and whole triangles): a broken invariant otherwise.
  MeshConverter(ShaderType shader_type, const Mesh& mesh, ElementAttributes attributes);

  // Never null.
  std::unique_ptr<ProcessedLine> Convert(ElementId id) override;

 private:
  ShaderType shader_type_;
  Mesh mesh_;
  ElementAttributes attributes_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_MESH_CONVERTER_H_
