#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_FUZZ_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_FUZZ_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/processing/element_converters/bezier_path_converter.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

// The promises of a converted element: one to ten levels, each of whole triangles over
// its vertices, with finite matrices and coverages.
inline bool ConvertedLineKeepsPromises(const ProcessedLine& line, ElementId id) {
  if (line.id != id || line.meshes.empty() || line.meshes.size() > 10 ||
      line.maxCoveragePercentages.size() != line.meshes.size()) {
    return false;
  }
  for (size_t i = 0; i < line.meshes.size(); ++i) {
    const OptimizedMesh& mesh = *line.meshes[i];
    if (mesh.idx.empty() || mesh.idx.size() % 3 != 0 || mesh.verts.size() == 0) return false;
    for (uint16_t index : mesh.idx) {
      if (index >= mesh.verts.size()) return false;
    }
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        if (!std::isfinite(mesh.object_matrix[c][r])) return false;
      }
    }
    if (!std::isfinite(line.maxCoveragePercentages[i])) return false;
  }
  return true;
}

// The fuzz entry of the path and bundle converters. The first byte chooses the reading
// of the rest: even as a path, odd as an element bundle. Whatever the bytes, the
// conversion either refuses or gives an element that keeps the promises above.
// `converted`, when given, tells whether an element came out.
inline bool ConvertElementKeepsPromises(const uint8_t* data, size_t size,
                                        bool* converted = nullptr) {
  if (converted != nullptr) *converted = false;
  if (size == 0) return true;
  const ElementId id(ElementId::kPoly, 1);
  const uint8_t* body = data + 1;
  const int body_size = static_cast<int>(size - 1);
  std::unique_ptr<ProcessedLine> line;
  if (data[0] % 2 == 0) {
    proto::Path path;
    if (!path.ParseFromArray(body, body_size)) return true;
    BezierPathConverter converter(path);
    line = converter.Convert(id);
    if (line != nullptr && line->meshes.size() != 1) return false;
  } else {
    proto::ElementBundle bundle;
    if (!bundle.ParseFromArray(body, body_size)) return true;
    BundleProtoConverter converter(bundle);
    line = converter.Convert(id);
  }
  if (converted != nullptr) *converted = line != nullptr;
  return line == nullptr || ConvertedLineKeepsPromises(*line, id);
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_FUZZ_H_
