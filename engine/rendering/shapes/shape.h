#ifndef CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_H_
#define CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_H_

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/tess/tessellator.h"

namespace corvane {

class GLResourceManager;

enum ShapeKind : uint32_t { kCircle = 0, kRectangle = 1 };

// The closed outline of a shape of `size` around `centre`, every vertex in `color`:
// a circle of diameter size.x in 40 points (the last repeating the first), or a
// rectangle as two triangles sharing the (-,-) to (+,+) diagonal in one contour. Any
// other kind has no outline.
std::vector<vertex> BuildShapeOutline(ShapeKind kind, glm::vec2 centre, glm::vec2 size,
                                      glm::vec4 color);

// A tool overlay: a filled circle or rectangle with a border band around it, placed
// in world coordinates. The fill and band meshes are built around the origin, moved by
// their object matrix, and rebuilt lazily on the first use after a change.
class Shape {
 public:
  explicit Shape(ShapeKind kind);
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  // The fill over `r`, no border band.
  void SetRect(const rect& r);
  // The fill over `r` and a band of `border_size` around it; with `border_inside` the
  // band lies within `r`, which is shrunk by the border on every side (in place).
  void SetRectAndBorder(rect& r, glm::vec2 border_size, bool border_inside);
  void SetBorderColor(glm::vec4 color);
  // Colours of the band's outer and inner edges, straight alpha; stored premultiplied.
  void SetBorderColors(glm::vec4 outer, glm::vec4 inner);
  void SetFillColor(glm::vec4 color);
  void SetVisible(bool visible) { visible_ = visible; }
  void SetFillVisible(bool visible) { fill_enabled_ = visible; }

  bool IsVisible() const { return visible_; }
  bool IsFillVisible() const { return visible_ && fill_enabled_; }
  bool IsBorderVisible() const { return visible_ && border_enabled_; }

  // The up-to-date mesh, rebuilt and uploaded first when it changed; false (and
  // *out null) while the shape has no positive size or the tessellation fails.
  bool GetFillMesh(GLResourceManager& resources, Mesh** out);
  bool GetBorderMesh(GLResourceManager& resources, Mesh** out);

  glm::vec2 size() const { return size_; }
  glm::vec2 border_size() const { return border_size_; }
  glm::vec2 position() const { return position_; }

 private:
  void UpdateTransforms();

  bool border_enabled_ = true;
  bool fill_enabled_ = true;
  bool visible_ = true;
  glm::vec4 border_outer_color_{0, 0, 0, 1};
  glm::vec4 border_inner_color_{0, 0, 0, 1};
  glm::vec4 fill_color_{1, 1, 1, 1};
  glm::vec2 size_{0, 0};
  glm::vec2 border_size_{0, 0};
  glm::vec2 position_{0, 0};
  ShapeKind kind_;
  Tessellator tessellator_;
  bool fill_dirty_ = true;
  Mesh fill_mesh_;
  bool border_dirty_ = true;
  Mesh border_mesh_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHAPES_SHAPE_H_
