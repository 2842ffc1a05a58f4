/*
 * Holds the camera as two matrices, world to screen pixels (world_) and screen pixels to
 * normalised device coordinates (view_), from which the inverse and the combined world-to-NDC
 * matrix are derived. Panning, zooming and fitting a window replace world_ and then call
 * RecalculateMatrices, because conversions and WorldWindow read the stored inverse. Each
 * conversion between different kinds passes through world units. The matrices only scale and move,
 * which is why distances can be converted from the diagonal alone.
 */
#include "engine/camera/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

namespace {

constexpr float kInchesPerCm = 0.39370078f;  // 1 / 2.54
constexpr float kCmPerInch = 2.54f;
constexpr float kCmPerDp = 0.015875f;  // 2.54 / 160
constexpr float kDpPerCm = 62.992126f;  // 160 / 2.54
constexpr float kSqrt2 = 1.4142135f;
constexpr float kMaxPreciseFloat = 16777215.0f;  // 2^24 - 1
// An exclusive bound: the largest int, 2^31 - 1, has no exact float, and the next float below 2^31
// is 2147483520.
constexpr float kScreenDimLimit = 2147483648.0f;  // 2^31

std::string MatrixString(const glm::mat4& m) {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    StringAppendF(&out, "%10.4f %10.4f %10.4f %10.4f\n", m[0][row], m[1][row], m[2][row],
                  m[3][row]);
  }
  return out;
}

// Reads only the diagonal, so the translation column never reaches a distance. This is exact only
// while the matrix has no rotation or shear.
glm::vec4 ScaleLanes(const glm::vec4& v, const glm::mat4& m) {
  return glm::vec4(v.x * m[0][0], v.y * m[1][1], v.z * m[2][2], v.w * m[3][3]);
}

bool IsFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// Finite sides, and a width and height that are positive and finite.
bool IsUsableWindow(const rect& r) {
  return std::isfinite(r.Left()) && std::isfinite(r.Right()) && std::isfinite(r.Bottom()) &&
         std::isfinite(r.Top()) && r.Width() > 0 && r.Height() > 0 &&
         std::isfinite(r.Width()) && std::isfinite(r.Height());
}

// A whole number of pixels, at least one, keeping the sign.
float SnapToPixels(float s) {
  // Adding 0.5 before truncating the magnitude rounds halves away from zero: 2.5 gives 3 and -2.5
  // gives -3. The floor of 1 turns 0 into 1 and -0.2 into -1.
  const float pixels = std::max(std::trunc(std::fabs(s) + 0.5f), 1.0f);
  return s < 0 ? -pixels : pixels;
}

}  // namespace

bool IsDistCoordType(CoordType type) {
  switch (type) {
    case CoordType::kScreenDistance:
    case CoordType::kWorldDistance:
    case CoordType::kCentimeters:
    case CoordType::kDp:
      return true;
    case CoordType::kScreenPosition:
    case CoordType::kWorldPosition:
      return false;
  }
  CV_EXPECT(false);
  return false;
}

Camera::Camera() {
  // wnd_ is still zero here, so ApplyScreenDim sees growth from 0 to 1000 and shifts the world by
  // (500, 500), which puts the origin at the screen's centre.
  const glm::vec3 old_size = wnd_;
  wnd_ = glm::vec3(1000, 1000, 0);
  ApplyScreenDim(old_size, wnd_);
  RecalculateMatrices();
}

void Camera::SetScreenDim(glm::vec2 size) {
  // ScreenDim converts the size to int: it must be finite, not negative and below 2^31.
  const auto in_range = [](float v) { return v >= 0 && v < kScreenDimLimit; };
  // NaN fails both comparisons and is refused without a test of its own. Zero passes.
  if (!in_range(size.x) || !in_range(size.y)) {
    SLOG(kLogError, "Attempt to set an invalid screen size: (%.2f, %.2f)", size.x, size.y);
    return;
  }
  const glm::vec3 old_size = wnd_;
  wnd_ = glm::vec3(size.x, size.y, 0);
  ApplyScreenDim(old_size, wnd_);
}

glm::ivec2 Camera::ScreenDim() const {
  return glm::ivec2(static_cast<int>(wnd_.x), static_cast<int>(wnd_.y));
}

void Camera::RecalculateMatrices() {
  screen_to_world_ = glm::inverse(world_);
  world_to_ndc_ = view_ * world_;
  y_flipped_ = false;
  SLOG(kLogCamera, "recalculating Camera matrices");
  SLOG(kLogCamera, "view:\n%s", MatrixString(view_).c_str());
  SLOG(kLogCamera, "world:\n%s", MatrixString(world_).c_str());
  SLOG(kLogCamera, "new worldwnd: %s)", WorldWindow().ToString().c_str());
}

void Camera::FlipY() {
  const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1));
  world_to_ndc_ = flip * world_to_ndc_;
  y_flipped_ = !y_flipped_;
}

glm::vec4 Camera::TranslateCoords(glm::vec4 v, CoordType from_type, CoordType to_type) const {
  // Also validates both kinds, since IsDistCoordType is fatal for a value outside the enum.
  CV_EXPECT(IsDistCoordType(from_type) == IsDistCoordType(to_type));
  // Returns before the dp snapping below, so 2.5 dp asked for in dp stays 2.5.
  if (from_type == to_type) return v;

  glm::vec4 w;
  switch (from_type) {
    case CoordType::kScreenDistance:
      w = ScaleLanes(v, screen_to_world_);
      break;
    case CoordType::kScreenPosition:
      w = screen_to_world_ * v;
      break;
    case CoordType::kWorldDistance:
    case CoordType::kWorldPosition:
      w = v;
      break;
    case CoordType::kCentimeters:
      w = ScaleLanes(v * (kInchesPerCm * ppi_), screen_to_world_);
      break;
    case CoordType::kDp: {
      // The recursion ends after one level because neither of its kinds is dp. Snapping has to
      // happen in pixels, before the zoom is divided out: at 160 ppi and zoom 2, 2.5 dp becomes 3
      // pixels and then 1.5 world units.
      glm::vec4 s = TranslateCoords(v * kCmPerDp, CoordType::kCentimeters,
                                    CoordType::kScreenDistance);
      for (int i = 0; i < 4; ++i) s[i] = SnapToPixels(s[i]);
      w = ScaleLanes(s, screen_to_world_);
      break;
    }
    default:
      CV_EXPECT(false);
  }

  switch (to_type) {
    case CoordType::kScreenDistance:
      return ScaleLanes(w, world_);
    case CoordType::kScreenPosition:
      return world_ * w;
    case CoordType::kWorldDistance:
    case CoordType::kWorldPosition:
      return w;
    case CoordType::kCentimeters:
      return ScaleLanes(w, world_) * (1.0f / ppi_) * kCmPerInch;
    case CoordType::kDp:
      return TranslateCoords(w, CoordType::kWorldDistance, CoordType::kCentimeters) *
             kDpPerCm;
    default:
      CV_EXPECT(false);
  }
  return w;
}

glm::vec2 Camera::ConvertPoint(glm::vec2 p, CoordType from, CoordType to) const {
  // The fourth component of 1 lets the translation column act on positions.
  const glm::vec4 r = TranslateCoords(glm::vec4(p.x, p.y, 1, 1), from, to);
  return glm::vec2(r.x, r.y);
}

float Camera::ConvertDistance(float d, CoordType from, CoordType to) const {
  return TranslateCoords(glm::vec4(d, d, d, d), from, to).x;
}

rect Camera::ConvertRect(const rect& r, CoordType from, CoordType to) const {
  const glm::vec2 right_top = ConvertPoint(glm::vec2(r.Right(), r.Top()), from, to);
  const glm::vec2 left_bottom = ConvertPoint(glm::vec2(r.Left(), r.Bottom()), from, to);
  return rect::FromSides(left_bottom.x, left_bottom.y, right_top.x, right_top.y);
}

rect Camera::WorldWindow() const {
  return rect(ConvertPoint(glm::vec2(0, 0), CoordType::kScreenPosition,
                           CoordType::kWorldPosition),
              ConvertPoint(glm::vec2(wnd_.x, wnd_.y), CoordType::kScreenPosition,
                           CoordType::kWorldPosition));
}

float Camera::Zoom() const {
  const glm::vec4 d = TranslateCoords(glm::vec4(1, 1, 1, 1), CoordType::kScreenDistance,
                                      CoordType::kWorldDistance);
  // One pixel along both axes has length sqrt(2) / zoom in world units. At zoom 2 it is (0.5,
  // 0.5), length 0.7071, and 1.4142 / 0.7071 gives 2.
  return kSqrt2 / glm::length(glm::vec2(d.x, d.y));
}

bool Camera::IsAtPrecisionLimit() const {
  const rect window = WorldWindow();
  const float zoom = Zoom();
  for (float c : {window.Left(), window.Right(), window.Top(), window.Bottom()}) {
    // Past 2^24 neighbouring floats are more than one apart, so adjacent pixels could share a
    // coordinate. An edge at 1e6 with zoom 100 gives 1e8 and is over the limit.
    if (std::fabs(c * zoom) > kMaxPreciseFloat) return true;
  }
  return false;
}


bool Camera::IsZoomInWorkingRange() const {
  if (IsAtPrecisionLimit()) return false;
  return Zoom() > 10 * min_zoom_;
}

float Camera::WorldWidthFraction(float d) const {
  const float fraction = d / WorldWindow().Width();
  return std::min(std::max(fraction, 1e-07f), 1.0f);
}

void Camera::Translate(glm::vec2 v) {
  SLOG(kLogCamera, "translating Camera by %s -- (worldwnd was: %s)",
       StringPrintf("(%.2f, %.2f)", v.x, v.y).c_str(), WorldWindow().ToString().c_str());
  // Multiplying on the right applies v before the scale, so v is in world units whatever the zoom.
  world_ = glm::translate(world_, glm::vec3(v.x, v.y, 0));
  RecalculateMatrices();
  SLOG(kLogCamera, "translated Camera -- worldwnd now: %s", WorldWindow().ToString().c_str());
}

void Camera::CenterOn(glm::vec2 p) { Translate(WorldWindow().Center() - p); }

void Camera::Scale(float factor, glm::vec2 p) {
  SLOG(kLogCamera, "scaling Camera -- worldwnd was: %s", WorldWindow().ToString().c_str());
  const float new_scale = world_[0][0] * factor;
  // A non-finite factor or centre would leave the view unusable for good.
  const bool finite = std::isfinite(factor) && std::isfinite(p.x) && std::isfinite(p.y);
  // The limit blocks only factors above 1, so zooming out stays possible there. The minimum test
  // also catches zero and negative factors.
  const bool refused =
      !finite || (factor > 1 && IsAtPrecisionLimit()) || !(new_scale > min_zoom_);
  if (!refused) {
    // Moves p to the origin, scales, and moves it back, so p keeps its place on the screen. The z
    // offsets of 1 and -1 cancel because z is not scaled.
    glm::mat4 m = glm::translate(world_, glm::vec3(p.x, p.y, 1));
    m = glm::scale(m, glm::vec3(factor, factor, 1));
    world_ = glm::translate(m, glm::vec3(-p.x, -p.y, -1));
    SLOG(kLogCamera, "scaling Camera by %s",
         StringPrintf("(%.2f, %.2f, %.2f)", factor, factor, 1.0f).c_str());
    SLOG(kLogCamera, "translating Camera by %s",
         StringPrintf("(%.2f, %.2f, %.2f)", p.x, p.y, 1.0f).c_str());
  }
  RecalculateMatrices();
  SLOG(kLogCamera, "scaling Camera -- worldwnd now: %s", WorldWindow().ToString().c_str());
}

void Camera::SetWorldWindow(const rect& r) {
  CV_EXPECT(wnd_.x > 0 && wnd_.y > 0);
  CV_EXPECT(r.Width() > 0);
  CV_EXPECT(r.Height() > 0);
  const float aspect = wnd_.x / wnd_.y;
  float width, height;
  // The side that would be too short grows. On a square screen a 100 x 50 window has ratio 2, so
  // the width stays 100 and the height becomes 100.
  if (aspect <= r.Width() / r.Height()) {
    width = r.Width();
    height = r.Width() / aspect;
  } else {
    height = r.Height();
    width = aspect * r.Height();
  }
  const rect d = rect::CreateAtPoint(r.Center(), width, height);
  glm::mat4 ortho(0.0f);
  ortho[0][0] = 2 / (d.Right() - d.Left());
  ortho[1][1] = 2 / (d.Top() - d.Bottom());
  ortho[2][2] = 1;
  ortho[3][0] = -(d.Right() + d.Left()) / (d.Right() - d.Left());
  ortho[3][1] = -(d.Top() + d.Bottom()) / (d.Top() - d.Bottom());
  ortho[3][2] = 0;
  ortho[3][3] = 1;
  // Undoing view_ here makes view_ * world_ equal ortho, which maps the fitted window onto -1 to
  // 1.
  world_ = glm::inverse(view_) * ortho;
  RecalculateMatrices();
}

bool Camera::CanShowWorldWindow(const rect& r) const {
  // Must come first: SetWorldWindow is fatal for an empty screen or window.
  if (!(wnd_.x > 0 && wnd_.y > 0) || !IsUsableWindow(r)) return false;
  // Working on a copy runs the real computation while this camera stays as it was.
  Camera trial(*this);
  trial.SetWorldWindow(r);
  return IsFinite(trial.world_) && IsFinite(trial.screen_to_world_) &&
         IsFinite(trial.world_to_ndc_) && IsUsableWindow(trial.WorldWindow());
}

void Camera::ApplyScreenDim(glm::vec3 old_size, glm::vec3 new_size) {
  // The view must be replaced before Translate, whose RecalculateMatrices combines it with world_.
  view_ = glm::scale(glm::mat4(1.0f), glm::vec3(2 / new_size.x, 2 / new_size.y, 1));
  view_ = glm::translate(view_, glm::vec3(-new_size.x / 2, -new_size.y / 2, -new_size.z / 2));
  // Half the growth, in world units, keeps the centre fixed. Going from 1000 to 500 pixels at zoom
  // 10 shifts by -25, so a left edge at 100 moves to 125.
  const glm::vec4 shift = TranslateCoords(
      glm::vec4((new_size.x - old_size.x) / 2, (new_size.y - old_size.y) / 2, 1, 1),
      CoordType::kScreenDistance, CoordType::kWorldDistance);
  Translate(glm::vec2(shift.x, shift.y));
}

}  // namespace corvane
