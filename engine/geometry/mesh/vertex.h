#ifndef CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_H_
#define CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_H_

#include <cstddef>

#include "glm/glm.hpp"

namespace corvane {

// The one vertex record of every mesh: 22 single-precision floats at fixed offsets.
// Unpacked vertex buffers and the shaders bind the fields by these offsets, so the
// order below never changes.
struct vertex {
  glm::vec2 position{0, 0};        // Target of a position animation.
  glm::vec4 color{0, 0, 0, 0};     // Straight RGBA; target of a colour animation.
  glm::vec2 texture_coords{0, 0};  // Target of a texture-coordinate animation.
  glm::vec2 position_from{0, 0};   // Animation start; for particles the velocity.
  glm::vec4 color_from{0, 0, 0, 0};
  glm::vec2 texture_coords_from{0, 0};
  glm::vec2 position_timings{0, 0};  // (start, end) seconds.
  glm::vec2 color_timings{0, 0};
  glm::vec2 texture_coords_timings{0, 0};

  vertex() = default;
  explicit vertex(glm::vec2 p) : position(p) {}
  vertex(float x, float y) : position(x, y) {}

  // Field-wise scaling and sum: the tessellator blends whole vertices with these.
  vertex operator*(float f) const {
    vertex v;
    v.position = position * f;
    v.color = color * f;
    v.texture_coords = texture_coords * f;
    v.position_from = position_from * f;
    v.color_from = color_from * f;
    v.texture_coords_from = texture_coords_from * f;
    v.position_timings = position_timings * f;
    v.color_timings = color_timings * f;
    v.texture_coords_timings = texture_coords_timings * f;
    return v;
  }

  vertex operator+(const vertex& o) const {
    vertex v;
    v.position = position + o.position;
    v.color = color + o.color;
    v.texture_coords = texture_coords + o.texture_coords;
    v.position_from = position_from + o.position_from;
    v.color_from = color_from + o.color_from;
    v.texture_coords_from = texture_coords_from + o.texture_coords_from;
    v.position_timings = position_timings + o.position_timings;
    v.color_timings = color_timings + o.color_timings;
    v.texture_coords_timings = texture_coords_timings + o.texture_coords_timings;
    return v;
  }
};

static_assert(sizeof(vertex) == 88, "vertex is 22 floats");
static_assert(offsetof(vertex, position) == 0 * sizeof(float), "position offset");
static_assert(offsetof(vertex, color) == 2 * sizeof(float), "color offset");
static_assert(offsetof(vertex, texture_coords) == 6 * sizeof(float), "texture_coords offset");
static_assert(offsetof(vertex, position_from) == 8 * sizeof(float), "position_from offset");
static_assert(offsetof(vertex, color_from) == 10 * sizeof(float), "color_from offset");
static_assert(offsetof(vertex, texture_coords_from) == 14 * sizeof(float),
              "texture_coords_from offset");
static_assert(offsetof(vertex, position_timings) == 16 * sizeof(float),
              "position_timings offset");
static_assert(offsetof(vertex, color_timings) == 18 * sizeof(float), "color_timings offset");
static_assert(offsetof(vertex, texture_coords_timings) == 20 * sizeof(float),
              "texture_coords_timings offset");

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_H_
