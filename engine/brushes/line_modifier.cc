/*
 * Tracks the pen and writes the colour, position and timing of a live stroke's outline vertices.
 * TrackInput stores the camera, screen radius, speed in cm/s and travelled distance in cm; the
 * gradient, the jitter and the dot read that state, so a point has to be tracked first.
 * ModifyVertex sets the finished premultiplied colour, and AnimateVertex then adds start values
 * that lead to the finished vertex. FinishLines uses the distance to replace a tap by a dot. Reset
 * belongs between strokes, since a last time of 0 marks the next point as the first.
 */
#include "engine/brushes/line_modifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/colors/colors.h"
#include "engine/util/random.h"

namespace corvane {

int32_t ArcSegmentsForRadius(const LineMeshSettings& settings, float screen_radius) {
  // 90 pixels give t = 0.5 and, with the default 20 and 75 segments, n = 47.5, which truncates to
  // 47. The clamp passes NaN through, hence the finite check before the integer cast, which would
  // be undefined for NaN.
  const float t = std::clamp((screen_radius - 30.0f) / 120.0f, 0.0f, 1.0f);
  const float n = static_cast<float>(settings.min_arc_segments) +
                  static_cast<float>(settings.max_arc_segments - settings.min_arc_segments) * t;
  // A NaN radius gives the minimum.
  if (!std::isfinite(n)) return settings.min_arc_segments;
  return static_cast<int32_t>(n);
}

// ---------------------------------------------------------------------------------------

LinearPathAnimation::LinearPathAnimation(glm::vec4 stroke_rgba, glm::vec4 anim_rgba,
                                         double color_seconds, float dilation,
                                         double dilation_seconds)
    : stroke_color_(RGBtoRGBPremultiplied(stroke_rgba)),
      anim_color_(RGBtoRGBPremultiplied(anim_rgba)),
      color_seconds_(color_seconds),
      dilation_(dilation),
      dilation_seconds_(dilation_seconds) {}

// A duration of 0 switches its half off and leaves those fields of `out` as they were. The colour
// and the position run on separate clocks that start at the same time.
void LinearPathAnimation::AnimateVertex(vertex* out, const vertex& in,
                                        std::vector<vertex>* /*side*/, float /*radius*/,
                                        double time_since_start,
                                        const LineMeshSettings& /*settings*/) {
  if (color_seconds_ != 0) {
    out->color_from = anim_color_;
    out->color_timings = glm::vec2(static_cast<float>(time_since_start),
                                   static_cast<float>(time_since_start + color_seconds_));
    out->color = stroke_color_;
  }
  if (dilation_seconds_ != 0) {
    out->position_timings = glm::vec2(static_cast<float>(time_since_start),
                                      static_cast<float>(time_since_start + dilation_seconds_));
    // Needs the final out->position. With the centre at (10, 10), the vertex at (13, 14) and a
    // dilation of 2, the start is (16, 18); a dilation of 1 starts at the final place.
    out->position_from = in.position + (out->position - in.position) * dilation_;
  }
}

// ---------------------------------------------------------------------------------------

LineModifier::LineModifier(const LineMeshSettings& settings, glm::vec4 rgba)
    : mesh_settings_(settings), color_(rgba) {}

// Delegates first so that the members hold defined values. The animation stays null, as CopyFrom
// leaves it out.
LineModifier::LineModifier(const LineModifier& other)
    : LineModifier(LineMeshSettings(), glm::vec4(0)) {
  // The base copy only: a subclass's own fields are not yet there.
  LineModifier::CopyFrom(other);
}

LineModifier::~LineModifier() = default;

// The target keeps the animation it already has: a unique_ptr can't be shared between two
// modifiers.
void LineModifier::CopyFrom(const LineModifier& other) {
  brush_ = other.brush_;
  mesh_settings_ = other.mesh_settings_;
  color_ = other.color_;
  speed_ = other.speed_;
  last_position_ = other.last_position_;
  distance_ = other.distance_;
  last_time_ = other.last_time_;
  camera_ = other.camera_;
  screen_radius_ = other.screen_radius_;
  last_jitter_distance_ = other.last_jitter_distance_;
}

void LineModifier::set_animation(std::unique_ptr<ILineAnimation> animation) {
  animation_ = std::move(animation);
}

// Speed and last position survive, but the next TrackInput overwrites both without reading them,
// because the last time is 0.
void LineModifier::Reset(const input::InputData& /*data*/, const Camera& /*camera*/) {
  distance_ = 0;
  last_time_ = 0;
  last_jitter_distance_ = 0;
}

void LineModifier::ModifyVertex(vertex* out, const vertex& /*in*/, float /*radius*/,
                                float /*pressure*/) {
  out->color = RGBtoRGBPremultiplied(color_);
}

// Smooths the speed and adds up the distance. A time of 0 doubles as "no point yet", so a point
// stamped 0 makes the following one count as first too.
void LineModifier::TrackInput(const SceneGraph* /*context*/, const glm::vec2& screen_position,
                              const Camera& camera, glm::vec2 screen_sizes, double time) {
  screen_radius_ = screen_sizes.x;
  camera_ = camera;
  const bool first = last_time_ == 0;
  if (first) {
    speed_ = 10.0f;
  } else {
    const double dt = time - last_time_;
    // With two points at the same time v stays equal to the speed, so the blend returns the old
    // speed and nothing is divided by 0. The distance still grows.
    double v = speed_;
    if (dt != 0) {
      const float d = glm::length(screen_position - last_position_);
      v = static_cast<double>(camera_.ConvertDistance(d, CoordType::kScreenDistance,
                                                      CoordType::kCentimeters)) /
          dt;
    }
    // Speeding up gets a weight of 0.07 for the new value, slowing down 0.03, so the speed rises
    // more readily than it falls. From 10 cm/s, a sample of 15.875 gives 9.3 + 1.11 = 10.41.
    const double w = v > speed_ ? 0.93 : 0.97;
    speed_ = static_cast<float>(static_cast<double>(speed_) * w + v * (1 - w));
    distance_ += camera_.ConvertDistance(glm::length(last_position_ - screen_position),
                                         CoordType::kScreenDistance, CoordType::kCentimeters);
  }
  // Has to follow the distance steps above, which measure from the previous point.
  last_position_ = screen_position;
  last_time_ = time;
}

// Rebuilds the first segment around its first point and drops the others. When it returns false
// the segments are untouched. The limit is 0.08 cm of travel, about 5 pixels at 160 ppi.
bool LineModifier::FinishLines(std::vector<FatLine>* segments) {
  if (segments->empty() || !brush_.tap_dot || distance_ >= 0.08f ||
      (*segments)[0].pts().empty()) {
    return false;
  }
  segments->resize(1);
  FatLine& line = (*segments)[0];
  // Taken by value before the sides are cleared and the line is extruded again, so the rebuild
  // doesn't read from what it is changing.
  const vertex first = line.pts()[0].vertex;
  const double first_time = line.pts()[0].time;
  line.ClearSides();

  // The size of the brush's speed mode at 30 cm/s.
  const float size = GetBrushSize(brush_, camera_);
  const glm::vec2 extents = SplitSizeByAspect(size, brush_.aspect);
  const double speed_term = std::max(30.0 - static_cast<double>(brush_.speed_offset), 0.0) /
                            static_cast<double>(brush_.speed_scale);
  // The blend runs from exp(-4), about 0.02, at a speed term of 0 towards 1 for large ones. With
  // an offset of 0 and a scale of 200 the term is 0.15 and the blend about 0.11, so the radius
  // lies close to extents.x.
  const float blend = static_cast<float>(std::exp(-4.0 * std::exp(-4.0 * speed_term)));
  const float r = extents.x + (extents.y - extents.x) * blend;

  // The line is extruded in screen pixels, so the dot's radius is converted too.
  const float screen_r =
      camera_.ConvertDistance(r, CoordType::kWorldDistance, CoordType::kScreenDistance);
  // Segment count and radius are set before the extrusion that builds the outline from them.
  line.set_arc_segments(ArcSegmentsForRadius(mesh_settings_, screen_r));
  line.set_radius(glm::vec2(screen_r, screen_r));
  line.Extrude(first, first_time, false, true);
  line.Extrude(first, first_time, true, true);
  line.BuildEndCap();
  return true;
}

void LineModifier::AnimateVertex(vertex* out, const vertex& in, std::vector<vertex>* side,
                                 float radius, double time_since_start) {
  if (animation_) {
    animation_->AnimateVertex(out, in, side, radius, time_since_start, mesh_settings_);
  }
}

ShaderType LineModifier::GetShaderType() const { return SolidColored; }

float LineModifier::MinPointDistance(const Camera& /*camera*/) const { return 2.5f; }

// Uses the camera passed in, not the one stored by TrackInput.
glm::vec2 LineModifier::ToScreenSizes(glm::vec2 world_sizes, const Camera& camera) const {
  return glm::vec2(
      camera.ConvertDistance(world_sizes.x, CoordType::kWorldDistance,
                             CoordType::kScreenDistance),
      camera.ConvertDistance(world_sizes.y, CoordType::kWorldDistance,
                             CoordType::kScreenDistance));
}

// A jitter sets the difference d to 0, so further vertices are jittered too until the pen moves
// on. After that they stay put until d passes the threshold: a step of 0.1 at a radius of 20
// pixels needs more than 2 pixels of travel.
void LineModifier::JitterPosition(vertex* out, const vertex& in, float step, float amount) {
  const float threshold = camera_.ConvertDistance(step * screen_radius_,
                                                  CoordType::kScreenDistance,
                                                  CoordType::kCentimeters);
  const float d = distance_ - last_jitter_distance_;
  if (d == 0 || std::abs(d) > threshold) {
    const float r = static_cast<float>(RandomDouble(1.0 - amount, 1.0 + amount));
    out->position = in.position + (out->position - in.position) * r;
    last_jitter_distance_ = distance_;
  }
}

// ---------------------------------------------------------------------------------------

ShaderType EraserModifier::GetShaderType() const { return Eraser; }

HighlighterModifier::HighlighterModifier(glm::vec4 rgba)
    : LineModifier(LineMeshSettings(), rgba) {
  // Replaces the caller's alpha, and has to come before color_ is handed to the animation below.
  color_.a = 0.2f;
  glm::vec4 hsv = RGBtoHSV(RGBtoRGBPremultiplied(glm::vec4(glm::vec3(rgba), 0.2f)));
  hsv.y *= 1.3f;
  // Back to straight RGBA, because LinearPathAnimation premultiplies its colours itself.
  const glm::vec4 anim = RGBPremultipliedtoRGB(HSVtoRGB(hsv));
  set_animation(std::make_unique<LinearPathAnimation>(color_, anim, 0.35, 1.05f, 0.3));
}

float BallpointModifier::OpacityForPressure(float p) {
  static constexpr float kX[] = {0.0f, 0.4f, 0.6f, 0.9f, 1.0f};
  static constexpr float kY[] = {0.2f, 0.7f, 0.9f, 0.9f, 1.0f};
  // Written as a negated comparison so that NaN takes this branch along with 0 and negative
  // values.
  if (!(p > kX[0])) return kY[0];
  for (int i = 1; i < 5; ++i) {
    if (p <= kX[i]) {
      // Linear between neighbouring points: 0.5 lies halfway from 0.4 to 0.6 and gives 0.8. From
      // 0.6 to 0.9 the curve is flat at 0.9.
      const float t = (p - kX[i - 1]) / (kX[i] - kX[i - 1]);
      return kY[i - 1] + (kY[i] - kY[i - 1]) * t;
    }
  }
  return kY[4];
}

void BallpointModifier::ModifyVertex(vertex* out, const vertex& /*in*/, float /*radius*/,
                                     float pressure) {
  // A negative pressure means no reading; the alpha of the last reading, or the original one, then
  // stays in force. A reading replaces the brush's own alpha.
  if (pressure >= 0) color_.a = OpacityForPressure(pressure);
  out->color = RGBtoRGBPremultiplied(color_);
}

ShaderType BallpointModifier::GetShaderType() const { return VertexColored; }

GradientModifier::GradientModifier(glm::vec4 rgba, std::shared_ptr<PageBounds> page_bounds)
    : LineModifier([] {
        LineMeshSettings s;
        s.split_points = 10;
        s.refine = true;
        return s;
      }(),
                   rgba),
      page_bounds_(std::move(page_bounds)) {
  const glm::vec4 h = RGBtoHSV(rgba);
  // Hue says little in a greyish or dark colour, so these get the full hue circle at full
  // saturation, value and alpha. Other colours span an eighth of the circle to either side of
  // their own hue.
  if (static_cast<double>(h.y) < 0.3 || static_cast<double>(h.z) < 0.3) {
    bottom_hsva_ = glm::vec4(0, 1, 1, 1);
    top_hsva_ = glm::vec4(1, 1, 1, 1);
  } else {
    bottom_hsva_ = glm::vec4(h.x - 0.125f, h.y, h.z, h.w);
    top_hsva_ = glm::vec4(h.x + 0.125f, h.y, h.z, h.w);
  }
}

// Another kind of modifier as the source leaves this one's hues and page bounds alone. The bounds
// object is shared, not duplicated.
void GradientModifier::CopyFrom(const LineModifier& other) {
  LineModifier::CopyFrom(other);
  if (const auto* g = dynamic_cast<const GradientModifier*>(&other)) {
    page_bounds_ = g->page_bounds_;
    bottom_hsva_ = g->bottom_hsva_;
    top_hsva_ = g->top_hsva_;
  }
}

void GradientModifier::ModifyVertex(vertex* out, const vertex& /*in*/, float /*radius*/,
                                    float /*pressure*/) {
  const glm::vec2 p =
      camera_.ConvertPoint(out->position, CoordType::kScreenPosition, CoordType::kWorldPosition);
  float t = 0.5f;
  if (page_bounds_) {
    const rect page = page_bounds_->DisplayBounds();
    const float height = page.Height();
    // Without a page height (no bounds) the colour is the middle of the range.
    if (height != 0 && std::isfinite(height)) {
      const float f = (p.y - page.Bottom()) / height;
      t = std::isnan(f) ? 0.5f : std::clamp(f, 0.0f, 1.0f);
    }
  }
  glm::vec4 hsva = bottom_hsva_ + (top_hsva_ - bottom_hsva_) * t;
  // The ends may lie outside 0 to 1, so the hue is wrapped after the mix; wrapping the ends first
  // would send the mix the long way round. A hue of -0.07 becomes 0.93.
  hsva.x = std::fmod(hsva.x + 1.0f, 1.0f);
  out->color = RGBtoRGBPremultiplied(HSVtoRGB(hsva));
}

ShaderType GradientModifier::GetShaderType() const { return VertexColored; }

}  // namespace corvane
