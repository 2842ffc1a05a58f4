#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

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

  std::unique_ptr<ProcessedLine> Convert(ElementId id) override;

 private:
  int32_t points_per_curve_;
  proto::Path path_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BEZIER_PATH_CONVERTER_H_
