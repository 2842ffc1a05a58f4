#include "engine/processing/element_converters/line_converter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/geometry/tess/cdrefinement.h"
#include "engine/geometry/tess/color_linearizer.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

template <typename T>
void Reserve(std::vector<T>* list, size_t more) {
  const size_t needed = list->size() + more;
  if (needed > list->capacity()) list->reserve(std::max(needed, 2 * list->capacity()));
}

bool IsFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

}  // namespace

LineConverter::LineConverter(const std::vector<FatLine>& lines, const glm::mat4& object_matrix,
                             std::unique_ptr<InputPoints> input_points, ShaderType shader_type,
                             LineConversionFlags flags)
    : lines_(lines),
      object_matrix_(object_matrix),
      input_points_(std::move(input_points)),
      shader_type_(shader_type),
      flags_(flags) {
  if (input_points_ == nullptr) input_points_ = std::make_unique<InputPoints>();
}

LineConverter::~LineConverter() = default;

std::unique_ptr<ProcessedLine> LineConverter::Convert(ElementId id) {
  SLOG(kLogInfo, "line processor async task");
  if (lines_.empty()) {
    // A level of detail needs triangles: a chain without segments has none.
    SLOG(kLogError, "Degenerate mesh");
    return nullptr;
  }
  auto line = std::make_unique<ProcessedLine>(id);
  Tessellator tessellator;
  Mesh combined;
  const size_t n = lines_.size();
  for (size_t i = 0; i < n; ++i) {
    const FatLine segment = lines_[i];
    const bool end_cap = flags_.end_cap_every_line || i + 1 == n;
    if (!tessellator.Tessellate(segment, end_cap)) {
      SLOG(kLogError, "could not tesselate");
      return nullptr;
    }
    // Refinement and packing need whole triangles: a segment that has no index, or a
    // broken last triangle, is refused here rather than breaking them.
    const Mesh& result = tessellator.mesh();
    if (result.verts.empty() || result.idx.empty() || result.idx.size() % 3 != 0) {
      SLOG(kLogError, "Degenerate mesh");
      return nullptr;
    }
    Mesh mesh = result;
    CDR refinement(&mesh);
    refinement.Refine();
    ColorLinearizer linearizer(&mesh);
    if (flags_.smooth_listed_colors) linearizer.LinearizeListed();
    if (flags_.smooth_all_colors) linearizer.LinearizeAll();
    // Append reserves exactly what it needs; growing geometrically here keeps a chain of
    // many segments from copying the joined mesh once per segment.
    Reserve(&combined.verts, mesh.verts.size());
    Reserve(&combined.idx, mesh.idx.size());
    // Append logs why it refuses (more vertices than 16-bit indices address).
    if (!combined.Append(mesh)) return nullptr;
    tessellator.Clear();
  }
  combined.object_matrix = object_matrix_;
  line->AddLod(combined, shader_type_, 1.0f);
  // Inverted in double precision: the determinant of a matrix of very large or very
  // small scale leaves the single-precision range.
  const glm::mat4 inverse(glm::inverse(glm::dmat4(line->meshes[0]->object_matrix)));
  if (!IsFinite(line->meshes[0]->object_matrix) || !IsFinite(inverse)) {
    // An outline of astronomic extent (a huge radius) cannot be packed into the
    // mesh format's coordinates; such an element would be drawn and stored broken.
    SLOG(kLogError, "mesh too large to pack");
    return nullptr;
  }
  line->input_points = *input_points_;
  line->input_points.Transform(inverse);
  line->outline = LinesToOutline(lines_, inverse);
  return line;
}

}  // namespace corvane
