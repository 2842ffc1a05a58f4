// The body coders of the mesh codec: RAW (plain arrays), MG1 (lossless floats with
// delta-coded triangles) and MG2 (vertices quantised on a grid).

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {

namespace {

// Turns the mesh held in a context into one of three body layouts and back, as a run of sections
// that start with a tag word. A reader walks the sections in the order its writer emits them and
// returns false at the first step that fails. RAW and MG1 keep the vertex order. MG2 sorts
// vertices by grid cell, and that order then governs its triangles, normals and maps. MG2 normals
// are stored relative to normals computed from the decoded positions and triangles, so both sides
// need those two before the normal section.
constexpr CTMuint kTagIndx = CtmFourCC("INDX");
constexpr CTMuint kTagVert = CtmFourCC("VERT");
constexpr CTMuint kTagNorm = CtmFourCC("NORM");
constexpr CTMuint kTagTexc = CtmFourCC("TEXC");
constexpr CTMuint kTagAttr = CtmFourCC("ATTR");
constexpr CTMuint kTagMg2h = CtmFourCC("MG2H");
constexpr CTMuint kTagGidx = CtmFourCC("GIDX");

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.57079632679489661923f;
// Start value for the previous cell in the vertex coders. A real cell with this number does no
// harm, because the delta carried from before the first vertex is 0.
constexpr CTMuint kNoCell = 0x7FFFFFFF;

// Word arrays a load needs only while it runs, kept per thread between loads. An array
// grown past kKeptScratchWords is released when the load is done with it.
constexpr size_t kKeptScratchWords = 16 * 1024;

// The vertex and cell arrays are in use at the same time during an MG2 load, so they need separate
// slots. The last enumerator is the array size and must stay last.
enum ScratchWords { kScratchVertices, kScratchCells, kScratchMap, kScratchCount };

// The arrays belong to the calling thread, so loads on different threads do not share them. A
// caller gets whatever the previous use left behind and must size and fill the array before
// reading it.
std::vector<CTMuint>& Scratch(ScratchWords which) {
  thread_local std::vector<CTMuint> scratch[kScratchCount];
  return scratch[which];
}

// Releases a scratch array on leaving the scope when it grew past the kept size.
class ScratchTrim {
 public:
  // Keeps a bare pointer, so the array must outlive this object. The thread-local scratch arrays
  // do.
  explicit ScratchTrim(std::vector<CTMuint>* words) : words_(words) {}
  ScratchTrim(const ScratchTrim&) = delete;
  ScratchTrim& operator=(const ScratchTrim&) = delete;
  ~ScratchTrim() {
    // Tests capacity rather than size, so an array that grew and later shrank is released too. The
    // swap with an empty temporary gives the storage back, which clear() would not do. The limit
    // is 16384 words, or 64 KiB.
    if (words_->capacity() > kKeptScratchWords) std::vector<CTMuint>().swap(*words_);
  }

 private:
  std::vector<CTMuint>* words_;
};

// A limit of 0 means unlimited, so it becomes the largest 32-bit length before it is passed to the
// string reader.
CTMuint StringLimit(const CTMcontext& context) {
  return context.limits.maxStringLength != 0 ? context.limits.maxStringLength : 0xFFFFFFFFu;
}

// Consumes one word whether or not it matches, so a section cannot be probed for and then skipped.
// A wrong tag ends the load.
bool ExpectTag(CTMcontext* context, CTMuint tag) {
  CTMuint word = 0;
  if (!CtmReadUint(context, &word)) return false;
  if (word != tag) {
    context->error = CTM_BAD_FORMAT;
    return false;
  }
  return true;
}

// Copies the bit pattern instead of converting the number: 1.0f gives 0x3F800000. Negative zero
// and NaN survive the trip through a packed record this way.
CTMuint FloatBits(CTMfloat value) {
  CTMuint bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

CTMfloat BitsFloat(CTMuint bits) {
  CTMfloat value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Floats as words for a packed record.
bool WritePackedFloats(CTMcontext* context, const CTMfloat* values, CTMuint count,
                       CTMuint size) {
  // The product is formed in 64 bits, so a large count times the record size cannot wrap before
  // the allocation check sees it.
  std::vector<CTMuint> words;
  if (!CtmAllocateArray(context, uint64_t{count} * size, &words)) return false;
  for (size_t i = 0; i < words.size(); ++i) words[i] = FloatBits(values[i]);
  return CtmWritePacked(context, words.data(), count, size, false);
}

bool ReadPackedFloats(CTMcontext* context, CTMuint count, CTMuint size,
                      std::vector<CTMfloat>* values) {
  std::vector<CTMuint> words;
  if (!CtmReadPacked(context, count, size, false, &words)) return false;
  // The words and the floats exist side by side here, so a packed float array needs twice its
  // final size while it is being read.
  if (!CtmAllocateArray(context, words.size(), values)) return false;
  for (size_t i = 0; i < words.size(); ++i) (*values)[i] = BitsFloat(words[i]);
  return true;
}

// `count` floats read one by one.
bool ReadRawFloats(CTMcontext* context, uint64_t count, std::vector<CTMfloat>* values) {
  std::vector<uint8_t> bytes;
  // The element count is checked before any bytes are requested, so a declared count over the
  // limits fails before the block is read.
  if (!CtmAllowArray(context, count, 4)) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  if (!CtmReadBlock(context, count * 4, &bytes)) return false;
  if (!CtmAllocateArray(context, count, values)) return false;
  for (size_t i = 0; i < values->size(); ++i) {
    // Builds the word from little-endian bytes, whatever the byte order of the machine. The bytes
    // 00 00 80 3F give 0x3F800000, which is 1.0f.
    const uint8_t* b = &bytes[i * 4];
    (*values)[i] = BitsFloat(static_cast<CTMuint>(b[0]) | (static_cast<CTMuint>(b[1]) << 8) |
                             (static_cast<CTMuint>(b[2]) << 16) |
                             (static_cast<CTMuint>(b[3]) << 24));
  }
  return true;
}

void WriteRawFloats(CTMcontext* context, const CTMfloat* values, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) CtmWriteFloat(context, values[i]);
}

// Adopts a loaded array as the context's own.
void AdoptVertices(CTMcontext* context, std::vector<CTMfloat>* values) {
  // The swap hands over the storage without a copy and leaves the context's former array in the
  // caller's vector. The raw pointer must be set after it, since it has to refer to the new
  // storage.
  context->ownedVertices.swap(*values);
  context->vertices = context->ownedVertices.data();
}
void AdoptIndices(CTMcontext* context, std::vector<CTMuint>* values) {
  context->ownedIndices.swap(*values);
  context->indices = context->ownedIndices.data();
}
void AdoptNormals(CTMcontext* context, std::vector<CTMfloat>* values) {
  context->ownedNormals.swap(*values);
  context->normals = context->ownedNormals.data();
}
// Same hand-over as for the mesh arrays, but into one map node. The readers call it last, so a
// node whose section failed part way gets no values pointer here.
void AdoptMap(CTMfloatmap* map, std::vector<CTMfloat>* values) {
  map->owned.swap(*values);
  map->values = map->owned.data();
}

// Triangles rotated to start at their smallest index and sorted by first, then second
// index.
void SortTriangles(CTMuint* indices, CTMuint triangleCount) {
  // Lets std::sort move three indices as one element. The assertion guards the cast below, which
  // relies on there being no padding.
  struct Triangle {
    CTMuint v[3];
  };
  static_assert(sizeof(Triangle) == 3 * sizeof(CTMuint), "triangles are packed");
  Triangle* triangles = reinterpret_cast<Triangle*>(indices);
  // Rotation has to come first, because the sort compares the smallest index of each triangle.
  for (CTMuint i = 0; i < triangleCount; ++i) CtmRotateTriangle(triangles[i].v);
  // Ascending first indices keep the later differences small. The third index is not compared, so
  // triangles that tie on the first two may end up in either order.
  std::sort(triangles, triangles + triangleCount, [](const Triangle& a, const Triangle& b) {
    return a.v[0] != b.v[0] ? a.v[0] < b.v[0] : a.v[1] < b.v[1];
  });
}

struct Vec3 {
  float x, y, z;
};

Vec3 Sub(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Per-vertex smooth normals: the sum of the unit normals of the adjacent triangles,
// normalised. Every index must be below `vertexCount`.
void SmoothNormals(const CTMfloat* vertices, CTMuint vertexCount, const CTMuint* indices,
                   CTMuint triangleCount, std::vector<CTMfloat>* normals) {
  // Zeroes the sums, which the triangle loop then adds to. A vertex that no triangle uses keeps a
  // zero normal.
  normals->assign(size_t{vertexCount} * 3, 0.0f);
  for (CTMuint t = 0; t < triangleCount; ++t) {
    const CTMuint a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
    Vec3 n = Cross(Sub(&vertices[b * 3], &vertices[a * 3]),
                   Sub(&vertices[c * 3], &vertices[a * 3]));
    const float length = Length(n);
    // A triangle with almost no area has no usable direction. Its tiny cross product is added as
    // it is, instead of being divided by a length near 0.
    if (length > 1e-10f) n = Scale(n, 1.0f / length);
    // All three corners get the same unit vector, so a large triangle weighs no more than a small
    // one. Float sums depend on the order of addition, and the MG2 writer and reader both pass the
    // sorted triangles.
    for (CTMuint v : {a, b, c}) {
      (*normals)[v * 3] += n.x;
      (*normals)[v * 3 + 1] += n.y;
      (*normals)[v * 3 + 2] += n.z;
    }
  }
  for (CTMuint v = 0; v < vertexCount; ++v) {
    Vec3 n = {(*normals)[v * 3], (*normals)[v * 3 + 1], (*normals)[v * 3 + 2]};
    const float length = Length(n);
    if (length > 1e-10f) n = Scale(n, 1.0f / length);
    (*normals)[v * 3] = n.x;
    (*normals)[v * 3 + 1] = n.y;
    (*normals)[v * 3 + 2] = n.z;
  }
}

// The orthonormal basis (X, Y, Z) around a unit normal z.
void NormalBasis(const Vec3& z, Vec3* x, Vec3* y) {
  // This vector is perpendicular to z: the dot product is -z.y*z.x + (z.x - z.z)*z.y + z.y*z.z,
  // which is 0. For z = (0, 0, 1) it is (0, -1, 0), and the cross product then gives y = (1, 0,
  // 0). The MG2 writer and reader share this basis, so a change here changes what stored angles
  // mean.
  Vec3 b = {-z.y, z.x - z.z, z.y};
  // The third component is the negative of the first, so the squared length reduces to twice the
  // first square plus the second.
  const float length =
      std::sqrt(static_cast<float>(2.0 * b.x * b.x + static_cast<double>(b.y * b.y)));
  // Skips the division when the vector vanishes, as it does for a zero smooth normal. Both axes
  // are then zero instead of NaN.
  if (length > 1e-20f) b = Scale(b, 1.0f / length);
  *x = b;
  *y = Cross(z, b);
}

// A new map node at the end of `maps`, made as its section is read; null (with
// CTM_OUT_OF_MEMORY) when it cannot be made.
CTMfloatmap* NewMap(CTMcontext* context, std::vector<CTMfloatmap>* maps) {
  // Checked for one node at a time, so a large declared map count costs nothing until the sections
  // are actually read.
  if (!CtmAllowAllocation(*context, sizeof(CTMfloatmap))) {
    context->error = CTM_OUT_OF_MEMORY;
    return nullptr;
  }
  try {
    // Growing the vector may move the nodes made earlier. The readers therefore use the returned
    // pointer within one pass of their loop and do not keep it.
    maps->emplace_back();
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return nullptr;
  }
  return &maps->back();
}

// ---- Map sections --------------------------------------------------

bool ReadMapHeader(CTMcontext* context, CTMfloatmap* map, bool withFileName) {
  // UV maps carry a second string, the file name, and attribute maps do not. Passing the wrong
  // flag would take payload bytes for a string length or the other way round.
  if (!CtmReadString(context, &map->name, StringLimit(*context))) return false;
  if (withFileName && !CtmReadString(context, &map->fileName, StringLimit(*context))) {
    return false;
  }
  return true;
}

}  // namespace

// Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2.
int32_t CtmRound(CTMfloat value) {
  const float rounded = std::floor(value + 0.5f);
  // NaN is the one value that differs from itself. It maps to 0, since converting it to an integer
  // is undefined.
  if (!(rounded == rounded)) return 0;
  // The bound is 2^31, which a float holds exactly, while INT32_MAX has no exact float. The lower
  // bound is tested with a strict comparison because -2^31 itself fits.
  if (rounded >= 2147483648.0f) return INT32_MAX;
  if (rounded < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// ---- RAW ----------------------------------------------------------------------------

bool CtmWriteRawBody(CTMcontext* context) {
  CtmWriteUint(context, kTagIndx);
  // The counter is 64 bits wide because three times a 32-bit triangle count can exceed 32 bits.
  for (uint64_t i = 0; i < uint64_t{context->triangleCount} * 3; ++i) {
    CtmWriteUint(context, context->indices[i]);
  }
  CtmWriteUint(context, kTagVert);
  WriteRawFloats(context, context->vertices, uint64_t{context->vertexCount} * 3);
  // The section is left out when there are no normals. Nothing in the body says so, and the reader
  // goes by the context's loadNormals instead.
  if (context->normals != nullptr) {
    CtmWriteUint(context, kTagNorm);
    WriteRawFloats(context, context->normals, uint64_t{context->vertexCount} * 3);
  }
  for (const CTMfloatmap& map : context->uvMaps) {
    CtmWriteUint(context, kTagTexc);
    CtmWriteString(context, map.name);
    CtmWriteString(context, map.fileName);
    WriteRawFloats(context, map.values, uint64_t{context->vertexCount} * 2);
  }
  for (const CTMfloatmap& map : context->attribMaps) {
    CtmWriteUint(context, kTagAttr);
    CtmWriteString(context, map.name);
    WriteRawFloats(context, map.values, uint64_t{context->vertexCount} * 4);
  }
  return true;
}

bool CtmReadRawBody(CTMcontext* context) {
  const CTMuint v = context->vertexCount;
  std::vector<CTMfloat> floats;
  if (!ExpectTag(context, kTagIndx)) return false;
  // Indices are fetched through the float reader, which handles any 32-bit little-endian words.
  // The loop below turns them back bit for bit, with no numeric conversion.
  if (!ReadRawFloats(context, uint64_t{context->triangleCount} * 3, &floats)) return false;
  std::vector<CTMuint> indices;
  if (!CtmAllocateArray(context, floats.size(), &indices)) return false;
  for (size_t i = 0; i < floats.size(); ++i) indices[i] = FloatBits(floats[i]);
  AdoptIndices(context, &indices);
  if (!ExpectTag(context, kTagVert) || !ReadRawFloats(context, uint64_t{v} * 3, &floats)) {
    return false;
  }
  AdoptVertices(context, &floats);
  if (context->loadNormals) {
    if (!ExpectTag(context, kTagNorm) || !ReadRawFloats(context, uint64_t{v} * 3, &floats)) {
      return false;
    }
    AdoptNormals(context, &floats);
  }
  // The map counts are known before the body is read, so these loops expect exactly that many
  // sections, UV maps before attribute maps.
  for (CTMuint i = 0; i < context->loadUVMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->uvMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagTexc) || !ReadMapHeader(context, &map, true) ||
        !ReadRawFloats(context, uint64_t{v} * 2, &floats)) {
      return false;
    }
    AdoptMap(&map, &floats);
  }
  for (CTMuint i = 0; i < context->loadAttribMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->attribMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagAttr) || !ReadMapHeader(context, &map, false) ||
        !ReadRawFloats(context, uint64_t{v} * 4, &floats)) {
      return false;
    }
    AdoptMap(&map, &floats);
  }
  return true;
}

// ---- MG1 ----------------------------------------------------------------------------

bool CtmWriteMg1Body(CTMcontext* context) {
  const CTMuint v = context->vertexCount;
  {
    std::vector<CTMuint> indices;
    // Sorting and delta coding work in place, so they run on a copy and leave the caller's arrays
    // alone. The inner scope frees the copy before the float arrays are packed.
    if (!CtmAllocateArray(context, uint64_t{context->triangleCount} * 3, &indices)) {
      return false;
    }
    std::copy(context->indices, context->indices + indices.size(), indices.begin());
    // The sort changes the order of the triangles and which corner comes first. A loaded mesh has
    // the same triangles with the same winding, but not in the order they were defined.
    SortTriangles(indices.data(), context->triangleCount);
    CtmMakeIndexDeltas(indices.data(), context->triangleCount);
    CtmWriteUint(context, kTagIndx);
    if (!CtmWritePacked(context, indices.data(), context->triangleCount, 3, false)) {
      return false;
    }
  }
  CtmWriteUint(context, kTagVert);
  // Positions go out as three times as many one-word records, while normals use one three-word
  // record per vertex. The reader has to ask for the same shapes.
  if (!WritePackedFloats(context, context->vertices, v * 3, 1)) return false;
  if (context->normals != nullptr) {
    CtmWriteUint(context, kTagNorm);
    if (!WritePackedFloats(context, context->normals, v, 3)) return false;
  }
  for (const CTMfloatmap& map : context->uvMaps) {
    CtmWriteUint(context, kTagTexc);
    CtmWriteString(context, map.name);
    CtmWriteString(context, map.fileName);
    if (!WritePackedFloats(context, map.values, v, 2)) return false;
  }
  for (const CTMfloatmap& map : context->attribMaps) {
    CtmWriteUint(context, kTagAttr);
    CtmWriteString(context, map.name);
    if (!WritePackedFloats(context, map.values, v, 4)) return false;
  }
  return true;
}

bool CtmReadMg1Body(CTMcontext* context) {
  const CTMuint v = context->vertexCount;
  std::vector<CTMuint> indices;
  if (!ExpectTag(context, kTagIndx) ||
      !CtmReadPacked(context, context->triangleCount, 3, false, &indices)) {
    return false;
  }
  // The payload holds differences, so it must be turned into absolute indices before the context
  // exposes it.
  CtmRestoreIndices(indices.data(), context->triangleCount);
  AdoptIndices(context, &indices);
  std::vector<CTMfloat> floats;
  if (!ExpectTag(context, kTagVert) || !ReadPackedFloats(context, v * 3, 1, &floats)) {
    return false;
  }
  AdoptVertices(context, &floats);
  if (context->loadNormals) {
    if (!ExpectTag(context, kTagNorm) || !ReadPackedFloats(context, v, 3, &floats)) {
      return false;
    }
    AdoptNormals(context, &floats);
  }
  for (CTMuint i = 0; i < context->loadUVMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->uvMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagTexc) || !ReadMapHeader(context, &map, true) ||
        !ReadPackedFloats(context, v, 2, &floats)) {
      return false;
    }
    AdoptMap(&map, &floats);
  }
  for (CTMuint i = 0; i < context->loadAttribMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->attribMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagAttr) || !ReadMapHeader(context, &map, false) ||
        !ReadPackedFloats(context, v, 4, &floats)) {
      return false;
    }
    AdoptMap(&map, &floats);
  }
  return true;
}

// ---- MG2 ----------------------------------------------------------------------------

void CtmSetupGrid(const CTMfloat* vertices, CTMuint count, CtmGrid* grid) {
  // Starts from the first vertex, so the mesh must have at least one.
  for (int k = 0; k < 3; ++k) grid->min[k] = grid->max[k] = vertices[k];
  for (CTMuint i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      const CTMfloat value = vertices[i * 3 + k];
      if (value < grid->min[k]) {
        grid->min[k] = value;
      } else if (value > grid->max[k]) {
        grid->max[k] = value;
      }
    }
  }
  CTMfloat extent[3];
  for (int k = 0; k < 3; ++k) extent[k] = grid->max[k] - grid->min[k];
  const CTMfloat sum = extent[0] + extent[1] + extent[2];
  // Shares about 100 times the vertex count in cells among the axes by their extent. Ten vertices
  // give a wanted figure of about 10. Extents of 5, 2 and 1 take shares of 0.625, 0.25 and 0.125,
  // which round up to 7, 3 and 2 cells.
  if (sum > 1e-30f) {
    const CTMfloat inverse = 1.0f / sum;
    const CTMfloat wanted = std::pow(100.0f * static_cast<CTMfloat>(count), 1.0f / 3.0f);
    for (int k = 0; k < 3; ++k) {
      const CTMfloat cells = std::ceil(wanted * (extent[k] * inverse));
      // Saturated: an infinite extent makes the factor NaN.
      CTMuint division = 0;
      if (cells >= 4294967296.0f) {
        division = 0xFFFFFFFFu;
      } else if (cells >= 1.0f) {
        division = static_cast<CTMuint>(cells);
      }
      // A flat axis has an extent of 0 and would get no cells. It gets one, because the divisions
      // are used as divisors.
      grid->division[k] = division == 0 ? 1 : division;
    }
  } else {
    // Reached when all the points practically coincide, or when the sum is NaN.
    for (int k = 0; k < 3; ++k) grid->division[k] = 4;
  }
  for (int k = 0; k < 3; ++k) {
    // A flat axis ends up with a cell size of 0, which CtmPointToGridIndex has to cope with.
    grid->size[k] = extent[k] / static_cast<CTMfloat>(grid->division[k]);
  }
}

CTMuint CtmPointToGridIndex(const CtmGrid& grid, const CTMfloat* point) {
  CTMuint cell[3];
  for (int k = 0; k < 3; ++k) {
    const CTMfloat q = (point[k] - grid.min[k]) / grid.size[k];
    const CTMfloat top = static_cast<CTMfloat>(grid.division[k]);
    // NaN (a flat axis divides 0 by 0) and anything at or past the top go to the last
    // cell.
    if (!(q < top)) {
      // The largest coordinate lands exactly on the upper bound: with 7 cells it gives 7, one past
      // the last cell, and so goes to cell 6.
      cell[k] = grid.division[k] - 1;
    } else {
      const CTMfloat below = std::floor(q);
      // Rounding can put a point slightly below the minimum, and converting a negative float to
      // unsigned is undefined, so it goes to cell 0.
      cell[k] = below > 0.0f ? static_cast<CTMuint>(below) : 0;
    }
  }
  // x varies fastest, then y, then z. With divisions 7, 3 and 2, cell (2, 1, 1) has the index 2 +
  // 7 * (1 + 3 * 1) = 30.
  return cell[0] + grid.division[0] * (cell[1] + grid.division[1] * cell[2]);
}

namespace {

// The lower corner of cell `index`; CtmGridIndexToPoint, inlined where cells are
// turned into points one after another.
inline void CellCorner(const CtmGrid& grid, CTMuint index, CTMfloat* point) {
  // Undoes the index sum by division. For index 30 with divisions 7, 3 and 2, a plane has 21
  // cells, so z is 1 with 9 left over, y is 1 and x is 2. The zero tests matter because this
  // 32-bit product can wrap to 0.
  const CTMuint plane = grid.division[0] * grid.division[1];
  const CTMuint cz = plane != 0 ? index / plane : 0;
  const CTMuint rest = index - cz * plane;
  const CTMuint cy = grid.division[0] != 0 ? rest / grid.division[0] : 0;
  const CTMuint cx = rest - cy * grid.division[0];
  point[0] = static_cast<CTMfloat>(cx) * grid.size[0] + grid.min[0];
  point[1] = static_cast<CTMfloat>(cy) * grid.size[1] + grid.min[1];
  point[2] = static_cast<CTMfloat>(cz) * grid.size[2] + grid.min[2];
}

}  // namespace

void CtmGridIndexToPoint(const CtmGrid& grid, CTMuint index, CTMfloat* point) {
  CellCorner(grid, index, point);
}

// Rotates instead of sorting the corners, which keeps the winding: (5, 2, 9) becomes (2, 9, 5).
// When the smallest index occurs twice, neither test holds and the triangle stays as it is.
void CtmRotateTriangle(CTMuint* t) {
  const CTMuint a = t[0], b = t[1], c = t[2];
  if (b < a && b < c) {
    t[0] = b;
    t[1] = c;
    t[2] = a;
  } else if (c < a && c < b) {
    t[0] = c;
    t[1] = a;
    t[2] = b;
  }
}

void CtmMakeIndexDeltas(CTMuint* t, CTMuint triangleCount) {
  // Runs from the last triangle to the first, so the predecessor still holds absolute indices when
  // it is subtracted. (0,1,2), (0,2,3), (4,5,6) becomes (0,1,2), (0,1,3), (4,1,2).
  for (int64_t i = static_cast<int64_t>(triangleCount) - 1; i >= 0; --i) {
    CTMuint* cur = &t[i * 3];
    const CTMuint* prev = i >= 1 ? &t[(i - 1) * 3] : nullptr;
    if (prev != nullptr && cur[0] == prev[0]) {
      // With a shared first index the second indices are sorted, so the gap to the previous one is
      // small and not negative.
      cur[1] -= prev[1];
    } else {
      cur[1] -= cur[0];
    }
    // Has to come before the first index is replaced by its own difference. Differences that go
    // below 0 wrap, and the decoder's 32-bit additions wrap back.
    cur[2] -= cur[0];
    if (prev != nullptr) cur[0] -= prev[0];
  }
}

void CtmRestoreIndices(CTMuint* t, CTMuint triangleCount) {
  // An empty list has no first triangle to read.
  if (triangleCount == 0) return;
  // The first triangle has no predecessor; the previous triangle's first two indices
  // are carried along.
  CTMuint first = t[0];
  CTMuint second = t[1] + first;
  t[1] = second;
  t[2] += first;
  for (CTMuint i = 1; i < triangleCount; ++i) {
    CTMuint* cur = &t[size_t{i} * 3];
    // A first difference of 0 means the triangle shares its first index with the one before, which
    // is the case the encoder tested. It must be read before the slot is overwritten.
    const bool sameFirst = cur[0] == 0;
    first += cur[0];
    // Uses the first index already updated on the line above. The stored (0,1,3) after (0,1,2)
    // gives a second index of 1 + 1 = 2, and (4,1,2) then gives 1 + 4 = 5.
    second = sameFirst ? cur[1] + second : cur[1] + first;
    cur[0] = first;
    cur[1] = second;
    cur[2] += first;
  }
}

void CtmRestoreVertices(const CtmGrid& grid, CTMfloat precision, const CTMuint* intVertices,
                        const CTMuint* gridIndices, CTMuint count, CTMfloat* vertices) {
  CTMuint previousCell = kNoCell;
  CTMuint previousDelta = 0;
  CTMfloat origin[3] = {0, 0, 0};
  for (CTMuint i = 0; i < count; ++i) {
    const CTMuint cell = gridIndices[i];
    // Sorted vertices share cells: the corner is worked out once per run.
    if (i == 0 || cell != previousCell) CellCorner(grid, cell, origin);
    CTMuint delta = intVertices[i * 3];
    // Within a cell, x is stored as the step from the previous vertex. Stored values 4 and 3 stand
    // for offsets 4 and 7, so a precision of 0.5 gives 2.0 and 3.5 from the cell corner.
    if (cell == previousCell) delta += previousDelta;  // wraps like the 32-bit coder
    vertices[i * 3] =
        precision * static_cast<CTMfloat>(static_cast<int32_t>(delta)) + origin[0];
    // y and z are plain offsets from the corner. The cast through a signed integer brings back
    // small negative offsets, which are stored as large unsigned words.
    vertices[i * 3 + 1] =
        precision * static_cast<CTMfloat>(static_cast<int32_t>(intVertices[i * 3 + 1])) +
        origin[1];
    vertices[i * 3 + 2] =
        precision * static_cast<CTMfloat>(static_cast<int32_t>(intVertices[i * 3 + 2])) +
        origin[2];
    previousCell = cell;
    // Keeps the summed offset and not the stored step, since the next step builds on it.
    previousDelta = delta;
  }
}

namespace {

// One vertex during the MG2 sort. It carries its sort keys, and its position in the caller's
// arrays so that normals, maps and triangles can be matched to the new order.
struct SortRecord {
  CTMfloat x;
  CTMuint cell;
  CTMuint input;
};

// Map values in sorted vertex order as deltas of their quantised values.
bool WriteMg2Map(CTMcontext* context, const CTMfloatmap& map, CTMuint channels,
                 const std::vector<SortRecord>& order) {
  std::vector<CTMuint> words;
  if (!CtmAllocateArray(context, uint64_t{context->vertexCount} * channels, &words)) {
    return false;
  }
  const CTMfloat scale = 1.0f / map.precision;
  // One running value per channel, so a map may have at most four channels.
  int32_t previous[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < order.size(); ++i) {
    const CTMfloat* values = &map.values[size_t{order[i].input} * channels];
    for (CTMuint k = 0; k < channels; ++k) {
      const int32_t q = CtmRound(scale * values[k]);
      // Subtracts as unsigned words, so extreme values wrap instead of overflowing a signed
      // integer. With a precision of 0.25, the values 1.0 and 1.5 quantise to 4 and 6 and are
      // stored as 4 and 2.
      words[i * channels + k] = static_cast<CTMuint>(q) - static_cast<CTMuint>(previous[k]);
      // Differences are taken between quantised values, so the rounding error stays within one
      // value and does not build up along the array.
      previous[k] = q;
    }
  }
  return CtmWritePacked(context, words.data(), context->vertexCount, channels, true);
}

bool ReadMg2Map(CTMcontext* context, CTMfloatmap* map, CTMuint channels) {
  CTMfloat precision = 0;
  if (!CtmReadFloat(context, &precision)) return false;
  // Written as a negated test so that NaN is refused along with zero and negative precisions.
  if (!(precision > 0.0f)) {
    context->error = CTM_BAD_FORMAT;
    return false;
  }
  map->precision = precision;
  std::vector<CTMuint>& words = Scratch(kScratchMap);
  const ScratchTrim trim(&words);
  if (!CtmReadPacked(context, context->vertexCount, channels, true, &words)) return false;
  std::vector<CTMfloat> values;
  values.swap(context->spareMapValues);  // storage an earlier load kept, if any
  if (!CtmSizeArray(context, words.size(), &values)) return false;
  // Sums are kept unsigned so that they wrap in step with the encoder's subtraction.
  CTMuint sum[4] = {0, 0, 0, 0};
  const size_t vertexCount = context->vertexCount;
  const CTMuint* in = words.data();
  CTMfloat* out = values.data();
  size_t i = 0;
#if defined(__SSE2__)
  // Handles attribute maps completely: the vertex counter reaches the end here, so the scalar loop
  // below does nothing for them. UV maps, and builds without SSE2, use that loop alone.
  if (channels == 4) {
    // The four running sums side by side (wrapping as 32-bit words), converted and
    // scaled as the loop below does.
    __m128i sums = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(precision);
    for (; i < vertexCount; ++i) {
      // The unaligned load and store are needed because the vectors' storage is not assumed to
      // start on a 16-byte boundary.
      sums = _mm_add_epi32(sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
      _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(sums), scale));
      in += 4;
      out += 4;
    }
  }
#endif
  for (; i < vertexCount; ++i) {
    for (CTMuint k = 0; k < channels; ++k) {
      sum[k] += in[k];
      out[k] = static_cast<CTMfloat>(static_cast<int32_t>(sum[k])) * precision;
    }
    in += channels;
    out += channels;
  }
  AdoptMap(map, &values);
  return true;
}

}  // namespace

bool CtmWriteMg2Body(CTMcontext* context) {
  const CTMuint v = context->vertexCount;
  const CTMuint t = context->triangleCount;
  CtmGrid grid;
  // Needs at least one vertex, since the grid starts from the first.
  CtmSetupGrid(context->vertices, v, &grid);

  CtmWriteUint(context, kTagMg2h);
  CtmWriteFloat(context, context->vertexPrecision);
  CtmWriteFloat(context, context->normalPrecision);
  // The bounds and divisions are stored, but the cell size is not. The reader derives it with the
  // same formula and must keep doing so to find the same cell corners.
  for (int k = 0; k < 3; ++k) CtmWriteFloat(context, grid.min[k]);
  for (int k = 0; k < 3; ++k) CtmWriteFloat(context, grid.max[k]);
  for (int k = 0; k < 3; ++k) CtmWriteUint(context, grid.division[k]);

  // Vertices sorted by cell, then by x.
  std::vector<SortRecord> order;
  if (!CtmAllowArray(context, v, sizeof(SortRecord))) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  try {
    order.resize(v);
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  for (CTMuint i = 0; i < v; ++i) {
    order[i] = {context->vertices[i * 3], CtmPointToGridIndex(grid, &context->vertices[i * 3]),
                i};
  }
  // Groups the vertices of a cell and orders them by x, which keeps both the cell steps and the x
  // steps small. The output vertex order therefore differs from the caller's.
  std::sort(order.begin(), order.end(), [](const SortRecord& a, const SortRecord& b) {
    return a.cell != b.cell ? a.cell < b.cell : a.x < b.x;
  });

  // Integer vertices: x as a delta within a cell, y and z as offsets from the cell.
  std::vector<CTMuint> words;
  if (!CtmAllocateArray(context, uint64_t{v} * 3, &words)) return false;
  const CTMfloat scale = 1.0f / context->vertexPrecision;
  CTMuint previousCell = kNoCell;
  int32_t previousDelta = 0;
  for (CTMuint i = 0; i < v; ++i) {
    const CTMfloat* p = &context->vertices[size_t{order[i].input} * 3];
    CTMfloat origin[3];
    CtmGridIndexToPoint(grid, order[i].cell, origin);
    const int32_t delta = CtmRound(scale * (p[0] - origin[0]));
    // The first vertex of a cell stores its full offset, and later ones store the step from their
    // neighbour. Offsets of 0.20 and 0.35 with a precision of 0.05 become 4 and 7, stored as 4 and
    // 3.
    words[i * 3] = order[i].cell == previousCell
                       ? static_cast<CTMuint>(delta) - static_cast<CTMuint>(previousDelta)
                       : static_cast<CTMuint>(delta);
    words[i * 3 + 1] = static_cast<CTMuint>(CtmRound(scale * (p[1] - origin[1])));
    words[i * 3 + 2] = static_cast<CTMuint>(CtmRound(scale * (p[2] - origin[2])));
    previousCell = order[i].cell;
    previousDelta = delta;
  }
  CtmWriteUint(context, kTagVert);
  if (!CtmWritePacked(context, words.data(), v, 3, false)) return false;

  std::vector<CTMuint> cells;
  if (!CtmAllocateArray(context, v, &cells)) return false;
  for (CTMuint i = 0; i < v; ++i) {
    // Cell numbers are sorted, so the steps are not negative: cells 3, 3, 8 are stored as 3, 0, 5.
    cells[i] = i == 0 ? order[i].cell : order[i].cell - order[i - 1].cell;
  }
  CtmWriteUint(context, kTagGidx);
  if (!CtmWritePacked(context, cells.data(), v, 1, false)) return false;

  // The positions the decoder will see, for predicting normals.
  std::vector<CTMfloat> restored;
  if (context->normals != nullptr) {
    // The steps have been written out, so the array is refilled with the absolute cell numbers
    // that CtmRestoreVertices expects.
    for (CTMuint i = 0; i < v; ++i) cells[i] = order[i].cell;
    if (!CtmAllocateArray(context, uint64_t{v} * 3, &restored)) return false;
    // Must run while the words still hold the integer vertices, because the normal section below
    // reuses that array. Predicting from the original positions instead would give the reader
    // different normals.
    CtmRestoreVertices(grid, context->vertexPrecision, words.data(), cells.data(), v,
                       restored.data());
  }

  // Triangles over sorted vertex positions.
  std::vector<CTMuint> sortedIndex;
  std::vector<CTMuint> indices;
  if (!CtmAllocateArray(context, v, &sortedIndex) ||
      !CtmAllocateArray(context, uint64_t{t} * 3, &indices)) {
    return false;
  }
  // Inverts the sort order. If the sorted list holds input vertices 2, 0, 1, then input vertex 2
  // maps to 0, vertex 0 to 1 and vertex 1 to 2.
  for (CTMuint i = 0; i < v; ++i) sortedIndex[order[i].input] = i;
  // The caller's indices are used as subscripts here, so they must be below the vertex count.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = sortedIndex[context->indices[i]];
  SortTriangles(indices.data(), t);
  {
    std::vector<CTMuint> deltas;
    if (!CtmAllocateArray(context, indices.size(), &deltas)) return false;
    // Delta coding destroys the absolute indices, which the smooth normals still need, so it works
    // on a copy.
    deltas = indices;
    CtmMakeIndexDeltas(deltas.data(), t);
    CtmWriteUint(context, kTagIndx);
    if (!CtmWritePacked(context, deltas.data(), t, 3, false)) return false;
  }

  if (context->normals != nullptr) {
    std::vector<CTMfloat> smooth;
    // SmoothNormals allocates its own result, so the limit is checked beforehand and a failed
    // allocation is caught around the call.
    if (!CtmAllowArray(context, uint64_t{v} * 3, sizeof(CTMfloat))) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    try {
      SmoothNormals(restored.data(), v, indices.data(), t, &smooth);
    } catch (const std::bad_alloc&) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    const CTMfloat normalScale = 1.0f / context->normalPrecision;
    for (CTMuint i = 0; i < v; ++i) {
      const CTMfloat* in = &context->normals[size_t{order[i].input} * 3];
      const Vec3 n = {in[0], in[1], in[2]};
      const Vec3 z = {smooth[i * 3], smooth[i * 3 + 1], smooth[i * 3 + 2]};
      CTMfloat magnitude = Length(n);
      // A normal of almost no length would make the division below blow up, so it is treated as
      // having a length of 1.
      if (magnitude < 1e-10f) magnitude = 1.0f;
      // The sign of the stored length records a normal that points away from the smooth one.
      // Dividing by it flips the direction to the smooth normal's side, so the angle phi stays
      // within a quarter turn.
      if (Dot(z, n) < 0.0f) magnitude = -magnitude;
      words[i * 3] = static_cast<CTMuint>(CtmRound(normalScale * magnitude));
      const Vec3 u = Scale(n, 1.0f / magnitude);
      Vec3 x, y;
      NormalBasis(z, &x, &y);
      // The unit normal expressed in the basis around the smooth normal. A good prediction puts it
      // near the z axis, where phi is small.
      const Vec3 p = {Dot(x, u), Dot(y, u), Dot(z, u)};
      // Rounding can push the dot product just above 1, where acos gives NaN.
      const CTMfloat phi = p.z >= 1.0f ? 0.0f : std::acos(p.z);
      const CTMfloat theta = std::atan2(p.y, p.x);
      // A quarter turn is split into normalScale steps. With a precision of 0.01, a phi of 45
      // degrees becomes step 50.
      const int32_t phiStep = CtmRound(phi * (normalScale / kHalfPi));
      CTMfloat thetaScale = 0.0f;
      // The number of theta steps in a full turn follows phi, since the circle shrinks towards the
      // axis. From step 5 on there are as many steps as the phi step, steps 1 to 4 use four
      // quarter turns, and step 0 stores 0 because theta has no meaning there.
      if (phiStep >= 5) {
        thetaScale = static_cast<CTMfloat>(phiStep) / (2.0f * kPi);
      } else if (phiStep >= 1) {
        thetaScale = 2.0f / kPi;
      }
      words[i * 3 + 1] = static_cast<CTMuint>(phiStep);
      // Adding pi moves theta into a range from 0 to a full turn, so the stored step is not
      // negative. At phi step 50, a theta of 0 is stored as 25.
      words[i * 3 + 2] = static_cast<CTMuint>(CtmRound((theta + kPi) * thetaScale));
    }
    CtmWriteUint(context, kTagNorm);
    if (!CtmWritePacked(context, words.data(), v, 3, false)) return false;
  }

  for (const CTMfloatmap& map : context->uvMaps) {
    CtmWriteUint(context, kTagTexc);
    CtmWriteString(context, map.name);
    CtmWriteString(context, map.fileName);
    CtmWriteFloat(context, map.precision);
    // Map values go out in sorted vertex order, matching the renumbered triangles.
    if (!WriteMg2Map(context, map, 2, order)) return false;
  }
  for (const CTMfloatmap& map : context->attribMaps) {
    CtmWriteUint(context, kTagAttr);
    CtmWriteString(context, map.name);
    CtmWriteFloat(context, map.precision);
    if (!WriteMg2Map(context, map, 4, order)) return false;
  }
  return true;
}

bool CtmReadMg2Body(CTMcontext* context) {
  const CTMuint v = context->vertexCount;
  const CTMuint t = context->triangleCount;
  CtmGrid grid;
  CTMfloat vertexPrecision = 0, normalPrecision = 0;
  if (!ExpectTag(context, kTagMg2h) || !CtmReadFloat(context, &vertexPrecision) ||
      !CtmReadFloat(context, &normalPrecision)) {
    return false;
  }
  // The negated tests also refuse NaN. Zero would collapse all offsets and lengths.
  if (!(vertexPrecision > 0.0f) || !(normalPrecision > 0.0f)) {
    context->error = CTM_BAD_FORMAT;
    return false;
  }
  context->vertexPrecision = vertexPrecision;
  context->normalPrecision = normalPrecision;
  for (int k = 0; k < 3; ++k) {
    if (!CtmReadFloat(context, &grid.min[k])) return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (!CtmReadFloat(context, &grid.max[k])) return false;
    if (grid.max[k] < grid.min[k]) {
      context->error = CTM_BAD_FORMAT;
      return false;
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (!CtmReadUint(context, &grid.division[k])) return false;
    // The divisions are used as divisors for the cell size just below and again when cell corners
    // are worked out.
    if (grid.division[k] == 0) {
      context->error = CTM_BAD_FORMAT;
      return false;
    }
  }
  // Two non-zero divisions can still multiply to 0 in 32 bits, for example 65536 by 65536. That
  // product is the cell count of a plane, which CellCorner divides by.
  if (grid.division[0] * grid.division[1] == 0) {
    context->error = CTM_BAD_FORMAT;
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    grid.size[k] = (grid.max[k] - grid.min[k]) / static_cast<CTMfloat>(grid.division[k]);
  }

  // Stays in use beyond the vertices: once the positions are restored, the normal section is read
  // into the same array.
  std::vector<CTMuint>& intVertices = Scratch(kScratchVertices);
  const ScratchTrim trimVertices(&intVertices);
  if (!ExpectTag(context, kTagVert) ||
      !CtmReadPacked(context, v, 3, false, &intVertices)) {
    return false;
  }
  {
    std::vector<CTMuint>& cells = Scratch(kScratchCells);
    const ScratchTrim trimCells(&cells);
    if (!ExpectTag(context, kTagGidx) || !CtmReadPacked(context, v, 1, false, &cells)) {
      return false;
    }
    // Turns the stored steps back into absolute cell numbers, as CtmRestoreVertices needs them.
    // Steps 3, 0, 5 give cells 3, 3, 8.
    for (CTMuint i = 1; i < v; ++i) cells[i] += cells[i - 1];
    // Restored straight into the context's own array, which keeps its storage from an
    // earlier load of a modest mesh.
    std::vector<CTMfloat>& vertices = context->ownedVertices;
    if (!CtmSizeArray(context, uint64_t{v} * 3, &vertices)) return false;
    CtmRestoreVertices(grid, vertexPrecision, intVertices.data(), cells.data(), v,
                       vertices.data());
    context->vertices = vertices.data();
  }

  std::vector<CTMuint>& indices = context->ownedIndices;
  if (!ExpectTag(context, kTagIndx) || !CtmReadPacked(context, t, 3, false, &indices)) {
    return false;
  }
  // The array is decoded in place in the context's own storage, and the public pointer is set
  // further down, after the range check.
  CtmRestoreIndices(indices.data(), t);
  // SmoothNormals uses the indices as subscripts, so this check has to come before the normals are
  // worked out.
  if (!CtmAllBelow(indices.data(), indices.size(), v)) {
    context->error = CTM_INVALID_MESH;
    return false;
  }
  context->indices = indices.data();

  if (context->loadNormals) {
    if (!ExpectTag(context, kTagNorm) ||
        !CtmReadPacked(context, v, 3, false, &intVertices)) {
      return false;
    }
    std::vector<CTMfloat> smooth;
    std::vector<CTMfloat> normals;
    if (!CtmAllocateArray(context, uint64_t{v} * 3, &normals) ||
        !CtmAllowArray(context, uint64_t{v} * 3, sizeof(CTMfloat))) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    try {
      // Repeats the writer's prediction from the same restored positions and the same sorted
      // triangles. The stored angles have meaning only against this result.
      SmoothNormals(context->vertices, v, context->indices, t, &smooth);
    } catch (const std::bad_alloc&) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    for (CTMuint i = 0; i < v; ++i) {
      // The length is signed: a negative one turns the rebuilt direction round again, undoing the
      // flip made by the writer.
      const CTMfloat magnitude =
          static_cast<CTMfloat>(static_cast<int32_t>(intVertices[i * 3])) * normalPrecision;
      const CTMuint phiStep = intVertices[i * 3 + 1];
      CTMfloat thetaScale = 0.0f;
      // The thresholds and step widths mirror the writer's, and the two must change together. At
      // phi step 50, theta step 25 gives 25 * 2 pi / 50 - pi = 0.
      if (phiStep >= 5) {
        thetaScale = (2.0f * kPi) / static_cast<CTMfloat>(phiStep);
      } else if (phiStep >= 1) {
        thetaScale = kHalfPi;
      }
      const CTMfloat theta =
          static_cast<CTMfloat>(static_cast<int32_t>(intVertices[i * 3 + 2])) * thetaScale -
          kPi;
      // Step 50 with a precision of 0.01 gives half of a quarter turn, or 45 degrees.
      const CTMfloat phi = static_cast<CTMfloat>(phiStep) * kHalfPi * normalPrecision;
      const Vec3 p = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                      std::cos(phi)};
      const Vec3 z = {smooth[i * 3], smooth[i * 3 + 1], smooth[i * 3 + 2]};
      Vec3 x, y;
      NormalBasis(z, &x, &y);
      // Sums the basis axes weighted by the decoded components. This reverses the writer's three
      // dot products, because the axes are perpendicular and of unit length.
      normals[i * 3] = (x.x * p.x + y.x * p.y + z.x * p.z) * magnitude;
      normals[i * 3 + 1] = (x.y * p.x + y.y * p.y + z.y * p.z) * magnitude;
      normals[i * 3 + 2] = (x.z * p.x + y.z * p.y + z.z * p.z) * magnitude;
    }
    AdoptNormals(context, &normals);
  }

  for (CTMuint i = 0; i < context->loadUVMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->uvMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagTexc) || !ReadMapHeader(context, &map, true) ||
        !ReadMg2Map(context, &map, 2)) {
      return false;
    }
  }
  // Attribute maps are read last, with four channels and no file name. Anything that follows them
  // in the stream is left unread here.
  for (CTMuint i = 0; i < context->loadAttribMaps; ++i) {
    CTMfloatmap* node = NewMap(context, &context->attribMaps);
    if (node == nullptr) return false;
    CTMfloatmap& map = *node;
    if (!ExpectTag(context, kTagAttr) || !ReadMapHeader(context, &map, false) ||
        !ReadMg2Map(context, &map, 4)) {
      return false;
    }
  }
  return true;
}

}  // namespace corvane
