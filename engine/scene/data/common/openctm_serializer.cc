#include "engine/scene/data/common/openctm_serializer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/colors/colors.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/security.h"

namespace corvane {

namespace {

const char kColorMapName[] = "Color";
const char kUVMapName[] = "UV";

struct ContextDeleter {
  void operator()(CTMcontext* context) const { ctmFreeContext(context); }
};
using ContextPtr = std::unique_ptr<CTMcontext, ContextDeleter>;

bool HasColorMap(ShaderType type) { return type == VertexColored || type == Textured; }
bool HasUVMap(ShaderType type) { return type == Textured; }

CTMuint AppendToBytes(const void* buffer, CTMuint count, void* user_data) {
  std::string* bytes = static_cast<std::string*>(user_data);
  bytes->reserve(bytes->size() + count);
  bytes->append(static_cast<const char*>(buffer), count);
  return count;
}

// Logs the context's pending error, if any; true when there was one.
bool CodecFailed(CTMcontext* context) {
  const CTMenum error = ctmGetError(context);
  if (error == CTM_NONE) return false;
  SLOG(kLogError, "%s", ctmErrorString(error));
  return true;
}

}  // namespace

CTMlimits OpenCtmReadLimits() {
  CTMlimits limits;
  limits.maxBytes = 10000000;
  limits.maxVertices = 28000;
  limits.maxTriangles = 28000;
  limits.maxUVMaps = 1;
  limits.maxAttribMaps = 1;
  limits.maxStringLength = 1024;
  limits.noUVMaps = 0;
  limits.noAttribMaps = 0;
  limits.noNormals = 1;
  limits.noComment = 1;
  return limits;
}

OpenCtmWriter::OpenCtmWriter(VertFormat format)
    : coordinate_bits_(CoordinateBitsForFormat(format)) {}

bool OpenCtmWriter::MeshToLod(const OptimizedMesh& mesh, proto::LOD* lod) {
  const ShaderType type = mesh.type;
  const size_t vertex_count = mesh.verts.size();
  const size_t index_count = mesh.idx.size();
  const size_t triangle_count = index_count / 3;
  const float max_coordinate = GetMaxCoordinateForFormat(mesh.verts.GetFormat());
  const CTMlimits limits = OpenCtmReadLimits();

  // Store nothing that the reader would refuse.
  if (vertex_count > limits.maxVertices) {
    SLOG(kLogError, "Mesh of %zu vertices is over the stored limit of %u", vertex_count,
         limits.maxVertices);
    return false;
  }
  if (triangle_count > limits.maxTriangles) {
    SLOG(kLogError, "Mesh of %zu triangles is over the stored limit of %u", triangle_count,
         limits.maxTriangles);
    return false;
  }
  const std::string uri =
      HasUVMap(type) && mesh.texture != nullptr ? mesh.texture->uri : std::string();
  if (uri.size() > limits.maxStringLength) {
    SLOG(kLogError, "Texture uri of %zu bytes is over the stored limit of %u", uri.size(),
         limits.maxStringLength);
    return false;
  }

  ContextPtr context(ctmNewContext(CTM_EXPORT));
  if (context == nullptr) {
    SLOG(kLogError, "%s", ctmErrorString(CTM_OUT_OF_MEMORY));
    return false;
  }
  ctmCompressionMethod(context.get(), CTM_METHOD_MG2);
  ctmCompressionCodec(context.get(), CTM_CODEC_ZLIB);
  ctmCompressionLevel(context.get(), 4);
  ctmVertexPrecision(context.get(), 1.0f / static_cast<float>(1 << coordinate_bits_));
  if (CodecFailed(context.get())) return false;

  std::vector<CTMfloat> positions(vertex_count * 3);
  std::vector<CTMuint> indices(mesh.idx.begin(), mesh.idx.end());
  std::vector<CTMfloat> colors(HasColorMap(type) ? vertex_count * 4 : 0, 0.0f);
  std::vector<CTMfloat> uvs(HasUVMap(type) ? vertex_count * 2 : 0, 0.0f);
  for (size_t i = 0; i < vertex_count; ++i) {
    vertex v;
    mesh.verts.UnpackVertex(static_cast<uint32_t>(i), &v);
    positions[i * 3] = v.position.x / max_coordinate;
    positions[i * 3 + 1] = v.position.y / max_coordinate;
    positions[i * 3 + 2] = 0.0f;
    if (HasColorMap(type)) {
      for (int k = 0; k < 4; ++k) {
        if (!util::InRange(v.color[k], 0, 1)) {
          SLOG(kLogError, "Mesh colour out of the stored range");
          return false;
        }
        colors[i * 4 + k] = v.color[k];
      }
    }
    if (HasUVMap(type)) {
      for (int k = 0; k < 2; ++k) {
        if (!util::InRange(v.texture_coords[k], 0, 1)) {
          SLOG(kLogError, "Mesh texture coordinate out of the stored range");
          return false;
        }
        uvs[i * 2 + k] = v.texture_coords[k];
      }
    }
  }

  ctmDefineMesh(context.get(), positions.data(), static_cast<CTMuint>(vertex_count),
                indices.data(), static_cast<CTMuint>(triangle_count), nullptr);
  if (CodecFailed(context.get())) return false;
  if (HasColorMap(type)) {
    if (ctmAddAttribMap(context.get(), colors.data(), kColorMapName) == CTM_NONE) {
      CV_RUNTIME_ERROR("failed to add Color attribute map");
    }
  }
  if (HasUVMap(type)) {
    ctmAddUVMap(context.get(), uvs.data(), kUVMapName,
                mesh.texture != nullptr ? uri.c_str() : nullptr);
    if (CodecFailed(context.get())) return false;
  }

  std::string bytes;
  bytes.reserve(5 * vertex_count);
  ctmSaveCustom(context.get(), AppendToBytes, &bytes);
  if (CodecFailed(context.get())) return false;
  lod->set_ctm_blob(std::move(bytes));
  return true;
}

namespace {

// The arrays of a loaded mesh blob that a reader of `shader_type` uses.
struct LoadedArrays {
  const CTMfloat* positions = nullptr;
  const CTMfloat* colors = nullptr;  // null: no per-vertex colours
  const CTMfloat* uvs = nullptr;     // null: no texture coordinates
  const char* texture_file = nullptr;
  CTMuint vertex_count = 0;
};

// Loads the blob of `lod` into `context` and finds its arrays; false (logged) when the
// blob cannot be read or lacks an array the shader type needs.
bool LoadArrays(CTMcontext* context, const proto::LOD& lod, ShaderType shader_type,
                LoadedArrays* out) {
  ctmSetLimits(context, OpenCtmReadLimits());
  const std::string& blob = lod.ctm_blob();
  ctmLoadBytes(context, reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
  if (CodecFailed(context)) return false;

  out->positions = ctmGetFloatArray(context, CTM_VERTICES);
  if (CodecFailed(context)) return false;
  if (out->positions == nullptr) {
    SLOG(kLogError, "Missing vertices array");
    return false;
  }

  if (HasColorMap(shader_type)) {
    const CTMenum map = ctmGetNamedAttribMap(context, kColorMapName);
    if (map == CTM_NONE) {
      SLOG(kLogError, "Vertex colored but missing Color attribute map");
      return false;
    }
    out->colors = ctmGetFloatArray(context, map);
    if (CodecFailed(context)) return false;
    if (out->colors == nullptr) {
      SLOG(kLogError, "Invalid Color attribute map");
      return false;
    }
  }

  if (HasUVMap(shader_type)) {
    const CTMenum map = ctmGetNamedUVMap(context, kUVMapName);
    if (map == CTM_NONE) {
      SLOG(kLogError, "Textured but missing UV map");
      return false;
    }
    out->uvs = ctmGetFloatArray(context, map);
    if (CodecFailed(context)) return false;
    if (out->uvs == nullptr) {
      SLOG(kLogError, "Invalid UV map");
      return false;
    }
    out->texture_file = ctmGetUVMapString(context, map, CTM_FILE_NAME);
    if (CodecFailed(context)) return false;
  }

  out->vertex_count = ctmGetInteger(context, CTM_VERTEX_COUNT);
  return !CodecFailed(context);
}

// Colours and texture coordinates checked without branches: true when every value is
// within 0..1.
bool MapsInRange(const LoadedArrays& arrays) {
  bool all_in_range = true;
  if (arrays.colors != nullptr) {
    const CTMfloat* colors = arrays.colors;
    const size_t n = size_t{arrays.vertex_count} * 4;
    size_t i = 0;
#if defined(__SSE2__)
    // A colour is four floats, so the values go four at a time.
    __m128 in_range = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i < n; i += 4) {
      const __m128 c = _mm_loadu_ps(colors + i);
      in_range = _mm_and_ps(in_range, _mm_and_ps(_mm_cmple_ps(_mm_setzero_ps(), c),
                                                 _mm_cmple_ps(c, _mm_set1_ps(1.0f))));
    }
    all_in_range &= _mm_movemask_ps(in_range) == 0xF;
#endif
    for (; i < n; ++i) all_in_range &= (0.0f <= colors[i]) & (colors[i] <= 1.0f);
  }
  if (arrays.uvs != nullptr) {
    const CTMfloat* uvs = arrays.uvs;
    for (size_t i = 0; i < size_t{arrays.vertex_count} * 2; ++i) {
      all_in_range &= (0.0f <= uvs[i]) & (uvs[i] <= 1.0f);
    }
  }
  return all_in_range;
}

// Checks every value in vertex order (position x and y, colour, texture coordinates)
// through the logging checks, stopping at the first one out of range, and appends the
// vertices to `verts` when it is not null. False once a value is out of range.
bool CheckEachValue(const LoadedArrays& arrays, float max_coordinate,
                    const glm::vec4& uniform_color, std::vector<vertex>* verts) {
  const auto position_ok = [](float value) {
    return (0.0f <= value && value < 4096.0f) ||
           util::BoundsCheckUpperExclusive(value, 0, 4096.0f);
  };
  const auto unit_ok = [](float value) {
    return (0.0f <= value && value <= 1.0f) || util::InRange(value, 0, 1);
  };
  for (CTMuint i = 0; i < arrays.vertex_count; ++i) {
    vertex v;
    const CTMfloat* position = arrays.positions + size_t{i} * 3;
    v.position.x = position[0] * max_coordinate;
    if (!position_ok(v.position.x)) return false;
    v.position.y = position[1] * max_coordinate;
    if (!position_ok(v.position.y)) return false;
    if (arrays.colors != nullptr) {
      const CTMfloat* color = arrays.colors + size_t{i} * 4;
      v.color.r = color[0];
      if (!unit_ok(v.color.r)) return false;
      v.color.g = color[1];
      if (!unit_ok(v.color.g)) return false;
      v.color.b = color[2];
      if (!unit_ok(v.color.b)) return false;
      v.color.a = color[3];
      if (!unit_ok(v.color.a)) return false;
    } else {
      v.color = uniform_color;
    }
    if (arrays.uvs != nullptr) {
      const CTMfloat* uv = arrays.uvs + size_t{i} * 2;
      v.texture_coords.x = uv[0];
      if (!unit_ok(v.texture_coords.x)) return false;
      v.texture_coords.y = uv[1];
      if (!unit_ok(v.texture_coords.y)) return false;
    }
    if (verts != nullptr) verts->push_back(v);
  }
  return true;
}

// The loaded index list; null (logged) when there is none.
const CTMuint* LoadedIndices(CTMcontext* context, CTMuint* triangle_count) {
  const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);
  if (CodecFailed(context)) return nullptr;
  if (indices == nullptr) {
    SLOG(kLogError, "Missing index array");
    return nullptr;
  }
  *triangle_count = ctmGetInteger(context, CTM_TRIANGLE_COUNT);
  if (CodecFailed(context)) return nullptr;
  return indices;
}

// Narrows `count` indices to 16 bits. The read limits keep every index below 28000, so
// narrowing keeps it.
void NarrowIndices(const CTMuint* indices, size_t count, uint16_t* idx) {
  size_t i = 0;
#if defined(__SSE2__)
  // Below 28000, every index packs exactly through the signed 16-bit saturation.
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(idx + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i < count; ++i) idx[i] = static_cast<uint16_t>(indices[i]);
}

// The import context of this thread, made on first use; null when it cannot be made
// (logged). Its pending error is cleared.
CTMcontext* ThreadImportContext() {
  thread_local ContextPtr context(ctmNewContext(CTM_IMPORT));
  if (context == nullptr) {
    SLOG(kLogError, "%s", ctmErrorString(CTM_OUT_OF_MEMORY));
    return nullptr;
  }
  ctmGetError(context.get());
  return context.get();
}

// Drops the mesh the thread's context loaded when leaving the scope of a read.
class LoadedMeshRelease {
 public:
  explicit LoadedMeshRelease(CTMcontext* context) : context_(context) {}
  LoadedMeshRelease(const LoadedMeshRelease&) = delete;
  LoadedMeshRelease& operator=(const LoadedMeshRelease&) = delete;
  ~LoadedMeshRelease() {
    ctmClearLoadedMesh(context_);
    ctmGetError(context_);
  }

 private:
  CTMcontext* context_;
};

// Scaled positions of the mesh being packed, kept per thread between reads. A list grown
// past kKeptPositions entries is released after its read.
constexpr size_t kKeptPositions = 4096;

std::vector<glm::vec2>& PositionScratch() {
  thread_local std::vector<glm::vec2> positions;
  return positions;
}

}  // namespace

bool OpenCtmReader::Read(const proto::LOD& lod, ShaderType shader_type, uint32_t abgr_color,
                         Mesh* mesh) {
  CTMcontext* context = ThreadImportContext();
  if (context == nullptr) return false;
  const LoadedMeshRelease release_mesh(context);
  LoadedArrays arrays;
  if (!LoadArrays(context, lod, shader_type, &arrays)) return false;
  if (arrays.uvs != nullptr) {
    mesh->texture =
        std::make_unique<TextureInfo>(arrays.texture_file != nullptr ? arrays.texture_file : "");
  }

  const glm::vec4 uniform_color = UintToVec4ABGR(abgr_color);
  const float max_coordinate = GetMaxCoordinateForFormat(VertFormatForShaderType(shader_type));
  const CTMuint vertex_count = arrays.vertex_count;
  mesh->verts.reserve(mesh->verts.size() + vertex_count);
  // Colours and texture coordinates are first checked without branches, positions as
  // the vertices are written; when any value is out of range the vertices written are
  // dropped and CheckEachValue finds (and logs) the first such value.
  bool all_in_range = MapsInRange(arrays);
  if (all_in_range) {
    const size_t first = mesh->verts.size();
    mesh->verts.resize(first + vertex_count);
    vertex* out = mesh->verts.data() + first;
    for (CTMuint i = 0; i < vertex_count; ++i) {
      vertex& v = out[i];
      const CTMfloat* position = arrays.positions + size_t{i} * 3;
      const float x = position[0] * max_coordinate;
      const float y = position[1] * max_coordinate;
      all_in_range &= (0.0f <= x) & (x < 4096.0f) & (0.0f <= y) & (y < 4096.0f);
      v.position.x = x;
      v.position.y = y;
      if (arrays.colors != nullptr) {
        const CTMfloat* color = arrays.colors + size_t{i} * 4;
        v.color = glm::vec4(color[0], color[1], color[2], color[3]);
      } else {
        v.color = uniform_color;
      }
      if (arrays.uvs != nullptr) {
        const CTMfloat* uv = arrays.uvs + size_t{i} * 2;
        v.texture_coords = glm::vec2(uv[0], uv[1]);
      }
    }
    // A position out of range: the vertices go again, and the check below finds it.
    if (!all_in_range) mesh->verts.resize(first);
  }
  if (!all_in_range && !CheckEachValue(arrays, max_coordinate, uniform_color, &mesh->verts)) {
    return false;
  }

  CTMuint triangle_count = 0;
  const CTMuint* indices = LoadedIndices(context, &triangle_count);
  if (indices == nullptr) return false;
  mesh->idx.resize(size_t{triangle_count} * 3);
  NarrowIndices(indices, mesh->idx.size(), mesh->idx.data());
  return true;
}

bool OpenCtmReader::ReadOptimized(const proto::LOD& lod, ShaderType shader_type,
                                  uint32_t abgr_color, const glm::mat4& object_matrix,
                                  std::unique_ptr<OptimizedMesh>* out) {
  if (VertFormatForShaderType(shader_type) == VertFormat::uncompressed) {
    // Formats that keep whole vertices pack from a mesh.
    Mesh mesh;
    mesh.object_matrix = object_matrix;
    if (!Read(lod, shader_type, abgr_color, &mesh)) return false;
    *out = std::make_unique<OptimizedMesh>(shader_type, std::move(mesh));
    return true;
  }
  CTMcontext* context = ThreadImportContext();
  if (context == nullptr) return false;
  const LoadedMeshRelease release_mesh(context);
  LoadedArrays arrays;
  if (!LoadArrays(context, lod, shader_type, &arrays)) return false;

  const glm::vec4 uniform_color = UintToVec4ABGR(abgr_color);
  const float max_coordinate = GetMaxCoordinateForFormat(VertFormatForShaderType(shader_type));
  const CTMuint vertex_count = arrays.vertex_count;
  std::vector<glm::vec2>& positions = PositionScratch();
  struct Release {
    std::vector<glm::vec2>* positions;
    ~Release() {
      if (positions->capacity() > kKeptPositions) std::vector<glm::vec2>().swap(*positions);
    }
  } release{&positions};
  // As in Read: the maps are checked first, positions as they are scaled, and on any
  // value out of range CheckEachValue finds and logs the first.
  bool all_in_range = MapsInRange(arrays);
  rect bounds;
  if (all_in_range) {
    positions.resize(vertex_count);
    glm::vec2* p = positions.data();
    const CTMfloat* position = arrays.positions;
    // The bounds as rect::CreateBoundingRect finds them: the same comparisons in the
    // same order.
    glm::vec2 lo(position[0] * max_coordinate, position[1] * max_coordinate);
    glm::vec2 hi = lo;
    for (CTMuint i = 0; i < vertex_count; ++i, position += 3) {
      const float x = position[0] * max_coordinate;
      const float y = position[1] * max_coordinate;
      all_in_range &= (0.0f <= x) & (x < 4096.0f) & (0.0f <= y) & (y < 4096.0f);
      const glm::vec2 q(x, y);
      p[i] = q;
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    bounds = rect(lo, hi);
  }
  if (!all_in_range) {
    if (!CheckEachValue(arrays, max_coordinate, uniform_color, nullptr)) return false;
    // Every value passed the logging checks: the positions are those the loop above
    // would have written.
    positions.resize(vertex_count);
    for (CTMuint i = 0; i < vertex_count; ++i) {
      positions[i] = glm::vec2(arrays.positions[size_t{i} * 3] * max_coordinate,
                               arrays.positions[size_t{i} * 3 + 1] * max_coordinate);
    }
    bounds = rect::CreateBoundingRect(positions);
  }

  CTMuint triangle_count = 0;
  const CTMuint* indices = LoadedIndices(context, &triangle_count);
  if (indices == nullptr) return false;
  std::vector<uint16_t> idx(size_t{triangle_count} * 3);
  NarrowIndices(indices, idx.size(), idx.data());
  const float* colors = arrays.colors != nullptr ? arrays.colors : &uniform_color.r;
  const size_t color_stride = arrays.colors != nullptr ? 4 : 0;
  *out = std::make_unique<OptimizedMesh>(shader_type, positions, bounds, colors, color_stride,
                                         std::move(idx), object_matrix);
  return true;
}

}  // namespace corvane
