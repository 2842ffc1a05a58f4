/*
 * Builds a stroke's parameters from a brush number and page messages, and resolves its size to
 * world units. GetBrushParams supplies the preset; ReadLineSize and ReadLinearPathAnimation write
 * message values over the fields of a BrushParams, and GetBrushSize later converts the stored size
 * with a camera. The unit travels with the size, so screen and dp sizes depend on the camera
 * passed at that moment.
 */
#include "engine/brushes/brushes.h"

#include <cmath>

#include "engine/camera/camera.h"
#include "engine/colors/colors.h"
#include "engine/util/dbg/log.h"
#include "proto/vengine.pb.h"

namespace corvane {

BrushParams::BrushParams()
    : animate(false),
      anim_rgba(0, 0, 0, 1),
      color_seconds(0),
      dilation(1.0f),
      dilation_seconds(0),
      tap_dot(false),
      aux_scale(1.0f),
      aspect(1.0f),
      speed_scale(200.0f),
      speed_offset(0.0f),
      size_mode(1),
      modifier_kind(1),
      particles(false),
      show_outline(false),
      tip_type(1),
      size(12.0f),
      size_units(0) {}

BrushParams GetBrushParams(int32_t brush_type, bool variant) {
  // Each case sets only what differs from the defaults, so type 3, and type 11 without the
  // variant, are the default brush.
  BrushParams b;
  switch (brush_type) {
    case 1:
      b.tap_dot = true;
      b.aspect = 9.0f;
      b.size_mode = 2;
      break;
    case 2:
      b.aux_scale = 0.5f;
      b.aspect = 0.5f;
      b.speed_scale = 8.0f;
      b.size_mode = 2;
      break;
    case 3:
      break;
    case 4:
      b.size_mode = 3;
      b.modifier_kind = 7;
      break;
    case 5:
      b.modifier_kind = 3;
      break;
    case 6:
      b.modifier_kind = 5;
      b.show_outline = true;
      b.aspect = 15.0f;
      break;
    case 7:
      b.modifier_kind = 4;
      b.speed_offset = 100.0f;
      b.aspect = 0.9f;
      break;
    case 8:
      b.modifier_kind = 2;
      b.tip_type = 2;
      break;
    case 9:
      b.modifier_kind = 6;
      b.tap_dot = true;
      b.aspect = 4.0f;
      b.size_mode = 2;
      break;
    case 10:
      b.tip_type = 3;
      b.size_mode = 4;
      b.aspect = 10.0f;
      break;
    case 11:
      if (variant) {
        b.size_mode = 3;
        b.modifier_kind = 7;
      }
      break;
    default:
      SLOG(kLogError, "Invalid brush type requested");
      break;
  }
  return b;
}

float PercentToSize(int32_t brush_type, bool variant, bool large_size_range, float p,
                    float ppi) {
  float points;
  if (brush_type == 4 || (brush_type == 11 && variant)) {
    points = 3.4f * p * p + 0.5f;
  } else {
    // In points, the curve runs from 0.5 at p = 0 to 27 at p = 1, or from 2 to 40 in the large
    // range. Squaring p makes the steps finer at the small end.
    points = large_size_range ? 38.0f * p * p + 2.0f : 26.5f * p * p + 0.5f;
    if (brush_type == 6) {
      points *= 5.0f;
    } else if (brush_type == 2) {
      points *= 0.5f;
    }
  }
  // Points become pixels at ppi / 72 and the last factor halves the full width: 40 points at 144
  // ppi are 80 px across, a half width of 40.
  return points * ppi / 72.0f * 0.5f;
}

bool ReadLineSize(const proto::LineSize& line_size, float screen_width, float ppi,
                  float page_width, int32_t brush_type, bool variant, BrushParams* out) {
  const float width = line_size.stroke_width();
  // NaN passes this comparison and is caught by the isfinite test below. Both width tests come
  // before the unit test, so a bad width is refused even when the units are unknown.
  if (width < 0) {
    SLOG(kLogError, "Negative stroke width not allowed");
    return false;
  }
  if (!std::isfinite(width)) {
    SLOG(kLogError, "Stroke width %g out of range", static_cast<double>(width));
    return false;
  }
  const int units = static_cast<int>(line_size.units());
  if (units < 1 || units > 5) {
    SLOG(kLogError, "Missing size units");
    return true;
  }
  if ((units == 4 || units == 5) && width > 1.0f) {
    SLOG(kLogError, "Stroke size percent %f too large", static_cast<double>(width));
    return false;
  }
  // A page without bounds (or a screen without width) makes the ratio 1.
  float page_ratio = 1.0f;
  // The ratio is world units per screen pixel when the page spans the screen: a 2000 unit page on
  // 1000 px gives 2.
  if (screen_width > 0 && page_width != 0 && std::isfinite(page_width)) {
    page_ratio = page_width / screen_width;
  }
  // The result is built in locals, so a refusal further down leaves the brush untouched.
  float size = out->size;
  int32_t size_units = out->size_units;
  switch (units) {
    case 1:
      size = width / 2;
      size_units = 0;
      break;
    case 2:
      size = width / 2 * ppi / 72.0f * page_ratio;
      size_units = 0;
      break;
    case 3:
      size = width / 2;
      size_units = 2;
      break;
    case 4:
      size = PercentToSize(brush_type, variant, line_size.large_size_range(), width, ppi) *
             page_ratio;
      size_units = 0;
      break;
    case 5:
      // No page ratio here: the size stays in pixels and GetBrushSize converts it with the camera.
      size = PercentToSize(brush_type, variant, line_size.large_size_range(), width, ppi);
      size_units = 1;
      break;
  }
  // A finite width can still overflow, such as 3e38 points at 144 ppi, and a negative page width
  // makes the ratio, and so the size, negative.
  if (!std::isfinite(size) || size < 0) {
    SLOG(kLogError, "Stroke width %g out of range", static_cast<double>(width));
    return false;
  }
  out->size = size;
  out->size_units = size_units;
  return true;
}

bool ReadLinearPathAnimation(const proto::LinearPathAnimation& animation, BrushParams* out) {
  // A pair counts only when both fields are present; a lone colour or duration is ignored without
  // an error, whatever its value.
  if (animation.has_target_rgba() && animation.has_animation_seconds()) {
    const double seconds = animation.animation_seconds();
    // The negated range test also refuses NaN, for which both comparisons are false.
    if (!(seconds >= 0 && seconds <= 60)) {
      SLOG(kLogError, "Invalid animation seconds.");
      return false;
    }
    out->animate = true;
    out->anim_rgba = UintToVec4RGBA(animation.target_rgba());
    out->color_seconds = seconds;
  }
  if (animation.has_dilation() && animation.has_dilation_seconds()) {
    const double seconds = animation.dilation_seconds();
    if (!(seconds >= 0 && seconds <= 60)) {
      SLOG(kLogError, "Invalid dilation seconds.");
      return false;
    }
    const float dilation = animation.dilation();
    // NaN fails the comparison and is refused too; infinity passes it and needs its own test.
    if (!(dilation > 0) || std::isinf(dilation)) {
      SLOG(kLogError, "Invalid dilation %f.", static_cast<double>(dilation));
      return false;
    }
    out->animate = true;
    out->dilation = dilation;
    out->dilation_seconds = seconds;
  }
  return true;
}

float GetBrushSize(const BrushParams& brush, const Camera& camera) {
  switch (brush.size_units) {
    case 1:
      return camera.ConvertDistance(brush.size, CoordType::kScreenDistance,
                                    CoordType::kWorldDistance);
    case 2:
      return camera.ConvertDistance(brush.size, CoordType::kDp, CoordType::kWorldDistance);
    // Unit 0 and any unknown unit are taken as world units.
    default:
      return brush.size;
  }
}

glm::vec2 SplitSizeByAspect(float size, float aspect) {
  // Solves w + h = 2 * size with h / w = aspect: size 12 and aspect 9 give h = 216 / 10 = 21.6 and
  // w = 2.4. The aspect has to be positive, as 0 would divide zero by zero.
  const float h = 2 * size * aspect / (1 + aspect);
  return glm::vec2(h / aspect, h);
}

// Numbers 4 and 8 have no name and give "Unknown", like those out of range.
std::string ToolTypeName(int32_t tool_type) {
  switch (tool_type) {
    case 0:
      return "MinTool";
    case 1:
      return "Line";
    case 2:
      return "Edit";
    case 3:
      return "MagicEraser";
    case 5:
      return "NoTool";
    case 6:
      return "FilterChooser";
    case 7:
      return "Pusher";
    case 9:
      return "MaxTool";
    default:
      return "Unknown";
  }
}

bool IsValidTipType(int32_t tip_type) {
  if (tip_type >= 1 && tip_type <= 3) return true;
  SLOG(kLogError, "Invalid tip type %d", tip_type);
  return false;
}

}  // namespace corvane
