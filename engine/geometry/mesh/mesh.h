#ifndef CORVANE_ENGINE_GEOMETRY_MESH_MESH_H_
#define CORVANE_ENGINE_GEOMETRY_MESH_MESH_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/util/unique_void_ptr.h"
#include "glm/glm.hpp"

namespace corvane {

// How a mesh is to be drawn.
struct ShaderMetadata {
  bool is_particle = false;
  bool is_animated = false;
  bool particle_flag = false;  // Carried along; no drawing code reads it.
  // When the animation or particle system starts; shaders receive frame time minus this.
  double init_time = 0;
  bool is_eraser = false;

  static ShaderMetadata Default();
  static ShaderMetadata Animated(double time);
  static ShaderMetadata Erase();
  static ShaderMetadata Particle(double time, bool flag);
};

class OptimizedMesh;

// The editable indexed triangle mesh. Indices are 16-bit, so a mesh addresses at most
// 65536 vertices.
class Mesh {
 public:
  static constexpr size_t kMaxVertices = 65536;

  std::vector<vertex> verts;
  std::vector<uint16_t> idx;  // Three per triangle.
  // Vertices the tessellator created where outlines cross.
  std::vector<uint16_t> combined_idx;
  std::unique_ptr<TextureInfo> texture;
  glm::mat4 object_matrix{1.0f};  // Mesh coordinates to world.
  ShaderMetadata shader_metadata;
  // The GPU buffers, made by the vertex-buffer provider; dropping it deletes them, so a
  // mesh holding one must be dropped on the GL thread.
  util::unique_void_ptr vbo;

  Mesh() = default;
  // Copies never carry GPU buffers: the target's are dropped and the copy has none.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  // Moves hand everything over, buffers included.
  Mesh(Mesh&& other) noexcept;
  Mesh& operator=(Mesh&& other) noexcept;
  ~Mesh();

  // Positions in packed coordinates; object_matrix maps them to world.
  explicit Mesh(const OptimizedMesh& optimized);

  // Empties the vertices and index lists and drops the GPU buffers.
  void Clear();
  // Appends `other`'s vertices, moved into this mesh's coordinates, and its indices
  // offset by the old vertex count. When the result would exceed kMaxVertices the mesh
  // stays unchanged, an error is logged and the result is false.
  bool Append(const Mesh& other);
  // idx = 0, 1, ..., verts.size() - 1.
  void GenIndex();
};

// The compact, finished form of a mesh: vertices packed into the format of its shader
// type, in the coordinate space of its bounds.
class OptimizedMesh {
 public:
  ShaderType type;
  std::vector<uint16_t> idx;
  PackedVerts verts;
  std::unique_ptr<TextureInfo> texture;
  // Packed coordinates to world.
  glm::mat4 object_matrix{1.0f};
  // The first vertex's colour: the one colour of formats without per-vertex colour.
  glm::vec4 color{0, 0, 0, 0};
  // Drawn as color * mul_color_modifier + add_color_modifier, limited to 0..1.
  glm::vec4 mul_color_modifier{1, 1, 1, 1};
  glm::vec4 add_color_modifier{0, 0, 0, 0};
  util::unique_void_ptr vbo;

  // The mesh must have vertices and a non-zero index count that is a multiple of 3.
  OptimizedMesh(ShaderType shader_type, const Mesh& mesh, const rect& bounds);
  // Bounds of the mesh's vertex positions.
  OptimizedMesh(ShaderType shader_type, const Mesh& mesh);
  // The same, taking over the index list of `mesh` instead of copying it.
  OptimizedMesh(ShaderType shader_type, Mesh&& mesh);
  // From bare vertex fields, as the constructors above on a mesh whose vertices have
  // these positions and colours (see PackPositions for `colors` and `color_stride`),
  // whose index list `indices` is taken over and whose object_matrix is `mesh_matrix`.
  // `bounds` is rect::CreateBoundingRect(positions), worked out by the caller.
  // Not for shader types whose format keeps whole vertices.
  OptimizedMesh(ShaderType shader_type, const std::vector<glm::vec2>& positions,
                const rect& bounds, const float* colors, size_t color_stride,
                std::vector<uint16_t>&& indices, const glm::mat4& mesh_matrix);
  // A copy without GPU buffers.
  OptimizedMesh(const OptimizedMesh& other);
  OptimizedMesh& operator=(const OptimizedMesh& other) = delete;
  OptimizedMesh(OptimizedMesh&& other) noexcept;
  OptimizedMesh& operator=(OptimizedMesh&& other) noexcept;
  ~OptimizedMesh();

  // Releases the indices and packed entries once they are on the GPU.
  void ClearCpuData();
  void DebugCheck() const {}

 private:
  // `take_idx`, when set, is `mesh`'s index list, moved in rather than copied.
  OptimizedMesh(ShaderType shader_type, const Mesh& mesh, const rect& bounds,
                std::vector<uint16_t>* take_idx);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_MESH_MESH_H_
