/*
 * Implements an axis-aligned rectangle stored as four sides, and the matrices that map one
 * rectangle onto another. New rects are built in two ways: FromSides keeps the sides as computed,
 * even inverted, while the corner constructors and CreateAtPoint put them in order. Width and
 * Height are absolute values, so a negative extent is visible only by comparing sides, as IsValid
 * does. The const operations return a new rect and leave their operand as it was.
 */
#include "engine/geometry/primitives/rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/stringprintf.h"
#include "glm/gtc/matrix_transform.hpp"

namespace corvane {

rect::rect(glm::vec2 a, glm::vec2 b)
    : right_(std::max(a.x, b.x)),
      top_(std::max(a.y, b.y)),
      left_(std::min(a.x, b.x)),
      bottom_(std::min(a.y, b.y)) {}

rect::rect(float x0, float y0, float x1, float y1) : rect(glm::vec2(x0, y0), glm::vec2(x1, y1)) {}

rect rect::FromSides(float left, float bottom, float right, float top) {
  rect r;
  r.left_ = left;
  r.bottom_ = bottom;
  r.right_ = right;
  r.top_ = top;
  return r;
}

rect rect::CreateAtPoint(glm::vec2 center, float width, float height) {
  glm::vec2 half(std::fabs(width) / 2, std::fabs(height) / 2);
  return rect(center - half, center + half);
}

rect rect::CreateAtPoint(glm::vec2 center, glm::vec2 size) {
  return CreateAtPoint(center, size.x, size.y);
}

rect rect::CreateBoundingRect(const std::vector<glm::vec2>& points) {
  if (points.empty()) return rect();
  // Seeded from the first point rather than from zero, so the origin is not drawn in: (5, 5) and
  // (6, 7) give x from 5 to 6.
  glm::vec2 lo = points[0];
  glm::vec2 hi = points[0];
  for (const glm::vec2& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return rect(lo, hi);
}

rect rect::CreateBoundingRect(const std::vector<vertex>& verts) {
  if (verts.empty()) return rect();
  glm::vec2 lo = verts[0].position;
  glm::vec2 hi = verts[0].position;
  for (const vertex& v : verts) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  return rect(lo, hi);
}

float rect::Width() const { return std::fabs(right_ - left_); }
float rect::Height() const { return std::fabs(top_ - bottom_); }

glm::vec2 rect::Center() const {
  return glm::vec2((right_ + left_) / 2, (top_ + bottom_) / 2);
}

// The limit is absolute, so a small rect with real extent can count as empty: sides of 0.0003 give
// an area of 9e-8, below about 1.2e-7.
bool rect::Empty() const { return Area() < std::numeric_limits<float>::epsilon(); }

bool rect::IsZero() const {
  return right_ == 0 && top_ == 0 && left_ == 0 && bottom_ == 0;
}

bool rect::IsValid() const { return left_ <= right_ && bottom_ <= top_; }

Segment rect::LeftSide() const { return Segment(Leftbottom(), Lefttop()); }
Segment rect::TopSide() const { return Segment(Lefttop(), Righttop()); }
Segment rect::RightSide() const { return Segment(Rightbottom(), Righttop()); }
Segment rect::BottomSide() const { return Segment(Leftbottom(), Rightbottom()); }

bool rect::operator==(const rect& other) const {
  return right_ == other.right_ && top_ == other.top_ && left_ == other.left_ &&
         bottom_ == other.bottom_;
}

bool rect::Contains(const rect& other) const {
  return other.left_ >= left_ && other.right_ <= right_ && other.bottom_ >= bottom_ &&
         other.top_ <= top_;
}

bool rect::Contains(glm::vec2 p) const {
  return left_ <= p.x && p.x <= right_ && bottom_ <= p.y && p.y <= top_;
}

// Rects that only share an edge do not intersect: x ranges [0, 2] and [2, 4] leave a width of 0.
bool rect::Intersects(const rect& a, const rect& b) { return Intersection(a, b).Area() > 0; }

std::string rect::ToString() const {
  glm::vec2 c = Center();
  return StringPrintf("(cx:%.2f, cy:%.2f), (w:%.2f, h:%.2f)", c.x, c.y, Width(), Height());
}

// An all-zero rect is not treated as "nothing": joining with it extends the result to the origin.
rect rect::Join(const rect& a, const rect& b) {
  return FromSides(std::min(a.left_, b.left_), std::min(a.bottom_, b.bottom_),
                   std::max(a.right_, b.right_), std::max(a.top_, b.top_));
}

rect rect::Join(const rect& r, glm::vec2 p) {
  return FromSides(std::min(r.left_, p.x), std::min(r.bottom_, p.y), std::max(r.right_, p.x),
                   std::max(r.top_, p.y));
}

rect rect::Intersection(const rect& a, const rect& b) {
  float left = std::max(a.left_, b.left_);
  float bottom = std::max(a.bottom_, b.bottom_);
  float right = std::min(a.right_, b.right_);
  float top = std::min(a.top_, b.top_);
  // Sides that crossed collapse to the middle of the gap: [0, 1] and [3, 4] give left = 3 and
  // right = 1, so both become 2. Left crossed, they would have an absolute width of 2, and
  // Intersects could report an overlap.
  if (right < left) left = right = (left + right) / 2;
  if (top < bottom) bottom = top = (top + bottom) / 2;
  return FromSides(left, bottom, right, top);
}

rect rect::operator+(glm::vec2 v) const {
  return FromSides(left_ + v.x, bottom_ + v.y, right_ + v.x, top_ + v.y);
}

rect rect::operator*(float f) const {
  // Goes through the ordering constructor because a negative factor swaps the sides: [1, 3] times
  // -1 gives [-3, -1].
  return rect(left_ * f, bottom_ * f, right_ * f, top_ * f);
}

rect rect::Transform(const glm::mat4& m) const {
  std::vector<glm::vec2> corners;
  corners.reserve(4);
  // All four corners are needed, since under a rotation any of them can become an extreme. The
  // resulting w is dropped without a divide, so a perspective matrix is not accounted for.
  for (glm::vec2 c : {Leftbottom(), Lefttop(), Righttop(), Rightbottom()}) {
    corners.push_back(glm::vec2(m * glm::vec4(c, 0, 1)));
  }
  return CreateBoundingRect(corners);
}

rect rect::Inset(glm::vec2 d) const {
  return FromSides(left_ + d.x, bottom_ + d.y, right_ - d.x, top_ - d.y);
}

// A negative factor acts like its absolute value, because CreateAtPoint ignores the sign of sizes.
rect rect::Scale(float f) const { return CreateAtPoint(Center(), Width() * f, Height() * f); }

// Shifts both sides of an axis equally, so an inverted rect stays inverted.
rect rect::SetCenter(glm::vec2 c) const { return *this + (c - Center()); }

// In these four setters the opposite side is derived from the absolute size, so the axis being set
// comes out ordered even if it was inverted.
rect rect::SetLeft(float x) const { return FromSides(x, bottom_, x + Width(), top_); }
rect rect::SetRight(float x) const { return FromSides(x - Width(), bottom_, x, top_); }
rect rect::SetTop(float y) const { return FromSides(left_, y - Height(), right_, y); }
rect rect::SetBottom(float y) const { return FromSides(left_, y, right_, y + Height()); }

rect rect::ContainingRectWithAspectRatio(float ratio) const {
  float width = Width();
  float height = Height();
  // Only the dimension that is too short grows. A 2 by 2 rect becomes 4 by 2 for ratio 2, and 2 by
  // 4 for ratio 0.5. The ratio must be above zero, as it is a divisor.
  if (width / height < ratio) {
    width = height * ratio;
  } else {
    height = width / ratio;
  }
  return CreateAtPoint(Center(), width, height);
}

rect rect::ContainingRectWithMinDim(glm::vec2 min) const {
  return CreateAtPoint(Center(), std::max(Width(), min.x), std::max(Height(), min.y));
}

namespace {

// Moves [lo, hi] into [bounds_lo, bounds_hi] without resizing it, or takes the bounds
// when it is larger.
void FitInterval(float bounds_lo, float bounds_hi, float* lo, float* hi) {
  // Once the size is known to fit, correcting one end cannot push the other out: [8, 12] in [0,
  // 10] shifts by -2 to [6, 10].
  if (*hi - *lo <= bounds_hi - bounds_lo) {
    float shift = 0;
    if (*lo < bounds_lo) {
      shift = bounds_lo - *lo;
    } else if (*hi > bounds_hi) {
      shift = bounds_hi - *hi;
    }
    *lo += shift;
    *hi += shift;
  } else {
    *lo = bounds_lo;
    *hi = bounds_hi;
  }
}

}  // namespace

rect rect::InteriorRectWithin(const rect& bounds, const rect& r) {
  rect out = r;
  FitInterval(bounds.left_, bounds.right_, &out.left_, &out.right_);
  FitInterval(bounds.bottom_, bounds.top_, &out.bottom_, &out.top_);
  return out;
}

glm::vec4 rect::DivideByDim(glm::ivec2 size) const {
  float w = static_cast<float>(size.x);
  float h = static_cast<float>(size.y);
  // The lanes come out in the top, bottom, left, right order that FromFractions takes, which is
  // why the first two are divided by the height. For a 200 by 100 screen, a stored right_ of 10
  // becomes 0.1 and a stored left_ of 20 also becomes 0.1.
  return glm::vec4(right_ / h, top_ / h, left_ / w, bottom_ / w);
}

rect rect::FromFractions(const glm::vec4& f, const rect& r) {
  float w = r.Width();
  float h = r.Height();
  return FromSides(r.left_ + w * f[2], r.bottom_ + h * f[1], r.right_ - w * f[3],
                   r.top_ - h * f[0]);
}

rect rect::OuterFromFractions(const glm::vec4& f, const rect& r) {
  // `r` is what remains after the margins are taken, so the outer width is r's width over the
  // remaining share: 80 with margins of 0.1 and 0.1 gives 100, and each side moves out by 10.
  // Opposite fractions must add up to less than 1; at exactly 1 this divides by zero.
  float w = r.Width() / (1 - (f[2] + f[3]));
  float h = r.Height() / (1 - (f[0] + f[1]));
  return FromSides(r.left_ - f[2] * w, r.bottom_ - f[1] * h, r.right_ + f[3] * w,
                   r.top_ + f[0] * h);
}

void ClampVec4(glm::vec4& v, float limit) {
  // The lower bound is applied last, so a negative limit gives 0 in every lane.
  for (int i = 0; i < 4; ++i) v[i] = std::max(0.0f, std::min(v[i], limit));
}

glm::mat4 RectToRectTransform(const rect& from, const rect& to, bool flip_y) {
  // The factors apply to a point in reverse order of these calls: from's centre goes to the
  // origin, then come the flip, the scale and the move to to's centre. Mapping x range [0, 2] onto
  // [10, 14] takes x = 2 to 1, then 2, then 14. `from` needs a width and height other than zero,
  // as both are divisors.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(to.Center(), 0));
  m = glm::scale(m, glm::vec3(to.Width() / from.Width(), to.Height() / from.Height(), 1));
  // The origin is from's centre at this stage, so the mirror image stays within `to`.
  if (flip_y) m = glm::scale(m, glm::vec3(1, -1, 1));
  return glm::translate(m, glm::vec3(-from.Center(), 0));
}

glm::mat4 RectToRectTransform(const rect& from, const rect& to) {
  return RectToRectTransform(from, to, false);
}

}  // namespace corvane
