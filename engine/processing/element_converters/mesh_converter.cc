/*
 * Checks a ready-made mesh at construction and wraps it as an element on conversion.
 */
#include "engine/processing/element_converters/mesh_converter.h"

#include "engine/util/dbg/errors.h"

namespace corvane {

MeshConverter::MeshConverter(ShaderType shader_type, const Mesh& mesh, ElementAttributes attributes)
    : shader_type_(shader_type), mesh_(mesh), attributes_(attributes) {
  // Tests the stored copy, which later edits to the caller's mesh cannot empty.
  Expect(!mesh_.verts.empty(), "!mesh_.verts.empty()", "MeshConverter", __FILE__, __LINE__);
}

std::unique_ptr<ProcessedLine> MeshConverter::Convert(ElementId id) {
  auto line = std::make_unique<ProcessedLine>(id);
  line->AddLod(mesh_, shader_type_, 1.0f);
  // Copied, not moved, so the converter keeps its attributes.
  line->attributes = attributes_;
  return line;
}

}  // namespace corvane
