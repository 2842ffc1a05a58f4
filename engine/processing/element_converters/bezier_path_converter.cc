/*
 * Turns a path message into one drawable element. Convert checks the lists, narrows the
 * coordinates to float, derives a frame from the points' bounding square, flattens the segments
 * inside that frame and hands the polylines to BuildFill or BuildLine. Positions and the stroke
 * radius are therefore in normalised units while the mesh is built, and the matrix passed beside
 * them leads back to path units. ObjectMatrixOf repeats the coordinate checks and the frame step,
 * so a change to either belongs in both functions, or its matrix will no longer be the one Convert
 * uses.
 */
#include "engine/processing/element_converters/bezier_path_converter.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/colors/colors.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/line/tip/tip_model.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/geometry/primitives/bezier.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/processing/element_converters/line_converter.h"
#include "engine/processing/element_converters/mesh_converter.h"
#include "engine/util/dbg/log.h"
#include "glm/gtc/matrix_transform.hpp"

namespace corvane {
namespace {

// Used twice: as the Bezier's number of evaluation points and as the cost of a curve in
// PointsAdded. The two uses must agree, or the limit on flattened points misjudges the real size.
constexpr int32_t kPointsPerCurve = 20;
// A distance in normalised units, because the lines it is given to are built from packed points.
constexpr float kStrokeMinDistance = 0.01f;
constexpr int kStrokeArcSegments = 40;
constexpr ShaderType kPathShaderType = SolidColored;

// Rounds to the nearest float; beyond the float range the largest finite float of the
// same sign; NaN stays NaN.
float ToFloat(double d) {
  // Compared in double before narrowing: converting a double outside the float range is undefined
  // behaviour in C++.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  // An input of 1e300 or infinity ends here as about 3.4e38, which is far above kMaxCoordinate, so
  // the range checks that follow still refuse it.
  if (d > kMax) return std::numeric_limits<float>::max();
  if (d < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

// The bound is about a thousandth of the float maximum. Two accepted values differ by at most
// about 6.8e35, so the width of a bounding box cannot overflow.
bool IsAcceptedCoordinate(float v) {
  return std::isfinite(v) && v >= -BezierPathConverter::kMaxCoordinate &&
         v <= BezierPathConverter::kMaxCoordinate;
}

bool IsFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// The mean length of the images of the unit x and y vectors under the 2-D part of m:
// its first two columns, read directly (subtracting mapped points would lose a tiny scale
// against a large translation).
float GetAverageScale(const glm::mat4& m) {
  // Squares of a tiny scale underflow single precision: lengths in double.
  const double x = std::hypot(static_cast<double>(m[0][0]), static_cast<double>(m[0][1]));
  const double y = std::hypot(static_cast<double>(m[1][0]), static_cast<double>(m[1][1]));
  // A matrix that scales x by 2 and y by 4 gives 3. The packing frame scales both axes alike, so
  // there the mean is simply its scale.
  return static_cast<float>((x + y) / 2.0);
}

// Points consumed by one application of a segment type, and points it adds when
// flattened.
int PointsConsumed(int type) {
  switch (type) {
    case proto::Path::MOVE_TO:
    case proto::Path::LINE_TO:
      return 1;
    case proto::Path::CURVE_TO:
      return 3;
    case proto::Path::QUAD_TO:
      return 2;
    // A close reads no points, so the number of points does not bound how often it can repeat; the
    // limit in PopulateBezierForPath does.
    default:
      return 0;
  }
}

// A curve counts its samples without its start, which the segment before it has already added: a
// move and one cubic count 1 + 20 = 21.
size_t PointsAdded(int type) {
  return type == proto::Path::CURVE_TO || type == proto::Path::QUAD_TO
             ? static_cast<size_t>(kPointsPerCurve)
             : 1;
}

void LogTooManyPoints() {
  SLOG(kLogError, "Invalid path: more than %zu points after flattening",
       BezierPathConverter::kMaxFlattenedPoints);
}

// Reads the segments over the normalised points into the Bezier. False when a segment
// lacks points, points are left unread, or the flattened path grows too large (the last
// is logged).
bool PopulateBezierForPath(const proto::Path& path, const std::vector<glm::vec2>& points,
                           Bezier* bezier) {
  // Index of the first unread point. It never passes points.size(), so the subtraction in the loop
  // cannot wrap around.
  size_t k = 0;
  size_t added = 0;
  // Until a segment is drawn, the pen stands at the origin of the normalised frame, not at a point
  // of the path.
  glm::vec2 current(0, 0);
  glm::vec2 subpath_start(0, 0);
  for (int i = 0; i < path.segment_types_size(); ++i) {
    const int type = path.segment_types(i);
    // A count of 2^31 or more turns negative here, and the loop below then runs zero times.
    const int32_t count = static_cast<int32_t>(path.segment_counts(i));
    const size_t consumed = static_cast<size_t>(PointsConsumed(type));
    for (int32_t c = 0; c < count; ++c) {
      // Must come before the read of the segment's end point. With two points, a move and a line
      // of count 2, the second line finds 2 - 2 = 0 points left and the path is refused without a
      // log record.
      if (points.size() - k < consumed) return false;
      if (type == proto::Path::CLOSE) {
        // After a move and a line, which count 2, the 65534th close brings the total to 65536 and
        // stops the loop, however large the stored count is.
        if (++added > BezierPathConverter::kMaxFlattenedPoints) {
          LogTooManyPoints();
          return false;
        }
        bezier->Close();
        // The next segment's distance is measured from the start of the closed sub-path, where the
        // pen now stands.
        current = subpath_start;
        continue;
      }
      const glm::vec2 end = points[k + consumed - 1];
      const float distance = glm::length(end - current);
      // The negated comparison makes a NaN distance count as too near. Testing k keeps the first
      // segment from being skipped because it happens to end near the origin.
      const bool skip = k != 0 && !(distance >= BezierPathConverter::kSkipDistance);
      if (!skip) {
        added += PointsAdded(type);
        // Checked before the segment is drawn, so the Bezier is not given the segment that would
        // exceed the limit.
        if (added > BezierPathConverter::kMaxFlattenedPoints) {
          LogTooManyPoints();
          return false;
        }
        switch (type) {
          case proto::Path::MOVE_TO:
            bezier->MoveTo(points[k]);
            subpath_start = points[k];
            break;
          case proto::Path::LINE_TO:
            bezier->LineTo(points[k]);
            break;
          case proto::Path::CURVE_TO:
            bezier->CurveTo(points[k], points[k + 1], points[k + 2]);
            break;
          case proto::Path::QUAD_TO:
            bezier->QuadTo(points[k], points[k + 1]);
            break;
          default:
            break;
        }
        // Moves on only when something was drawn. With steps of 0.0015 the first is skipped, but
        // the next ends 0.003 from the unchanged current point and is drawn, so many tiny steps
        // still add up to a line.
        current = end;
      }
      // A skipped segment still uses up its points; otherwise the following segments would read
      // the wrong ones.
      k += consumed;
    }
  }
  return k == points.size();
}

// One tip serves all the sub-paths, and the last segment of the whole path decides: if it is a
// close, the tip is round whatever end_cap says. Without segment types, end_cap alone decides.
int TipTypeForEndCap(const proto::Path& path) {
  if (path.segment_types_size() > 0 &&
      path.segment_types(path.segment_types_size() - 1) == proto::Path::CLOSE) {
    return kRoundTip;
  }
  switch (path.end_cap()) {
    case proto::Path::BUTT:
    case proto::Path::SQUARE:
      return kSquareTip;
    default:
      return kRoundTip;
  }
}

std::unique_ptr<ProcessedLine> BuildLine(ElementId id, const Bezier& bezier,
                                         const glm::mat4& object_matrix, const glm::mat4& packing,
                                         const proto::Path& path) {
  // The polylines are in normalised units, so the radius has to be scaled the same way. For a
  // square 200 units wide the scale is 4095 / 200 = 20.475, and a radius of 4 becomes 81.9.
  const double scale = static_cast<double>(GetAverageScale(packing));
  const float radius = ToFloat(scale * path.radius());
  // NaN is tested by name because it would pass both comparisons. A radius too large for a float
  // arrives clamped and fails the upper bound.
  if (std::isnan(radius) || radius <= 0 || radius > BezierPathConverter::kMaxCoordinate) {
    SLOG(kLogError, "Illegal radius");
    return nullptr;
  }
  const glm::vec4 color = RGBtoRGBPremultiplied(UintToVec4RGBA(path.stroke_rgba()));
  const int tip_type = TipTypeForEndCap(path);

  std::vector<FatLine> lines;
  for (const std::vector<vertex>& polyline : bezier.GetVertices()) {
    // A lone point gives no direction to extrude along. The sub-path is dropped and the others are
    // still stroked; the path fails only when none is left.
    if (polyline.size() < 2) {
      SLOG(kLogError, "Attempted to stroke with <2 vertices");
      continue;
    }
    // Built in a local line, whose lists start with room for a long stroke, and kept as a
    // copy, which holds only what it uses: thousands of sub-paths stay small.
    FatLine line(glm::vec2(30, 30), 20, kRoundTip);
    line.ClearSides();
    // Replaces the radius given to the constructor, as SetTipType below replaces its tip.
    line.set_radius(glm::vec2(radius, radius));
    // The colour is captured by value, so the copy of the line kept in the list carries it along.
    line.set_vertex_modifier([color](const vertex&, float, double, float, vertex* v,
                                     std::vector<vertex>*) { v->color = color; });
    line.set_min_dist(kStrokeMinDistance);
    line.SetTipType(tip_type);
    line.set_arc_segments(kStrokeArcSegments);
    for (const vertex& p : polyline) line.Extrude(vertex(p.position), 0, false, true);
    line.BuildEndCap();
    lines.push_back(static_cast<const FatLine&>(line));
  }
  if (lines.empty()) {
    SLOG(kLogError, "Degenerate path");
    return nullptr;
  }
  // The last flag asks for an end cap on every line, since each sub-path is a stroke of its own.
  // The input points are empty because a path has no pen samples.
  LineConverter converter(lines, object_matrix, std::make_unique<InputPoints>(), kPathShaderType,
                          LineConversionFlags{false, false, true});
  return converter.Convert(id);
}

// Gives the tessellator all sub-paths together, so that one lying inside another can cut a hole,
// and checks the result before building a MeshConverter, which requires at least one vertex.
std::unique_ptr<ProcessedLine> BuildFill(ElementId id, const Bezier& bezier,
                                         const glm::mat4& object_matrix, const proto::Path& path) {
  std::vector<std::vector<vertex>> contours;
  for (std::vector<vertex>& polyline : bezier.GetVertices()) {
    if (!polyline.empty()) contours.push_back(std::move(polyline));
  }
  Tessellator tessellator;
  if (!tessellator.Tessellate(contours)) {
    SLOG(kLogError, "could not tesselate, skipping");
    return nullptr;
  }
  Mesh mesh = tessellator.mesh();
  mesh.object_matrix = object_matrix;
  const glm::vec4 color = RGBtoRGBPremultiplied(UintToVec4RGBA(path.fill_rgba()));
  for (vertex& v : mesh.verts) v.color = color;
  // Tessellation can succeed and still leave nothing, as for the collinear points (0, 0), (10, 10)
  // and (20, 20).
  if (mesh.verts.empty()) {
    SLOG(kLogError, "attempted to build a fill with no vertices, skipping.");
    return nullptr;
  }
  // A level of detail needs whole triangles.
  if (mesh.idx.empty() || mesh.idx.size() % 3 != 0) {
    SLOG(kLogError, "Degenerate mesh");
    return nullptr;
  }
  // The logged position is in normalised units, not in the path's own.
  SLOG(kLogInfo, "drawing fill with: %zu vertices, first at (%f, %f)", mesh.verts.size(),
       static_cast<double>(mesh.verts[0].position.x),
       static_cast<double>(mesh.verts[0].position.y));
  MeshConverter converter(kPathShaderType, mesh, ElementAttributes());
  return converter.Convert(id);
}

// The normalising frame: `packing` maps the bounding square of `points` onto [0, 4095]
// and `object_matrix` maps it back. False when the points coincide or the frame is not
// finite.
bool NormalisingFrame(const std::vector<glm::vec2>& points, glm::mat4* packing,
                      glm::mat4* object_matrix) {
  // A square rather than the plain bounding box gives both axes one scale, so shapes keep their
  // proportions. It also gives a level or upright line, whose box has no height or no width, a
  // usable frame.
  const rect square = rect::CreateBoundingRect(points).ContainingRectWithAspectRatio(1.0f);
  if (!(square.Width() > 0) || !(square.Height() > 0)) return false;
  *packing = ComputePackingTransform(square, VertFormat::uncompressed);
  // The inverse built from its parts: the determinant of a frame of extreme size
  // overflows single precision.
  const float max = GetMaxCoordinateForFormat(VertFormat::uncompressed);
  // Read from the last factor back: shift by half the range, scale, move to the centre. For a
  // square from 0 to 200, 4095 becomes 2047.5, then 100, then 200.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(square.Center(), 0));
  m = glm::scale(m, glm::vec3(square.Width() / max, square.Height() / max, 1));
  *object_matrix = glm::translate(m, glm::vec3(-max / 2, -max / 2, 0));
  // The two matrices are built separately, so one being finite says nothing about the other.
  return IsFinite(*packing) && IsFinite(*object_matrix);
}

}  // namespace

// Looks only at what the frame depends on, the number and range of the arguments. Types, counts,
// colours and radius are not read, so true does not mean that Convert will succeed.
bool BezierPathConverter::ObjectMatrixOf(const proto::Path& path, glm::mat4* object_matrix) {
  if (path.segment_args_size() == 0 || path.segment_args_size() > kMaxListSize ||
      path.segment_args_size() % 2 != 0) {
    return false;
  }
  std::vector<glm::vec2> points;
  points.reserve(static_cast<size_t>(path.segment_args_size() / 2));
  for (int i = 0; i + 1 < path.segment_args_size(); i += 2) {
    const float x = ToFloat(path.segment_args(i));
    const float y = ToFloat(path.segment_args(i + 1));
    if (!IsAcceptedCoordinate(x) || !IsAcceptedCoordinate(y)) return false;
    points.emplace_back(x, y);
  }
  glm::mat4 packing;
  return NormalisingFrame(points, &packing, object_matrix);
}

BezierPathConverter::BezierPathConverter(const proto::Path& path, const glm::mat4& placement)
    : points_per_curve_(kPointsPerCurve), path_(path), has_placement_(true),
      placement_(placement) {}

BezierPathConverter::BezierPathConverter(const proto::Path& path)
    : points_per_curve_(kPointsPerCurve), path_(path) {}

std::unique_ptr<ProcessedLine> BezierPathConverter::Convert(ElementId id) {
  const proto::Path& path = path_;
  if (path.segment_args_size() == 0) {
    SLOG(kLogError, "Path proto did not specify anything to add.");
    return nullptr;
  }
  Bezier bezier;
  bezier.SetNumEvalPoints(points_per_curve_);
  if (path.segment_args_size() > kMaxListSize || path.segment_types_size() > kMaxListSize ||
      path.segment_counts_size() > kMaxListSize) {
    SLOG(kLogError, "Invalid path: suspiciously large");
    return nullptr;
  }
  if (path.segment_args_size() % 2 != 0) {
    SLOG(kLogError, "Invalid path: Odd number of segment arguments.");
    return nullptr;
  }
  if (path.segment_types_size() != path.segment_counts_size()) {
    SLOG(kLogError, "Invalid path: Segment types size does not match segment counts size");
    return nullptr;
  }
  // Types are checked even where their count is 0, and before anything is drawn:
  // PopulateBezierForPath relies on meeting known types only.
  for (int i = 0; i < path.segment_types_size(); ++i) {
    const int type = path.segment_types(i);
    if (type < proto::Path::MOVE_TO || type > proto::Path::CLOSE) {
      SLOG(kLogError, "Invalid path: Unknown path segment type");
      return nullptr;
    }
  }
  std::vector<glm::vec2> points;
  points.reserve(static_cast<size_t>(path.segment_args_size() / 2));
  for (int i = 0; i + 1 < path.segment_args_size(); i += 2) {
    const float x = ToFloat(path.segment_args(i));
    const float y = ToFloat(path.segment_args(i + 1));
    if (!IsAcceptedCoordinate(x) || !IsAcceptedCoordinate(y)) {
      SLOG(kLogError, "Invalid path: bad coordinate");
      return nullptr;
    }
    points.emplace_back(x, y);
  }

  glm::mat4 packing;
  glm::mat4 object_matrix;
  if (!NormalisingFrame(points, &packing, &object_matrix)) {
    SLOG(kLogError, "Invalid path: all points coincide");
    return nullptr;
  }
  // A placement stored with the element replaces the path's own frame.
  const glm::mat4 frame = object_matrix;
  // The path's own matrix stays in `frame`, because own_frame below is derived from it even when a
  // placement is used.
  if (has_placement_) object_matrix = placement_;
  for (glm::vec2& p : points) p = glm::vec2(packing * glm::vec4(p.x, p.y, 1, 1));

  if (path.segment_types_size() == 0) {
    if (points.size() > kMaxFlattenedPoints) {
      LogTooManyPoints();
      return nullptr;
    }
    // Even and non-empty arguments guarantee a first point. It is added without a distance test
    // and becomes the point the next one is measured from.
    bezier.LineTo(points[0]);
    glm::vec2 current = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
      if (glm::length(points[i] - current) >= kSkipDistance) {
        bezier.LineTo(points[i]);
        current = points[i];
      }
    }
  } else if (!PopulateBezierForPath(path, points, &bezier)) {
    return nullptr;
  }

  std::unique_ptr<ProcessedLine> line;
  // A path with both colours is filled and gets no stroke.
  if (path.has_fill_rgba()) {
    line = BuildFill(id, bezier, object_matrix, path);
  } else if (path.has_stroke_rgba()) {
    line = BuildLine(id, bezier, object_matrix, packing, path);
  } else {
    SLOG(kLogError, "Path proto did not specify anything to add.");
    return nullptr;
  }
  // The line's mesh is placed by the stored transform, or by the path's own frame, times
  // the mesh's own unpacking; a stored transform that moves it later reads the same way.
  if (line != nullptr) {
    line->reads_stored = true;
    line->unusable_in_own_frame = true;
    line->stored_unpacking = line->unpacking;
    // The factors apply from the right: the mesh's unpacking leads to normalised units, then the
    // frame leads to path units.
    line->own_frame = frame * line->unpacking;
  }
  return line;
}

}  // namespace corvane
