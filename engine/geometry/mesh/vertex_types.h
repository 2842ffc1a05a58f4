#ifndef CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_TYPES_H_
#define CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_TYPES_H_

#include <cstdint>
#include <vector>

#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/primitives/rect.h"
#include "glm/glm.hpp"

namespace corvane {

// How a mesh is drawn; stored with every stroke. Values outside the table are possible
// in stored data and pack as x12y12.
enum ShaderType : int32_t {
  NoShader = 0,
  VertexColored = 1,
  SolidColored = 2,
  Eraser = 3,
  Textured = 4,
};

// Packed vertex formats. The bit layouts are shared with the packed vertex shaders and
// the stored-stroke codec:
//   x32y32          two floats x, y in packed coordinates 0..4095.
//   x12y12          one float holding the 24-bit word (X << 12) | Y as word * 2^-24.
//   x11a7r6y11g7b6  two floats: (X << 13) | (A << 6) | R and (Y << 13) | (G << 6) | B,
//                   X, Y 0..2047, A, G 0..127, R, B 0..63, each stored as word * 2^-24.
//   uncompressed    the whole vertex, its position in packed coordinates 0..4095.
enum class VertFormat : uint32_t {
  x32y32 = 0,
  x12y12 = 1,
  x11a7r6y11g7b6 = 2,
  uncompressed = 3,
};

VertFormat VertFormatForShaderType(ShaderType type);
// The largest packed coordinate of the format; fatal for an unknown format.
float GetMaxCoordinateForFormat(VertFormat format);
// 11 for x11a7r6y11g7b6, 12 for every other value.
int CoordinateBitsForFormat(VertFormat format);
// Maps `bounds` onto the square from 0 to the format's largest coordinate. A zero width
// or height counts as 1.
glm::mat4 ComputePackingTransform(const rect& bounds, VertFormat format);

float PackFloat12x12(glm::vec2 v);
glm::vec2 UnpackFloat12x12(float f);
glm::vec2 PackVertexFields(const glm::vec4& color, const glm::vec2& position);
void UnpackVertexFields(const glm::vec2& packed, glm::vec4* color, glm::vec2* position);

// A packed vertex list: only the sequence of its format is used.
class PackedVerts {
 public:
  PackedVerts() = default;

  VertFormat GetFormat() const { return format_; }
  size_t size() const;
  bool empty() const;
  // Writes vertex idx back into `out`, its position in packed coordinates. Formats that
  // keep no colour (or nothing but the position) leave the other fields of `out` as
  // they were.
  void UnpackVertex(uint32_t idx, vertex* out) const;
  // Releases the storage of all sequences; the format stays.
  void ClearCpuData();

  // The packed entries, for upload: x12y12 uses floats, x32y32 and x11a7r6y11g7b6
  // float pairs, uncompressed whole vertices.
  const std::vector<float>& floats() const { return floats_; }
  const std::vector<glm::vec2>& float_pairs() const { return float_pairs_; }
  const std::vector<vertex>& vertices() const { return vertices_; }

 private:
  friend struct PackedVertsBuilder;

  VertFormat format_ = VertFormat::x32y32;
  std::vector<float> floats_;
  std::vector<glm::vec2> float_pairs_;
  std::vector<vertex> vertices_;
};

// One packed entry per vertex, in order, after mapping each position by `transform`.
PackedVerts PackVerts(const std::vector<vertex>& verts, const glm::mat4& transform,
                      VertFormat format);
// The same from bare fields: `count` positions, and RGBA colours `color_stride` floats
// apart from `colors` (a stride of 0 gives every vertex the one colour there). The
// result is that of PackVerts on vertices with these positions and colours. Not for the
// uncompressed format, which keeps whole vertices.
PackedVerts PackPositions(const glm::vec2* positions, const float* colors, size_t color_stride,
                          size_t count, const glm::mat4& transform, VertFormat format);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_MESH_VERTEX_TYPES_H_
