#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_INTERNAL_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_INTERNAL_H_

// The codec's own parts: the context record, checked allocation, stream primitives,
// packed records and the body coders. Only the codec and its tests include this.

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm.h"

namespace corvane {

// One UV map (2 floats per vertex) or attribute map (4 floats per vertex).
struct CTMfloatmap {
  std::string name;      // empty: none
  std::string fileName;  // empty: none
  CTMfloat precision = 1.0f / 1024.0f;
  // Import: points into `owned`; export: the caller's array.
  const CTMfloat* values = nullptr;
  std::vector<CTMfloat> owned;
};

struct CTMcontext {
  CTMenum mode = CTM_IMPORT;
  // Import: point into the owned arrays below; export: the caller's arrays.
  const CTMfloat* vertices = nullptr;
  CTMuint vertexCount = 0;
  const CTMuint* indices = nullptr;
  CTMuint triangleCount = 0;
  const CTMfloat* normals = nullptr;
  std::vector<CTMfloatmap> uvMaps;
  std::vector<CTMfloatmap> attribMaps;
  CTMenum error = CTM_NONE;
  CTMenum method = CTM_METHOD_MG1;
  CTMenum codec = CTM_CODEC_LZMA;
  CTMuint compressionLevel = 1;
  CTMfloat vertexPrecision = 1.0f / 1024.0f;
  CTMfloat normalPrecision = 1.0f / 256.0f;
  std::string fileComment;  // empty: none
  CTMreadfn readFn = nullptr;
  CTMwritefn writeFn = nullptr;
  void* userData = nullptr;
  // A load of bytes in memory (ctmLoadBytes) reads them from here, not through readFn;
  // null otherwise.
  const uint8_t* readData = nullptr;
  size_t readLeft = 0;
  CTMlimits limits;

  // What the header of the byte string being loaded announced. Map nodes are made as
  // their sections arrive, so the header's counts alone allocate nothing.
  bool loadNormals = false;
  CTMuint loadUVMaps = 0;
  CTMuint loadAttribMaps = 0;

  // What a load produced.
  std::vector<CTMfloat> ownedVertices;
  std::vector<CTMuint> ownedIndices;
  std::vector<CTMfloat> ownedNormals;
  // The storage of the last load's first packed map, kept (when modest) for the next
  // load's first packed map.
  std::vector<CTMfloat> spareMapValues;
};

// Byte-string tags and method words, as little-endian words.
constexpr CTMuint CtmFourCC(const char (&text)[5]) {
  return static_cast<CTMuint>(static_cast<uint8_t>(text[0])) |
         (static_cast<CTMuint>(static_cast<uint8_t>(text[1])) << 8) |
         (static_cast<CTMuint>(static_cast<uint8_t>(text[2])) << 16) |
         (static_cast<CTMuint>(static_cast<uint8_t>(text[3])) << 24);
}
constexpr CTMuint kCtmMagic = CtmFourCC("OCTM");
constexpr CTMuint kCtmFormatVersion = 5;
constexpr CTMuint kCtmTagRaw = 0x00574152;  // "RAW" and a zero byte
constexpr CTMuint kCtmTagMg1 = 0x0031474D;  // "MG1" and a zero byte
constexpr CTMuint kCtmTagMg2 = 0x0032474D;  // "MG2" and a zero byte

// Drops the mesh (and in import mode the arrays a load made); keeps the comment. The
// vertex and index arrays of a load, and the values of its first map, keep their
// storage for the next load unless it is over kCtmKeptArrayBytes.
constexpr size_t kCtmKeptArrayBytes = 64 * 1024;
void CtmClearMesh(CTMcontext* context);
// True when the mesh is complete, every index is below the vertex count and every
// value is finite. `indicesChecked`: the indices are known to be below the vertex count.
bool CtmCheckIntegrity(const CTMcontext& context, bool indicesChecked = false);

// True when every one of `count` words is below `limit`.
bool CtmAllBelow(const CTMuint* values, uint64_t count, CTMuint limit);

// ---- Checked allocation ----------------------------------------------------------

// The plain form: false when maxBytes is set and `size` exceeds it.
bool CtmAllowAllocation(const CTMcontext& context, uint64_t size);
// The array form: false (recording CTM_LIMIT_VIOLATION) when count × elementSize is
// over maxBytes (or 2^32 - 1 without a maxBytes); otherwise the plain form.
bool CtmAllowArray(CTMcontext* context, uint64_t count, uint64_t elementSize);

// count × elementSize zeroed bytes through the array form; a refused or failed
// allocation leaves CTM_OUT_OF_MEMORY and false.
bool CtmAllocateBytes(CTMcontext* context, uint64_t count, uint64_t elementSize,
                      std::vector<uint8_t>* bytes);

// Sizes `array` to `count` elements through the array form, leaving the contents
// undefined: for arrays the caller overwrites in full. Storage the array already has is
// reused. A refused or failed allocation leaves CTM_OUT_OF_MEMORY and false.
template <typename T>
bool CtmSizeArray(CTMcontext* context, uint64_t count, std::vector<T>* array) {
  if (!CtmAllowArray(context, count, sizeof(T))) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  try {
    array->resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  return true;
}

// As CtmSizeArray, with every element zeroed (clear and resize zero them in one block
// fill).
template <typename T>
bool CtmAllocateArray(CTMcontext* context, uint64_t count, std::vector<T>* array) {
  array->clear();
  return CtmSizeArray(context, count, array);
}

// ---- Stream primitives -------------------------------------------------------------

// Exactly `size` bytes, or CTM_BAD_FORMAT (a byte string that ends early).
bool CtmReadBytes(CTMcontext* context, void* buffer, size_t size);
// `size` bytes into `out`, read in pieces so that the buffer never grows past about
// twice what the stream delivered; the plain allocation form bounds `size`.
bool CtmReadBlock(CTMcontext* context, uint64_t size, std::vector<uint8_t>* out);
bool CtmReadUint(CTMcontext* context, CTMuint* value);
bool CtmReadFloat(CTMcontext* context, CTMfloat* value);
// A length-prefixed string of at most `maxLength` bytes; length 0 gives "".
bool CtmReadString(CTMcontext* context, std::string* text, CTMuint maxLength);

void CtmWriteBytes(CTMcontext* context, const void* buffer, size_t size);
void CtmWriteUint(CTMcontext* context, CTMuint value);
void CtmWriteFloat(CTMcontext* context, CTMfloat value);
// "" writes length 0.
void CtmWriteString(CTMcontext* context, const std::string& text);

// ---- Packed records ------------------------------------------------------------------

inline CTMuint CtmZigZag(int32_t value) {
  return (static_cast<CTMuint>(value) << 1) ^ static_cast<CTMuint>(value >> 31);
}
inline int32_t CtmUnZigZag(CTMuint value) {
  return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}

// Lays count × size words out as four byte planes (most significant byte first);
// `planes` holds 4 × count × size bytes.
void CtmToBytePlanes(const CTMuint* words, size_t count, size_t size, uint8_t* planes);
void CtmFromBytePlanes(const uint8_t* planes, size_t count, size_t size, CTMuint* words);

// Writes count × size words (zig-zag coded first when `zigzag`) as one packed record
// with the context's codec and level.
bool CtmWritePacked(CTMcontext* context, const CTMuint* words, CTMuint count, CTMuint size,
                    bool zigzag);
// Reads one packed record of count × size words into `words` (sized here, reusing its
// storage). A payload that does not decode to count × size words leaves
// CTM_LZMA_ERROR; one whose decoding runs out of memory (the zlib decompressor, the LZMA
// decoder or the decoded bytes cannot be made) leaves CTM_OUT_OF_MEMORY.
bool CtmReadPacked(CTMcontext* context, CTMuint count, CTMuint size, bool zigzag,
                   std::vector<CTMuint>* words);

// Payload coders. `capacity` bounds the output; `properties` receives the five
// property bytes. False on any coding failure.
bool CtmZlibCompress(const uint8_t* input, size_t size, CTMuint level, size_t capacity,
                     std::vector<uint8_t>* output);
bool CtmLzmaCompress(const uint8_t* input, size_t size, CTMuint level, size_t capacity,
                     std::vector<uint8_t>* output, uint8_t properties[5]);
// Decodes a payload that must give exactly `expected` bytes: zlib first (libdeflate,
// whole), then raw LZMA with the property bytes. A zlib payload's buffer is made for
// `expected` bytes only when its header is a zlib header and its size can decode to
// that much; the LZMA decoding buffer grows with what the payload really decodes to.
// `output` receives the bytes on success and is emptied on failure.
bool CtmDecodePayload(const uint8_t* payload, size_t size, const uint8_t properties[5],
                      size_t expected, std::vector<uint8_t>* output);
// The allocator liblzma decodes payloads with; null (the default) is liblzma's own. For
// tests that make its allocations fail; set it only while no load runs.
void CtmSetLzmaDecodeAllocatorForTesting(const lzma_allocator* allocator);

// ---- Bodies ------------------------------------------------------------------------

bool CtmWriteRawBody(CTMcontext* context);
bool CtmReadRawBody(CTMcontext* context);
bool CtmWriteMg1Body(CTMcontext* context);
bool CtmReadMg1Body(CTMcontext* context);
bool CtmWriteMg2Body(CTMcontext* context);
bool CtmReadMg2Body(CTMcontext* context);

// The MG2 vertex grid.
struct CtmGrid {
  CTMfloat min[3] = {0, 0, 0};
  CTMfloat max[3] = {0, 0, 0};
  CTMuint division[3] = {1, 1, 1};
  CTMfloat size[3] = {0, 0, 0};
};

// Bounding box, divisions and cell size of `count` vertices (3 floats each).
void CtmSetupGrid(const CTMfloat* vertices, CTMuint count, CtmGrid* grid);
// The cell index of a point.
CTMuint CtmPointToGridIndex(const CtmGrid& grid, const CTMfloat* point);
// The lower corner of a cell.
void CtmGridIndexToPoint(const CtmGrid& grid, CTMuint index, CTMfloat* point);
// Rotates a triangle so that its smallest index comes first, keeping its winding.
void CtmRotateTriangle(CTMuint* triangle);
// Delta-codes sorted triangles in place, and undoes it.
void CtmMakeIndexDeltas(CTMuint* indices, CTMuint triangleCount);
void CtmRestoreIndices(CTMuint* indices, CTMuint triangleCount);
// Integer vertices and cell indices back to floats.
void CtmRestoreVertices(const CtmGrid& grid, CTMfloat precision, const CTMuint* intVertices,
                        const CTMuint* gridIndices, CTMuint count, CTMfloat* vertices);
// r(v) = floor(v + 0.5) as an integer, saturated to the int32 range (NaN gives 0).
int32_t CtmRound(CTMfloat value);

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_INTERNAL_H_
