#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/processing/element_converters/element_converter.h"
#include "proto/elements.pb.h"

namespace corvane {

// A vector path (moves, lines, cubic and quadratic curves, closes) as one element: the
// path is validated, normalised onto [0, 4095], flattened into polylines and then either
// stroked (each polyline its own extruded line) or filled (all polylines one polygon,
// odd winding). The mesh carries the matrix back to the path's own coordinates.
class BezierPathConverter : public IElementConverter {
 public:
  // Largest size of each of the type, count and argument lists.
  static constexpr int kMaxListSize = 20000;
  // Largest magnitude of a coordinate.
  static constexpr float kMaxCoordinate = 3.4028234e35f;
  // A segment ending nearer than this to the current point (normalised units) is
  // skipped.
  static constexpr float kSkipDistance = 0.002f;
  // Largest number of flattened points of one path: one mesh indexes at most 65536
  // vertices, and a close repeated without bound must not allocate without bound.
  static constexpr size_t kMaxFlattenedPoints = 65535;

  explicit BezierPathConverter(const proto::Path& path);
  // The same, placed by `placement` instead of the path's own frame: the matrix the
  // element was stored with after it had been moved.
  BezierPathConverter(const proto::Path& path, const glm::mat4& placement);

  // The matrix that places the converted path where its coordinates say: what its
  // meshes carry when no placement is given. False for a path that cannot be converted.
  static bool ObjectMatrixOf(const proto::Path& path, glm::mat4* object_matrix);

  std::unique_ptr<ProcessedLine> Convert(ElementId id) override;

 private:
  int32_t points_per_curve_;
  proto::Path path_;
  bool has_placement_ = false;
  glm::mat4 placement_{1.0f};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_
