/*
 * Implements the editable Mesh, its packed form OptimizedMesh, and the conversions between them.
 * Packing derives a transform from the bounds and the shader type's format, applies it to the
 * vertices and folds its inverse into object_matrix, so the product of matrix and position still
 * gives world coordinates. Unpacking leaves positions in packed coordinates and takes over that
 * matrix. Throughout, copies duplicate the texture and leave vbo empty, while moves hand both
 * over.
 */
#include "engine/geometry/mesh/mesh.h"

#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {

std::unique_ptr<TextureInfo> CopyTexture(const std::unique_ptr<TextureInfo>& texture) {
  return texture ? std::make_unique<TextureInfo>(*texture) : nullptr;
}

}  // namespace

ShaderMetadata ShaderMetadata::Default() { return ShaderMetadata(); }

// `time` must be on the same clock as the frame time from which init_time is subtracted.
ShaderMetadata ShaderMetadata::Animated(double time) {
  ShaderMetadata m;
  m.is_animated = true;
  m.init_time = time;
  return m;
}

ShaderMetadata ShaderMetadata::Erase() {
  ShaderMetadata m;
  m.is_eraser = true;
  return m;
}

ShaderMetadata ShaderMetadata::Particle(double time, bool flag) {
  ShaderMetadata m;
  m.is_particle = true;
  m.particle_flag = flag;
  m.init_time = time;
  return m;
}

Mesh::Mesh(const Mesh& other)
    : verts(other.verts),
      idx(other.idx),
      combined_idx(other.combined_idx),
      texture(CopyTexture(other.texture)),
      object_matrix(other.object_matrix),
      shader_metadata(other.shader_metadata) {}

// The buffers go before the self-assignment test, so assigning a mesh to itself also drops them
// while its data stays.
Mesh& Mesh::operator=(const Mesh& other) {
  vbo.reset();
  if (this == &other) return *this;
  verts = other.verts;
  idx = other.idx;
  combined_idx = other.combined_idx;
  texture = CopyTexture(other.texture);
  object_matrix = other.object_matrix;
  shader_metadata = other.shader_metadata;
  return *this;
}

// Being noexcept matters for meshes in a std::vector: reallocation would otherwise copy them, and
// copies lose their buffers.
Mesh::Mesh(Mesh&& other) noexcept
    : verts(std::move(other.verts)),
      idx(std::move(other.idx)),
      combined_idx(std::move(other.combined_idx)),
      texture(std::move(other.texture)),
      object_matrix(other.object_matrix),
      shader_metadata(other.shader_metadata),
      vbo(std::move(other.vbo)) {
  // The standard leaves a moved-from vector valid but not always empty; clearing makes the
  // source's lists empty for certain. Its matrix and metadata are copied and stay as they were.
  other.verts.clear();
  other.idx.clear();
  other.combined_idx.clear();
}

// The self test comes first here, unlike in copy assignment, so a self-move keeps the buffers.
Mesh& Mesh::operator=(Mesh&& other) noexcept {
  if (this == &other) return *this;
  vbo = std::move(other.vbo);
  verts = std::move(other.verts);
  idx = std::move(other.idx);
  combined_idx = std::move(other.combined_idx);
  texture = std::move(other.texture);
  object_matrix = other.object_matrix;
  shader_metadata = other.shader_metadata;
  other.verts.clear();
  other.idx.clear();
  other.combined_idx.clear();
  return *this;
}

Mesh::~Mesh() {
  // The GPU buffers go before the data they mirror.
  vbo.reset();
}

// The single `color` of the packed mesh is not spread over the vertices, and combined_idx,
// shader_metadata and vbo keep their defaults.
Mesh::Mesh(const OptimizedMesh& optimized) {
  const PackedVerts& packed = optimized.verts;
  verts.resize(packed.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    packed.UnpackVertex(static_cast<uint32_t>(i), &verts[i]);
  }
  idx = optimized.idx;
  object_matrix = optimized.object_matrix;
  texture = CopyTexture(optimized.texture);
}

void Mesh::Clear() {
  verts.clear();
  idx.clear();
  combined_idx.clear();
  vbo.reset();
}

bool Mesh::Append(const Mesh& other) {
  const size_t n = verts.size();
  // Testing n first keeps kMaxVertices - n from wrapping around in size_t. With n = 65531, five
  // more vertices pass and six are refused.
  if (n > kMaxVertices || other.verts.size() > kMaxVertices - n) {
    SLOG(kLogError,
         "Cannot append a mesh of %zu vertices to one of %zu: more than %zu vertices "
         "cannot be indexed",
         other.verts.size(), n, kMaxVertices);
    return false;
  }
  // Other's coordinates go to world and from there into this mesh's, so object_matrix must be
  // invertible. With this mesh scaled by (2, 4) and other shifted by (10, 0), vertex (2, 3) is
  // (12, 3) in world and ends as (6, 0.75).
  const glm::mat4 m = glm::inverse(object_matrix) * other.object_matrix;
  // Appending a mesh to itself relies on this: the loop below holds iterators into the same
  // vector, and a reallocation in push_back would leave them dangling.
  verts.reserve(n + other.verts.size());
  for (const vertex& v : other.verts) {
    verts.push_back(v);
    verts.back().position = glm::vec2(m * glm::vec4(v.position, 0, 1));
  }
  idx.reserve(idx.size() + other.idx.size());
  // Other's indices are below its vertex count, so the sum stays at or below 65535 after the check
  // above.
  for (uint16_t i : other.idx) idx.push_back(static_cast<uint16_t>(i + n));
  return true;
}

void Mesh::GenIndex() {
  idx.resize(verts.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i);
}

OptimizedMesh::OptimizedMesh(ShaderType shader_type, const Mesh& mesh, const rect& bounds)
    : OptimizedMesh(shader_type, mesh, bounds, nullptr) {}

OptimizedMesh::OptimizedMesh(ShaderType shader_type, const Mesh& mesh, const rect& bounds,
                             std::vector<uint16_t>* take_idx)
    : type(shader_type) {
  {
    // This reference hides the member `idx`, which is still empty, so that the check applies to
    // the source list. Its scope ends before the member is filled.
    const std::vector<uint16_t>& idx = mesh.idx;
    CV_EXPECT(idx.size() > 0 && idx.size() % 3 == 0);
    CV_EXPECT(mesh.verts.size() > 0);
  }
  if (take_idx != nullptr) {
    // Must follow the checks, since this empties mesh.idx. Nothing below reads that list again.
    idx = std::move(*take_idx);
    take_idx->clear();
  } else {
    idx = mesh.idx;
  }
  texture = CopyTexture(mesh.texture);
  color = mesh.verts[0].color;
  const VertFormat format = VertFormatForShaderType(type);
  const glm::mat4 packing = ComputePackingTransform(bounds, format);
  verts = PackVerts(mesh.verts, packing, format);
  // Read right to left: packed coordinates to mesh coordinates, then to world.
  object_matrix = mesh.object_matrix * glm::inverse(packing);
}

OptimizedMesh::OptimizedMesh(ShaderType shader_type, const Mesh& mesh)
    : OptimizedMesh(shader_type, mesh, rect::CreateBoundingRect(mesh.verts)) {}

OptimizedMesh::OptimizedMesh(ShaderType shader_type, Mesh&& mesh)
    : OptimizedMesh(shader_type, mesh, rect::CreateBoundingRect(mesh.verts), &mesh.idx) {}

OptimizedMesh::OptimizedMesh(ShaderType shader_type, const std::vector<glm::vec2>& positions,
                             const rect& bounds, const float* colors, size_t color_stride,
                             std::vector<uint16_t>&& indices, const glm::mat4& mesh_matrix)
    : type(shader_type) {
  CV_EXPECT(indices.size() > 0 && indices.size() % 3 == 0);
  CV_EXPECT(positions.size() > 0);
  idx = std::move(indices);
  indices.clear();
  // Reads four floats, so `colors` must hold at least one full colour.
  color = glm::vec4(colors[0], colors[1], colors[2], colors[3]);
  const VertFormat format = VertFormatForShaderType(type);
  const glm::mat4 packing = ComputePackingTransform(bounds, format);
  verts = PackPositions(positions.data(), colors, color_stride, positions.size(), packing, format);
  object_matrix = mesh_matrix * glm::inverse(packing);
}

OptimizedMesh::OptimizedMesh(const OptimizedMesh& other)
    : type(other.type),
      idx(other.idx),
      verts(other.verts),
      texture(CopyTexture(other.texture)),
      object_matrix(other.object_matrix),
      color(other.color),
      mul_color_modifier(other.mul_color_modifier),
      add_color_modifier(other.add_color_modifier) {}

OptimizedMesh::OptimizedMesh(OptimizedMesh&& other) noexcept = default;
OptimizedMesh& OptimizedMesh::operator=(OptimizedMesh&& other) noexcept = default;

OptimizedMesh::~OptimizedMesh() { vbo.reset(); }

// Swapping with an empty vector frees the memory, where clear() would keep the capacity.
// Afterwards the mesh can still be drawn from vbo but no longer be unpacked into its vertices.
void OptimizedMesh::ClearCpuData() {
  std::vector<uint16_t>().swap(idx);
  verts.ClearCpuData();
}

}  // namespace corvane
