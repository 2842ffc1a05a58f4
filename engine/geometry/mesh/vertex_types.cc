#include "engine/geometry/mesh/vertex_types.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/util/dbg/errors.h"
#include "glm/gtc/matrix_transform.hpp"

namespace corvane {

namespace {

// A 24-bit word stored in a float's fraction.
constexpr float kWordScale = 1.0f / 16777216.0f;  // 2^-24

// Rounds half away from zero, then limits to [0, max]; NaN gives max. Every comparison
// happens in floating point, so no out-of-range float is ever converted to an integer.
// `max` is below 2^23, so max - 0.5 is exact: round(v) <= 0 exactly when v < 0.5 and
// round(v) >= max exactly when v >= max - 0.5. Between them the integer part is exact,
// and so is the fraction v - t (t <= v < t + 1).
inline uint32_t RoundAndClamp(float v, uint32_t max) {
  if (!(v >= 0.5f)) return std::isnan(v) ? max : 0;
  if (v >= static_cast<float>(max) - 0.5f) return max;
  uint32_t t = static_cast<uint32_t>(v);
  if (v - static_cast<float>(t) >= 0.5f) ++t;
  return t;
}

// Limits to [0, max] without rounding; NaN gives max.
float ClampCoordinate(float v, float max) {
  if (std::isnan(v)) return max;
  if (v < 0) return 0;
  if (v > max) return max;
  return v;
}

float Fract(float v) { return v - std::trunc(v); }

float WordToFloat(uint32_t word) { return static_cast<float>(word) * kWordScale; }

constexpr float kMax12 = 4095.0f;

}  // namespace

VertFormat VertFormatForShaderType(ShaderType type) {
  switch (type) {
    case VertexColored:
      return VertFormat::x11a7r6y11g7b6;
    case Textured:
      return VertFormat::uncompressed;
    default:
      return VertFormat::x12y12;
  }
}

float GetMaxCoordinateForFormat(VertFormat format) {
  switch (format) {
    case VertFormat::x32y32:
    case VertFormat::x12y12:
    case VertFormat::uncompressed:
      return 4095.0f;
    case VertFormat::x11a7r6y11g7b6:
      return 2047.0f;
  }
  CV_EXPECT(false);
  return 0;
}

int CoordinateBitsForFormat(VertFormat format) {
  return format == VertFormat::x11a7r6y11g7b6 ? 11 : 12;
}

glm::mat4 ComputePackingTransform(const rect& bounds, VertFormat format) {
  float m = GetMaxCoordinateForFormat(format);
  // A flat extent (all points on one line or at one point) counts as 1: its points map
  // to the middle of the square and the transform stays invertible.
  float width = bounds.Width() != 0 ? bounds.Width() : 1.0f;
  float height = bounds.Height() != 0 ? bounds.Height() : 1.0f;
  glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(m / 2, m / 2, 0));
  t = glm::scale(t, glm::vec3(m / width, m / height, 1));
  return glm::translate(t, glm::vec3(-bounds.Center(), 0));
}

float PackFloat12x12(glm::vec2 v) {
  uint32_t x = RoundAndClamp(v.x, 4095);
  uint32_t y = RoundAndClamp(v.y, 4095);
  return WordToFloat((x << 12) | y);
}

glm::vec2 UnpackFloat12x12(float f) {
  return glm::vec2(std::floor(Fract(f) * 4096.0f), Fract(f * 4096.0f) * 4096.0f);
}

namespace {

#if defined(__SSE2__)
// RoundAndClamp on four lanes at once, with the same comparisons in the same floating
// point: below 0.5 (or NaN) gives 0 (or max), from max - 0.5 on gives max, and between
// them the truncated value goes up by one when the fraction is at least 0.5.
inline __m128i RoundAndClamp4(__m128 v, __m128 max) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 at_least_half = _mm_cmpge_ps(v, half);  // false for NaN
  const __m128 nan = _mm_cmpunord_ps(v, v);
  const __m128 high = _mm_cmpge_ps(v, _mm_sub_ps(max, half));
  const __m128i t = _mm_cvttps_epi32(v);
  const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(t)), half);
  const __m128i rounded = _mm_sub_epi32(t, _mm_castps_si128(up));
  const __m128i keep = _mm_castps_si128(_mm_andnot_ps(high, at_least_half));
  const __m128i to_max = _mm_castps_si128(_mm_or_ps(high, nan));
  return _mm_or_si128(_mm_and_si128(rounded, keep),
                      _mm_and_si128(_mm_cvttps_epi32(max), to_max));
}

inline glm::vec2 PackFields(const glm::vec4& color, const glm::vec2& position) {
  // Lanes (x, y, a, g) and (r, b): the channel scaling is the same float product as in
  // the one-at-a-time form.
  const __m128 first =
      _mm_mul_ps(_mm_setr_ps(position.x, position.y, color.a, color.g),
                 _mm_setr_ps(1.0f, 1.0f, 127.0f, 127.0f));
  const __m128 second = _mm_mul_ps(_mm_setr_ps(color.r, color.b, 0.0f, 0.0f),
                                   _mm_setr_ps(63.0f, 63.0f, 63.0f, 63.0f));
  alignas(16) uint32_t w[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(w),
                  RoundAndClamp4(first, _mm_setr_ps(2047.0f, 2047.0f, 127.0f, 127.0f)));
  _mm_store_si128(reinterpret_cast<__m128i*>(w + 4),
                  RoundAndClamp4(second, _mm_set1_ps(63.0f)));
  return glm::vec2(WordToFloat((w[0] << 13) | (w[2] << 6) | w[4]),
                   WordToFloat((w[1] << 13) | (w[3] << 6) | w[5]));
}
#else
inline glm::vec2 PackFields(const glm::vec4& color, const glm::vec2& position) {
  uint32_t x = RoundAndClamp(position.x, 2047);
  uint32_t y = RoundAndClamp(position.y, 2047);
  uint32_t a = RoundAndClamp(color.a * 127.0f, 127);
  uint32_t r = RoundAndClamp(color.r * 63.0f, 63);
  uint32_t g = RoundAndClamp(color.g * 127.0f, 127);
  uint32_t b = RoundAndClamp(color.b * 63.0f, 63);
  return glm::vec2(WordToFloat((x << 13) | (a << 6) | r), WordToFloat((y << 13) | (g << 6) | b));
}
#endif

}  // namespace

glm::vec2 PackVertexFields(const glm::vec4& color, const glm::vec2& position) {
  return PackFields(color, position);
}

void UnpackVertexFields(const glm::vec2& p, glm::vec4* color, glm::vec2* position) {
  position->x = std::floor(Fract(p.x) * 2048.0f);
  color->a = std::floor(Fract(p.x * 2048.0f) * 128.0f) / 127.0f;
  color->r = std::floor(Fract(p.x * 262144.0f) * 64.0f) / 63.0f;
  position->y = std::floor(Fract(p.y) * 2048.0f);
  color->g = std::floor(Fract(p.y * 2048.0f) * 128.0f) / 127.0f;
  color->b = std::floor(Fract(p.y * 262144.0f) * 64.0f) / 63.0f;
}

size_t PackedVerts::size() const {
  switch (format_) {
    case VertFormat::x12y12:
      return floats_.size();
    case VertFormat::x32y32:
    case VertFormat::x11a7r6y11g7b6:
      return float_pairs_.size();
    case VertFormat::uncompressed:
      return vertices_.size();
  }
  CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(format_));
}

bool PackedVerts::empty() const {
  switch (format_) {
    case VertFormat::x12y12:
      return floats_.empty();
    case VertFormat::x32y32:
    case VertFormat::x11a7r6y11g7b6:
      return float_pairs_.empty();
    case VertFormat::uncompressed:
      return vertices_.empty();
  }
  CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(format_));
}

void PackedVerts::UnpackVertex(uint32_t idx, vertex* out) const {
  if (static_cast<uint32_t>(format_) > static_cast<uint32_t>(VertFormat::uncompressed)) {
    CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(format_));
  }
  CV_EXPECT(idx < size());
  switch (format_) {
    case VertFormat::x32y32:
      out->position = float_pairs_[idx];
      return;
    case VertFormat::x12y12:
      out->position = UnpackFloat12x12(floats_[idx]);
      return;
    case VertFormat::x11a7r6y11g7b6:
      UnpackVertexFields(float_pairs_[idx], &out->color, &out->position);
      return;
    case VertFormat::uncompressed:
      *out = vertices_[idx];
      return;
  }
  CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(format_));
}

void PackedVerts::ClearCpuData() {
  std::vector<float>().swap(floats_);
  std::vector<glm::vec2>().swap(float_pairs_);
  std::vector<vertex>().swap(vertices_);
}

// Fills PackedVerts from vertex fields.
struct PackedVertsBuilder {
// Where the packer reads each vertex's position (x, y) and colour (r, g, b, a): float
// rows a stride apart. A colour stride of 0 gives every vertex the same colour.
// `whole` holds the full vertices, needed only by the uncompressed format.
struct FieldSource {
  const float* positions;
  size_t position_stride;
  const float* colors;
  size_t color_stride;
  const vertex* whole;

  const float* Position(size_t i) const { return positions + i * position_stride; }
  const float* Color(size_t i) const { return colors + i * color_stride; }
};

// `format` is one of the four known formats.
static PackedVerts Pack(const FieldSource& source, size_t count, const glm::mat4& transform,
                        VertFormat format) {
  PackedVerts out;
  out.format_ = format;
  switch (format) {
    case VertFormat::x12y12:
      out.floats_.reserve(count);
      break;
    case VertFormat::x32y32:
    case VertFormat::x11a7r6y11g7b6:
      out.float_pairs_.reserve(count);
      break;
    case VertFormat::uncompressed:
      out.vertices_.reserve(count);
      break;
  }
  // transform * vec4(x, y, 1, 1), x and y only, added up in the order of the matrix
  // product: (c0 * x + c1 * y) + (c2 + c3).
  const glm::vec4& c0 = transform[0];
  const glm::vec4& c1 = transform[1];
  const glm::vec2 offset(glm::vec2(transform[2]) + glm::vec2(transform[3]));
  const auto map = [&](size_t i) {
    const float* p = source.Position(i);
    return glm::vec2((c0.x * p[0] + c1.x * p[1]) + offset.x,
                     (c0.y * p[0] + c1.y * p[1]) + offset.y);
  };
  const auto color = [&](size_t i) {
    const float* c = source.Color(i);
    return glm::vec4(c[0], c[1], c[2], c[3]);
  };
  if (format == VertFormat::x11a7r6y11g7b6) {
    out.float_pairs_.resize(count);
    glm::vec2* pairs = out.float_pairs_.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Four vertices at a time, each lane computed with the same float operations in the
    // same order as PackFields on one vertex.
    const __m128 c0x = _mm_set1_ps(c0.x);
    const __m128 c0y = _mm_set1_ps(c0.y);
    const __m128 c1x = _mm_set1_ps(c1.x);
    const __m128 c1y = _mm_set1_ps(c1.y);
    const __m128 offset_x = _mm_set1_ps(offset.x);
    const __m128 offset_y = _mm_set1_ps(offset.y);
    const __m128 max11 = _mm_set1_ps(2047.0f);
    const __m128 max7 = _mm_set1_ps(127.0f);
    const __m128 max6 = _mm_set1_ps(63.0f);
    const __m128 word_scale = _mm_set1_ps(kWordScale);
    const auto pair = [&](size_t k) {
      return reinterpret_cast<const __m64*>(source.Position(k));
    };
    for (; i + 4 <= count; i += 4) {
      // Positions as (x, y) pairs, colours as whole rows, turned into lanes per field.
      const __m128 xy01 =
          _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(i)), pair(i + 1));
      const __m128 xy23 =
          _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(i + 2)), pair(i + 3));
      const __m128 x = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 y = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 px = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0x, x), _mm_mul_ps(c1x, y)), offset_x);
      const __m128 py = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0y, x), _mm_mul_ps(c1y, y)), offset_y);
      __m128 r = _mm_loadu_ps(source.Color(i));
      __m128 g = _mm_loadu_ps(source.Color(i + 1));
      __m128 b = _mm_loadu_ps(source.Color(i + 2));
      __m128 a = _mm_loadu_ps(source.Color(i + 3));
      _MM_TRANSPOSE4_PS(r, g, b, a);
      const __m128i word_x =
          _mm_or_si128(_mm_or_si128(_mm_slli_epi32(RoundAndClamp4(px, max11), 13),
                                    _mm_slli_epi32(RoundAndClamp4(_mm_mul_ps(a, max7), max7), 6)),
                       RoundAndClamp4(_mm_mul_ps(r, max6), max6));
      const __m128i word_y =
          _mm_or_si128(_mm_or_si128(_mm_slli_epi32(RoundAndClamp4(py, max11), 13),
                                    _mm_slli_epi32(RoundAndClamp4(_mm_mul_ps(g, max7), max7), 6)),
                       RoundAndClamp4(_mm_mul_ps(b, max6), max6));
      // The words are below 2^24, so the signed conversion is exact.
      const __m128 fx = _mm_mul_ps(_mm_cvtepi32_ps(word_x), word_scale);
      const __m128 fy = _mm_mul_ps(_mm_cvtepi32_ps(word_y), word_scale);
      _mm_storeu_ps(&pairs[i].x, _mm_unpacklo_ps(fx, fy));
      _mm_storeu_ps(&pairs[i + 2].x, _mm_unpackhi_ps(fx, fy));
    }
#endif
    for (; i < count; ++i) pairs[i] = PackFields(color(i), map(i));
    return out;
  }
  for (size_t i = 0; i < count; ++i) {
    const glm::vec2 p = map(i);
    switch (format) {
      case VertFormat::x32y32:
        out.float_pairs_.emplace_back(ClampCoordinate(p.x, kMax12), ClampCoordinate(p.y, kMax12));
        break;
      case VertFormat::x12y12:
        out.floats_.push_back(PackFloat12x12(p));
        break;
      case VertFormat::x11a7r6y11g7b6:
        out.float_pairs_.push_back(PackFields(color(i), p));
        break;
      case VertFormat::uncompressed:
        out.vertices_.push_back(source.whole[i]);
        out.vertices_.back().position =
            glm::vec2(ClampCoordinate(p.x, kMax12), ClampCoordinate(p.y, kMax12));
        break;
    }
  }
  return out;
}
};

PackedVerts PackVerts(const std::vector<vertex>& verts, const glm::mat4& transform,
                      VertFormat format) {
  if (static_cast<uint32_t>(format) > static_cast<uint32_t>(VertFormat::uncompressed)) {
    CV_RUNTIME_ERROR("Unknown format %d", static_cast<int>(format));
  }
  constexpr size_t kVertexStride = sizeof(vertex) / sizeof(float);
  const vertex* data = verts.data();
  const PackedVertsBuilder::FieldSource source{
      data != nullptr ? &data->position.x : nullptr, kVertexStride,
      data != nullptr ? &data->color.r : nullptr, kVertexStride, data};
  return PackedVertsBuilder::Pack(source, verts.size(), transform, format);
}

PackedVerts PackPositions(const glm::vec2* positions, const float* colors, size_t color_stride,
                          size_t count, const glm::mat4& transform, VertFormat format) {
  if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(VertFormat::uncompressed)) {
    CV_RUNTIME_ERROR("Unsupported format %d", static_cast<int>(format));
  }
  const PackedVertsBuilder::FieldSource source{&positions->x, 2, colors, color_stride, nullptr};
  return PackedVertsBuilder::Pack(source, count, transform, format);
}

}  // namespace corvane
