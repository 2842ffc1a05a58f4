/*
 * Turns a circle or rectangle description into fill and border meshes ready to draw. Setters store
 * the geometry and premultiplied colours and mark the affected meshes dirty; the two getters do
 * the tessellation and upload later, when a mesh is asked for. Outlines are built around the
 * origin and position is carried by the object matrix. Both getters share one tessellator, which
 * is cleared before each build.
 */
#include "engine/rendering/shapes/shape.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/colors/colors.h"
#include "engine/geometry/algorithms/arc.h"
#include "engine/geometry/tess/cdrefinement.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"

namespace corvane {

std::vector<vertex> BuildShapeOutline(ShapeKind kind, glm::vec2 centre, glm::vec2 size,
                                      glm::vec4 color) {
  std::vector<vertex> out;
  switch (kind) {
    case kCircle:
      // The radius is half the width and the height is ignored, so a size of (10, 2) gives a
      // circle of radius 5.
      out = BuildArc(size.x * 0.5f, 0.0f, 6.2831855f, centre, 40);
      break;
    case kRectangle: {
      const float hw = size.x / 2;
      const float hh = size.y / 2;
      // A centre of (10, 20) and a size of (4, 2) give (8,19), (12,21), (8,21), then (8,19),
      // (12,21), (12,19).
      const glm::vec2 offsets[] = {{-hw, -hh}, {hw, hh}, {-hw, hh},
                                   {-hw, -hh}, {hw, hh}, {hw, -hh}};
      for (const glm::vec2& o : offsets) {
        vertex v;
        v.position = centre + o;
        out.push_back(v);
      }
      break;
    }
  }
  for (vertex& v : out) v.color = color;
  return out;
}

Shape::Shape(ShapeKind kind) : kind_(kind) {}

void Shape::SetRect(const rect& r) {
  // The callee takes a mutable reference, so the const argument has to be copied.
  rect copy = r;
  SetRectAndBorder(copy, glm::vec2(0, 0), false);
}

void Shape::SetRectAndBorder(rect& r, glm::vec2 border_size, bool border_inside) {
  border_size_ = border_size;
  border_dirty_ = true;
  if (border_inside) {
    // A 10 by 10 rect with a border of (2, 3) shrinks to 6 by 4. The band is later built outwards
    // from that size, which brings its outer edge back to the caller's original 10 by 10.
    r = rect::FromSides(r.Left() + border_size.x, r.Bottom() + border_size.y,
                        r.Right() - border_size.x, r.Top() - border_size.y);
  }
  // Has to be set before UpdateTransforms, which reads it.
  position_ = r.Center();
  UpdateTransforms();
  size_ = r.Dim();
  fill_dirty_ = true;
  border_dirty_ = true;
}

void Shape::SetBorderColor(glm::vec4 color) { SetBorderColors(color, color); }

void Shape::SetBorderColors(glm::vec4 outer, glm::vec4 inner) {
  border_outer_color_ = RGBtoRGBPremultiplied(outer);
  border_inner_color_ = RGBtoRGBPremultiplied(inner);
  border_dirty_ = true;
}

void Shape::SetFillColor(glm::vec4 color) {
  // The colour is baked into the vertices, so a change needs a rebuild and not just a new uniform.
  fill_color_ = RGBtoRGBPremultiplied(color);
  fill_dirty_ = true;
}

bool Shape::GetFillMesh(GLResourceManager& resources, Mesh** out) {
  *out = nullptr;
  if (!fill_dirty_) {
    *out = &fill_mesh_;
    return true;
  }
  // Written as a negated comparison so that NaN is rejected too. The mesh stays dirty on failure,
  // so the next call tries again.
  if (!(size_.x > 0) || !(size_.y > 0)) return false;
  tessellator_.Clear();
  if (!tessellator_.Tessellate(
          BuildShapeOutline(kind_, glm::vec2(0, 0), size_, fill_color_))) {
    return false;
  }
  fill_mesh_ = tessellator_.mesh();
  resources.mesh_vbo_provider->ReplaceVBO(&fill_mesh_, GL_DYNAMIC_DRAW);
  // The assignment above replaced the whole mesh, its object matrix included, so the position must
  // be applied again.
  UpdateTransforms();
  fill_dirty_ = false;
  *out = &fill_mesh_;
  return true;
}

bool Shape::GetBorderMesh(GLResourceManager& resources, Mesh** out) {
  *out = nullptr;
  if (!border_dirty_) {
    *out = &border_mesh_;
    return true;
  }
  // Both border components must be positive; a band in one axis alone is not built.
  if (!(border_size_.x > 0) || !(border_size_.y > 0) || !(size_.x > 0) || !(size_.y > 0)) {
    return false;
  }
  tessellator_.Clear();
  // The border is added on both sides: a size of 12 with a border of 4 gives an outer width of 20.
  std::vector<vertex> outer = BuildShapeOutline(kind_, glm::vec2(0, 0),
                                                size_ + 2.0f * border_size_, border_outer_color_);
  std::vector<vertex> inner =
      BuildShapeOutline(kind_, glm::vec2(0, 0), size_, border_inner_color_);
  // Makes the inner contour run against the outer one, so that it bounds a hole instead of a
  // second filled area.
  std::reverse(inner.begin(), inner.end());
  if (!tessellator_.Tessellate(std::vector<std::vector<vertex>>{outer, inner})) return false;
  border_mesh_ = tessellator_.mesh();
  // Exact comparison: a NaN component counts as a difference.
  const bool same_colors = border_outer_color_.r == border_inner_color_.r &&
                           border_outer_color_.g == border_inner_color_.g &&
                           border_outer_color_.b == border_inner_color_.b &&
                           border_outer_color_.a == border_inner_color_.a;
  // With one colour, interpolation gives the same result over any triangles, so refinement is
  // spent on two-colour bands alone.
  if (!same_colors && !border_mesh_.idx.empty()) {
    CDR refinement(&border_mesh_);
    refinement.Refine();
  }
  // Uploads after refinement, which works on border_mesh_ in place.
  resources.mesh_vbo_provider->ReplaceVBO(&border_mesh_, GL_DYNAMIC_DRAW);
  UpdateTransforms();
  border_dirty_ = false;
  *out = &border_mesh_;
  return true;
}

void Shape::UpdateTransforms() {
  const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(position_, 0.0f));
  fill_mesh_.object_matrix = m;
  border_mesh_.object_matrix = m;
}

}  // namespace corvane
