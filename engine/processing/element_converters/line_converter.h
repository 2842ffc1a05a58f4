#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_LINE_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_LINE_CONVERTER_H_

#include <memory>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/processing/element_converters/element_converter.h"
#include "engine/scene/data/common/input_points.h"
#include "glm/glm.hpp"

namespace corvane {

// How a chain of segments is finished into one element.
struct LineConversionFlags {
  bool smooth_all_colors = false;     // Linearize every vertex colour of each segment.
  bool smooth_listed_colors = false;  // Linearize the colours at outline crossings.
  bool end_cap_every_line = false;    // Cap every segment, not only the last one.
};

// A stroke given as a chain of extruded segments: each segment is tessellated, refined
// and colour-smoothed, the pieces are joined into one mesh, and the result is one level
// of detail with the stroke's input points and outline in the level's packed space.
class LineConverter : public IElementConverter {
 public:
  LineConverter(const std::vector<FatLine>& lines, const glm::mat4& object_matrix,
                std::unique_ptr<InputPoints> input_points, ShaderType shader_type,
                LineConversionFlags flags);
  ~LineConverter() override;

  // Null (logged) when a segment cannot be tessellated, tessellates into no whole
  // triangle, or the joined mesh outgrows 16-bit indices; also for an empty chain.
  std::unique_ptr<ProcessedLine> Convert(ElementId id) override;

 private:
  std::vector<FatLine> lines_;
  glm::mat4 object_matrix_;
  std::unique_ptr<InputPoints> input_points_;
  ShaderType shader_type_;
  LineConversionFlags flags_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_LINE_CONVERTER_H_
