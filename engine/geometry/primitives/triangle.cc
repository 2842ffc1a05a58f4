#include "engine/geometry/primitives/triangle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {
namespace geometry {
namespace {

// The binary exponent of the larger magnitude (x = m * 2^e, 0.5 <= |m| < 1), or
// kNoExponent when both are zero: a zero range adds nothing to any product.
constexpr int kNoExponent = std::numeric_limits<int>::min();

int Exponent(float a, float b) {
  const float m = std::max(std::fabs(a), std::fabs(b));
  if (m == 0) return kNoExponent;
  int e = 0;
  std::frexp(m, &e);
  return e;
}

// The exponent bound of a product of ranges with exponents e and f.
int ProductExponent(int e, int f) {
  if (e == kNoExponent || f == kNoExponent) return kNoExponent;
  return e + f + 2;
}

float Scale(float v, int shift) { return static_cast<float>(std::ldexp(static_cast<double>(v), shift)); }

float Cross(glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; }

int Sign(float c) {
  const double d = c;
  if (d > 1e-6) return 1;
  if (d < -1e-6) return -1;
  return 0;
}

}  // namespace

rect BoundingRect(const Triangle& t) { return rect::Join(rect(t[0], t[1]), t[2]); }

bool SegmentIntersection(const Segment& a, const Segment& b, glm::vec2* out) {
  glm::vec2 a0 = a.from, a1 = a.to, b0 = b.from, b1 = b.to;
  if (a0 == a1 && a0 == b0 && a0 == b1) {
    *out = a0;
    return true;
  }

  // Keep the products below of the largest coordinates within single precision.
  const int e1 = Exponent(a0.x, a1.x);
  const int e2 = Exponent(a0.y, a1.y);
  const int e3 = Exponent(b0.x, b1.x);
  const int e4 = Exponent(b0.y, b1.y);
  const int e = std::max(ProductExponent(e2, e3), ProductExponent(e1, e4));
  int shift = 0;
  if (e == kNoExponent) {
    // Every product is zero: nothing to guard.
  } else if (e >= 128) {
    shift = e - 127;
  } else if (e <= -127) {
    shift = e + 126;
  }
  if (shift != 0) {
    for (glm::vec2* p : {&a0, &a1, &b0, &b1}) {
      p->x = Scale(p->x, -shift);
      p->y = Scale(p->y, -shift);
    }
  }

  const glm::vec2 d1 = a1 - a0;
  const glm::vec2 d2 = b1 - b0;
  const float den = d1.x * d2.y - d2.x * d1.y;
  if (den == 0) return false;
  const float t = (d2.x * (a0.y - b0.y) - d2.y * (a0.x - b0.x)) / den;
  const float u = (d1.x * (a0.y - b0.y) - d1.y * (a0.x - b0.x)) / den;
  // Written so that a NaN fails every test.
  if (!(t <= 1) || !(u >= 0) || !(u <= 1) || !(t >= 0)) return false;

  glm::vec2 p = a0 + d1 * t;
  if (shift != 0) {
    p.x = Scale(p.x, shift);
    p.y = Scale(p.y, shift);
  }
  *out = p;
  return true;
}

bool PointInTriangle(const Triangle& t, glm::vec2 p) {
  const int s0 = Sign(Cross(t[1] - t[0], p - t[0]));
  const int s1 = Sign(Cross(t[2] - t[1], p - t[1]));
  const int s2 = Sign(Cross(t[0] - t[2], p - t[2]));
  const bool has_pos = s0 > 0 || s1 > 0 || s2 > 0;
  const bool has_neg = s0 < 0 || s1 < 0 || s2 < 0;
  return !(has_pos && has_neg);
}

bool TrianglesIntersect(const Triangle& a, const Triangle& b) {
  glm::vec2 ignored;
  for (int i = 0; i < 3; ++i) {
    const Segment ea(a[i], a[(i + 1) % 3]);
    for (int j = 0; j < 3; ++j) {
      if (SegmentIntersection(ea, Segment(b[j], b[(j + 1) % 3]), &ignored)) return true;
    }
  }
  // No edges cross: one triangle lies wholly inside the other, or they are apart.
  if (PointInTriangle(a, b[0])) return true;
  return PointInTriangle(b, a[0]);
}

}  // namespace geometry
}  // namespace corvane
