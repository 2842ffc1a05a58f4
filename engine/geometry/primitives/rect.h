#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_H_

#include <string>
#include <vector>

#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/primitives/segment.h"
#include "glm/glm.hpp"

namespace corvane {

// An axis-aligned rectangle, y growing upwards (top is the larger y). The constructors
// from corners normalise (left <= right, bottom <= top); Inset, FromSides and readers of
// stored data may keep an inverted rect, which IsValid reports. Operations that make a
// new rect do not re-normalise unless they say so.
class rect {
 public:
  rect() = default;
  rect(glm::vec2 a, glm::vec2 b);
  rect(float x0, float y0, float x1, float y1);

  // The sides exactly as given, without reordering.
  static rect FromSides(float left, float bottom, float right, float top);

  // The rect of the given size centred on `center`; negative sizes count as positive.
  static rect CreateAtPoint(glm::vec2 center, float width, float height);
  static rect CreateAtPoint(glm::vec2 center, glm::vec2 size);
  // The smallest rect holding every point; no points give the all-zero rect.
  static rect CreateBoundingRect(const std::vector<glm::vec2>& points);
  static rect CreateBoundingRect(const std::vector<vertex>& verts);

  float Left() const { return left_; }
  float Right() const { return right_; }
  float Top() const { return top_; }
  float Bottom() const { return bottom_; }
  float Width() const;
  float Height() const;
  glm::vec2 Dim() const { return glm::vec2(Width(), Height()); }
  float Area() const { return Width() * Height(); }
  float AspectRatio() const { return Width() / Height(); }
  glm::vec2 Center() const;
  // Area below the float epsilon.
  bool Empty() const;
  bool IsZero() const;
  // left <= right and bottom <= top; false when any side is NaN.
  bool IsValid() const;

  glm::vec2 Leftbottom() const { return glm::vec2(left_, bottom_); }
  glm::vec2 Lefttop() const { return glm::vec2(left_, top_); }
  glm::vec2 Righttop() const { return glm::vec2(right_, top_); }
  glm::vec2 Rightbottom() const { return glm::vec2(right_, bottom_); }
  Segment LeftSide() const;
  Segment TopSide() const;
  Segment RightSide() const;
  Segment BottomSide() const;

  bool operator==(const rect& other) const;
  bool operator!=(const rect& other) const { return !(*this == other); }

  // Edges included.
  bool Contains(const rect& other) const;
  bool Contains(glm::vec2 p) const;
  // True when the intersection has an area greater than zero.
  static bool Intersects(const rect& a, const rect& b);

  // "(cx:%.2f, cy:%.2f), (w:%.2f, h:%.2f)".
  std::string ToString() const;

  static rect Join(const rect& a, const rect& b);
  static rect Join(const rect& r, glm::vec2 p);
  // Rects apart give a rect of zero width or height in the gap between them.
  static rect Intersection(const rect& a, const rect& b);

  [[nodiscard]] rect operator+(glm::vec2 v) const;
  // Normalised afterwards: a negative factor mirrors through the origin.
  [[nodiscard]] rect operator*(float f) const;
  // The bounding rect of the four corners transformed as points (x, y, 0, 1).
  [[nodiscard]] rect Transform(const glm::mat4& m) const;
  // An inset larger than half the size leaves the rect inverted.
  [[nodiscard]] rect Inset(glm::vec2 d) const;
  // Width and height times f about the centre.
  [[nodiscard]] rect Scale(float f) const;
  [[nodiscard]] rect SetCenter(glm::vec2 c) const;
  // Move one side to the value, keeping the (absolute) width or height.
  [[nodiscard]] rect SetLeft(float x) const;
  [[nodiscard]] rect SetRight(float x) const;
  [[nodiscard]] rect SetTop(float y) const;
  [[nodiscard]] rect SetBottom(float y) const;
  // The smallest rect of width / height == ratio with the same centre holding this.
  [[nodiscard]] rect ContainingRectWithAspectRatio(float ratio) const;
  [[nodiscard]] rect ContainingRectWithMinDim(glm::vec2 min) const;
  // `r` moved (not resized) into `bounds`, axis by axis; an axis on which r is larger
  // than bounds takes the bounds' values.
  static rect InteriorRectWithin(const rect& bounds, const rect& r);

  // Margin values of the camera controller: the four stored places (right, top, left,
  // bottom) hold the top, bottom, left and right margin in pixels. Returns them as
  // fractions of the screen height (top, bottom) and width (left, right).
  glm::vec4 DivideByDim(glm::ivec2 size) const;
  // `r` inset by fractions (top, bottom, left, right) of its own size.
  static rect FromFractions(const glm::vec4& f, const rect& r);
  // The inverse of FromFractions: FromFractions(f, OuterFromFractions(f, r)) == r.
  static rect OuterFromFractions(const glm::vec4& f, const rect& r);

 private:
  // Stored in this order.
  float right_ = 0;
  float top_ = 0;
  float left_ = 0;
  float bottom_ = 0;
};

// Limits every lane of `v` to [0, limit].
void ClampVec4(glm::vec4& v, float limit);

// The matrix that maps `from` onto `to`, upside down when flip_y.
glm::mat4 RectToRectTransform(const rect& from, const rect& to, bool flip_y);
glm::mat4 RectToRectTransform(const rect& from, const rect& to);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_H_
