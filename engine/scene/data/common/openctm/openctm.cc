// The mesh codec's context, its public operations and the load and save drivers.

#include "engine/scene/data/common/openctm/openctm.h"

#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {

namespace {

// Gate for the calls that only an export context may make. It records the error itself, so callers
// just return when it gives false.
bool IsExport(CTMcontext* context) {
  if (context->mode != CTM_EXPORT) {
    context->error = CTM_INVALID_OPERATION;
    return false;
  }
  return true;
}

// True when no value is an infinity or a NaN; an empty range is finite.
bool AllFinite(const CTMfloat* values, uint64_t count) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // Four at a time: a float is not finite when its exponent bits are all ones.
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  // Collects hits over the whole range and is tested once after the loop, so a bad value does not
  // end the scan early. Masking drops the sign and mantissa bits, so infinities of either sign and
  // every NaN match.
  __m128i infinite = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    infinite = _mm_or_si128(infinite,
                            _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
  }
  if (_mm_movemask_epi8(infinite) != 0) return false;
#endif
  // Takes the values left over from the groups of four, such as the last 2 of 10, or all of them
  // without SSE2.
  for (; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

}  // namespace

// Checks that every value is less than `limit`, as indices must be less than the vertex count. An
// empty range passes, and with a limit of 0 nothing else does.
bool CtmAllBelow(const CTMuint* values, uint64_t count, CTMuint limit) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // Four at a time, compared as unsigned words by flipping the sign bits.
  const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
  // SSE2 only compares signed words. Flipping the top bit keeps the unsigned order: 5 becomes
  // 0x80000005, a negative number, and 0x80000000 becomes 0, so 5 still counts as the smaller.
  const __m128i bound = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(limit)), sign);
  __m128i below = _mm_set1_epi32(-1);
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    below = _mm_and_si128(below, _mm_cmplt_epi32(_mm_xor_si128(v, sign), bound));
  }
  // One mask bit per byte: all 16 are set only if each of the four lanes stayed below the limit in
  // every round.
  if (_mm_movemask_epi8(below) != 0xFFFF) return false;
#endif
  for (; i < count; ++i) {
    if (values[i] >= limit) return false;
  }
  return true;
}

namespace {

// Appends a map node; CTM_NONE (with CTM_OUT_OF_MEMORY) when it cannot be made.
CTMenum AddMap(CTMcontext* context, std::vector<CTMfloatmap>* maps, CTMenum first,
               const CTMfloat* values, const char* name, const char* fileName,
               CTMfloat precision) {
  if (values == nullptr) {
    context->error = CTM_INVALID_ARGUMENT;
    return CTM_NONE;
  }
  // A null name counts as an empty one, which leaves the map without a name.
  const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
  const size_t fileNameLength = fileName != nullptr ? std::strlen(fileName) : 0;
  if (!CtmAllowAllocation(*context, sizeof(CTMfloatmap)) ||
      (nameLength > 0 && !CtmAllowAllocation(*context, uint64_t{nameLength} + 1)) ||
      (fileNameLength > 0 && !CtmAllowAllocation(*context, uint64_t{fileNameLength} + 1))) {
    context->error = CTM_OUT_OF_MEMORY;
    return CTM_NONE;
  }
  try {
    CTMfloatmap map;
    if (nameLength > 0) map.name.assign(name, nameLength);
    if (fileNameLength > 0) map.fileName.assign(fileName, fileNameLength);
    map.precision = precision;
    // Only the pointer is kept, so the caller's array must stay alive and unchanged until the mesh
    // has been saved.
    map.values = values;
    maps->push_back(std::move(map));
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return CTM_NONE;
  }
  // A map's handle is the first constant plus its index, so the third UV map is CTM_UV_MAP_1 + 2.
  // The getters subtract the same constant to find it again.
  return first + static_cast<CTMenum>(maps->size() - 1);
}

// The first of several maps with the same name wins. A map without a name is never found, not even
// by an empty string, and a miss sets no error.
CTMenum FindMap(const std::vector<CTMfloatmap>& maps, CTMenum first, const char* name) {
  if (name == nullptr) return CTM_NONE;
  for (size_t i = 0; i < maps.size(); ++i) {
    if (!maps[i].name.empty() && maps[i].name == name) {
      return first + static_cast<CTMenum>(i);
    }
  }
  return CTM_NONE;
}

// Reads the header in the fixed order that ctmSaveCustom writes, then hands over to the body
// reader of the method found. Each field is checked before the next is read, and the first failure
// ends the load. Once the body has started, a failure does not clear the counts or arrays here, so
// callers must look at the error before they use the mesh.
void Load(CTMcontext* context) {
  const CTMlimits& limits = context->limits;
  CTMuint magic = 0, version = 0, method = 0;
  if (!CtmReadUint(context, &magic)) return;
  if (magic != kCtmMagic) {
    context->error = CTM_BAD_FORMAT;
    return;
  }
  if (!CtmReadUint(context, &version)) return;
  if (version != kCtmFormatVersion) {
    context->error = CTM_UNSUPPORTED_FORMAT_VERSION;
    return;
  }
  if (!CtmReadUint(context, &method)) return;
  // The method in the file is a tag of its own and is translated to the public constant; an
  // unknown tag is a format error.
  if (method == kCtmTagRaw) {
    context->method = CTM_METHOD_RAW;
  } else if (method == kCtmTagMg1) {
    context->method = CTM_METHOD_MG1;
  } else if (method == kCtmTagMg2) {
    context->method = CTM_METHOD_MG2;
  } else {
    context->error = CTM_BAD_FORMAT;
    return;
  }

  CTMuint vertexCount = 0, triangleCount = 0;
  if (!CtmReadUint(context, &vertexCount)) return;
  if (vertexCount == 0) {
    context->error = CTM_BAD_FORMAT;
    return;
  }
  // A limit of 0 means no limit, here and for the other maximum values. An empty mesh is refused
  // as malformed whatever the limits are.
  if (limits.maxVertices != 0 && vertexCount > limits.maxVertices) {
    context->error = CTM_LIMIT_VIOLATION;
    return;
  }
  if (!CtmReadUint(context, &triangleCount)) return;
  if (triangleCount == 0) {
    context->error = CTM_BAD_FORMAT;
    return;
  }
  if (limits.maxTriangles != 0 && triangleCount > limits.maxTriangles) {
    context->error = CTM_LIMIT_VIOLATION;
    return;
  }

  CTMuint uvMapCount = 0, attribMapCount = 0, flags = 0;
  if (!CtmReadUint(context, &uvMapCount)) return;
  // Two separate limits: the flag forbids maps altogether, while the maximum applies only when it
  // is not 0.
  if ((uvMapCount != 0 && limits.noUVMaps) ||
      (limits.maxUVMaps != 0 && uvMapCount > limits.maxUVMaps)) {
    context->error = CTM_LIMIT_VIOLATION;
    return;
  }
  if (!CtmReadUint(context, &attribMapCount)) return;
  if ((attribMapCount != 0 && limits.noAttribMaps) ||
      (limits.maxAttribMaps != 0 && attribMapCount > limits.maxAttribMaps)) {
    context->error = CTM_LIMIT_VIOLATION;
    return;
  }
  if (!CtmReadUint(context, &flags)) return;
  // Forbidding comments becomes a length limit of 0, so the string reader needs no case of its
  // own. Without either limit, any 32-bit length may be announced.
  const CTMuint commentLimit = limits.noComment ? 0
                               : limits.maxStringLength != 0 ? limits.maxStringLength
                                                             : 0xFFFFFFFFu;
  if (!CtmReadString(context, &context->fileComment, commentLimit)) return;

  // Only the lowest flag bit is looked at; the others are ignored.
  const bool hasNormals = (flags & 1) != 0;
  if (hasNormals && limits.noNormals) {
    context->error = CTM_LIMIT_VIOLATION;
    return;
  }
  // The arrays and map nodes are made as their data arrives, so a short byte string
  // can never make the codec allocate more than it holds; here they must only fit.
  if (!CtmAllowArray(context, vertexCount, 12) || !CtmAllowArray(context, triangleCount, 12) ||
      (uvMapCount != 0 && !CtmAllowArray(context, vertexCount, 8)) ||
      (attribMapCount != 0 && !CtmAllowArray(context, vertexCount, 16))) {
    // The sizes checked are bytes per element: three floats or three indices take 12, a UV pair 8
    // and four attribute values 16. Normals need as much as the vertices, so the vertex check
    // covers them too.
    context->error = CTM_OUT_OF_MEMORY;
    return;
  }
  // Set only after the whole header has passed, so a refused header leaves the counts at the zero
  // that LoadFrom's clearing gave them.
  context->vertexCount = vertexCount;
  context->triangleCount = triangleCount;
  context->loadNormals = hasNormals;
  // These are the map counts the header announces. The map lists themselves are still empty at
  // this point, and the public getters report the lists.
  context->loadUVMaps = uvMapCount;
  context->loadAttribMaps = attribMapCount;

  bool decoded = false;
  switch (context->method) {
    case CTM_METHOD_RAW:
      decoded = CtmReadRawBody(context);
      break;
    case CTM_METHOD_MG1:
      decoded = CtmReadMg1Body(context);
      break;
    // Only MG2 can arrive here, as the tag check above let through just three methods.
    default:
      decoded = CtmReadMg2Body(context);
      break;
  }
  if (!decoded) return;
  // The MG2 body checks its indices as it restores them.
  if (!CtmCheckIntegrity(*context, context->method == CTM_METHOD_MG2)) {
    context->error = CTM_INVALID_MESH;
  }
}

}  // namespace

// Brings the context back to having no mesh, before a new one is defined or loaded. The mode,
// limits, method, file comment and pending error all stay. For an export only pointers are
// dropped, since the arrays belong to the caller; for an import, pointers handed out earlier must
// not be used any more.
void CtmClearMesh(CTMcontext* context) {
  context->vertices = nullptr;
  context->vertexCount = 0;
  context->indices = nullptr;
  context->triangleCount = 0;
  context->normals = nullptr;
  if (context->mode == CTM_IMPORT) {
    // An import's maps own their values: the first one's storage stays for the next.
    std::vector<CTMfloatmap>& maps =
        !context->attribMaps.empty() ? context->attribMaps : context->uvMaps;
    // Storage up to a fixed size is kept so that repeated small loads need not allocate again. A
    // larger block is freed with its map, so one big mesh does not hold memory for the context's
    // lifetime.
    if (!maps.empty() &&
        maps.front().owned.capacity() * sizeof(CTMfloat) <= kCtmKeptArrayBytes) {
      // Has to happen before the maps are cleared below, which would free this storage.
      context->spareMapValues.swap(maps.front().owned);
    }
    context->spareMapValues.clear();
  }
  context->uvMaps.clear();
  context->attribMaps.clear();
  context->loadNormals = false;
  context->loadUVMaps = 0;
  context->loadAttribMaps = 0;
  // clear() alone would keep the capacity, so an oversized block is given up by assigning a fresh
  // vector.
  if (context->ownedVertices.capacity() * sizeof(CTMfloat) > kCtmKeptArrayBytes) {
    context->ownedVertices = std::vector<CTMfloat>();
  }
  context->ownedVertices.clear();
  if (context->ownedIndices.capacity() * sizeof(CTMuint) > kCtmKeptArrayBytes) {
    context->ownedIndices = std::vector<CTMuint>();
  }
  context->ownedIndices.clear();
  // Normals are always released, whatever their size.
  context->ownedNormals = std::vector<CTMfloat>();
}

// Holds for a mesh with vertices and triangles, indices within the vertex count and finite values
// throughout. Normals may be missing, but each map in the lists must have values. Load runs it on
// what was decoded and ctmSaveCustom before writing.
bool CtmCheckIntegrity(const CTMcontext& context, bool indicesChecked) {
  if (context.vertices == nullptr || context.indices == nullptr ||
      context.vertexCount == 0 || context.triangleCount == 0) {
    return false;
  }
  // The product is taken in 64 bits: 1431655766 triangles have 4294967298 indices, which would
  // wrap to 2 in 32 bits and leave almost all of them unchecked.
  if (!indicesChecked &&
      !CtmAllBelow(context.indices, uint64_t{context.triangleCount} * 3, context.vertexCount)) {
    return false;
  }
  const uint64_t v = context.vertexCount;
  if (!AllFinite(context.vertices, v * 3)) return false;
  if (context.normals != nullptr && !AllFinite(context.normals, v * 3)) return false;
  for (const CTMfloatmap& map : context.uvMaps) {
    if (map.values == nullptr || !AllFinite(map.values, v * 2)) return false;
  }
  for (const CTMfloatmap& map : context.attribMaps) {
    if (map.values == nullptr || !AllFinite(map.values, v * 4)) return false;
  }
  return true;
}

// Null for an unknown mode or when memory runs out. The mode decides which calls the context
// accepts and is not changed later; the caller releases the context with ctmFreeContext.
CTMcontext* ctmNewContext(CTMenum mode) {
  if (mode != CTM_IMPORT && mode != CTM_EXPORT) return nullptr;
  CTMcontext* context = new (std::nothrow) CTMcontext();
  if (context != nullptr) context->mode = mode;
  return context;
}

// Also ends the arrays of a loaded mesh, so pointers from the getters must not outlive the
// context. Null is allowed.
void ctmFreeContext(CTMcontext* context) { delete context; }

// The limits are copied and are not applied to a mesh already loaded, so set them before the load.
void ctmSetLimits(CTMcontext* context, CTMlimits limits) {
  if (context == nullptr) return;
  context->limits = limits;
}

// Reading resets the error, so a second call gives CTM_NONE. The context holds one error at a
// time: a later failure replaces it, while a setter that succeeds leaves an older one in place.
CTMenum ctmGetError(CTMcontext* context) {
  if (context == nullptr) return CTM_INVALID_CONTEXT;
  const CTMenum error = context->error;
  context->error = CTM_NONE;
  return error;
}

// Returns a constant string, never null. CTM_NONE has no case of its own and gives the default
// text.
const char* ctmErrorString(CTMenum error) {
  switch (error) {
    case CTM_INVALID_CONTEXT:
      return "CTM_INVALID_CONTEXT";
    case CTM_INVALID_ARGUMENT:
      return "CTM_INVALID_ARGUMENT";
    case CTM_INVALID_OPERATION:
      return "CTM_INVALID_OPERATION";
    case CTM_INVALID_MESH:
      return "CTM_INVALID_MESH";
    case CTM_OUT_OF_MEMORY:
      return "CTM_OUT_OF_MEMORY";
    case CTM_FILE_ERROR:
      return "CTM_FILE_ERROR";
    case CTM_BAD_FORMAT:
      return "CTM_BAD_FORMAT";
    case CTM_LZMA_ERROR:
      return "CTM_LZMA_ERROR";
    case CTM_INTERNAL_ERROR:
      return "CTM_INTERNAL_ERROR";
    case CTM_UNSUPPORTED_FORMAT_VERSION:
      return "CTM_UNSUPPORTED_FORMAT_VERSION";
    case CTM_LIMIT_VIOLATION:
      return "CTM_LIMIT_VIOLATION";
    default:
      return "Unknown error code";
  }
}

// A result of 0 can be a real value, a null context or an unknown property; only the last of these
// records an error.
CTMuint ctmGetInteger(CTMcontext* context, CTMenum property) {
  if (context == nullptr) return 0;
  switch (property) {
    case CTM_VERTEX_COUNT:
      return context->vertexCount;
    case CTM_TRIANGLE_COUNT:
      return context->triangleCount;
    case CTM_HAS_NORMALS:
      return context->normals != nullptr ? 1 : 0;
    case CTM_UV_MAP_COUNT:
      return static_cast<CTMuint>(context->uvMaps.size());
    case CTM_ATTRIB_MAP_COUNT:
      return static_cast<CTMuint>(context->attribMaps.size());
    case CTM_COMPRESSION_METHOD:
      return context->method;
    default:
      context->error = CTM_INVALID_ARGUMENT;
      return 0;
  }
}

// Gives the context's own pointer and no copy. It is null without an error while no mesh is
// present, and ends with the next load, define or clear.
const CTMuint* ctmGetIntegerArray(CTMcontext* context, CTMenum array) {
  if (context == nullptr) return nullptr;
  if (array != CTM_INDICES) {
    context->error = CTM_INVALID_ARGUMENT;
    return nullptr;
  }
  return context->indices;
}

// Asking for normals the mesh does not have gives null without an error, while a map number past
// the last map is an invalid argument.
const CTMfloat* ctmGetFloatArray(CTMcontext* context, CTMenum array) {
  if (context == nullptr) return nullptr;
  if (array == CTM_VERTICES) return context->vertices;
  if (array == CTM_NORMALS) return context->normals;
  if (array >= CTM_UV_MAP_1 && array - CTM_UV_MAP_1 < context->uvMaps.size()) {
    return context->uvMaps[array - CTM_UV_MAP_1].values;
  }
  if (array >= CTM_ATTRIB_MAP_1 && array - CTM_ATTRIB_MAP_1 < context->attribMaps.size()) {
    return context->attribMaps[array - CTM_ATTRIB_MAP_1].values;
  }
  context->error = CTM_INVALID_ARGUMENT;
  return nullptr;
}

// The result can be passed straight to ctmGetFloatArray; CTM_NONE means there is no such map.
CTMenum ctmGetNamedUVMap(CTMcontext* context, const char* name) {
  if (context == nullptr) return CTM_NONE;
  return FindMap(context->uvMaps, CTM_UV_MAP_1, name);
}

CTMenum ctmGetNamedAttribMap(CTMcontext* context, const char* name) {
  if (context == nullptr) return CTM_NONE;
  return FindMap(context->attribMaps, CTM_ATTRIB_MAP_1, name);
}

const char* ctmGetUVMapString(CTMcontext* context, CTMenum uvMap, CTMenum property) {
  if (context == nullptr) return nullptr;
  if (uvMap < CTM_UV_MAP_1 || uvMap - CTM_UV_MAP_1 >= context->uvMaps.size() ||
      (property != CTM_NAME && property != CTM_FILE_NAME)) {
    context->error = CTM_INVALID_ARGUMENT;
    return nullptr;
  }
  const CTMfloatmap& map = context->uvMaps[uvMap - CTM_UV_MAP_1];
  const std::string& text = property == CTM_NAME ? map.name : map.fileName;
  // Null stands for an empty text and sets no error. Otherwise the pointer leads into the map
  // entry, so adding a map or clearing the mesh can end it.
  return text.empty() ? nullptr : text.c_str();
}

// Chooses the body format for later saves. As with the other export settings, a refused value
// leaves the old one in force.
void ctmCompressionMethod(CTMcontext* context, CTMenum method) {
  if (context == nullptr || !IsExport(context)) return;
  if (method != CTM_METHOD_RAW && method != CTM_METHOD_MG1 && method != CTM_METHOD_MG2) {
    context->error = CTM_INVALID_ARGUMENT;
    return;
  }
  context->method = method;
}

void ctmCompressionLevel(CTMcontext* context, CTMuint level) {
  if (context == nullptr || !IsExport(context)) return;
  // Levels run from 0 to 9; the type is unsigned, so only the upper end needs a check.
  if (level > 9) {
    context->error = CTM_INVALID_ARGUMENT;
    return;
  }
  context->compressionLevel = level;
}

void ctmCompressionCodec(CTMcontext* context, CTMenum codec) {
  if (context == nullptr || !IsExport(context)) return;
  if (codec != CTM_CODEC_LZMA && codec != CTM_CODEC_ZLIB) {
    context->error = CTM_INVALID_ARGUMENT;
    return;
  }
  context->codec = codec;
}

void ctmVertexPrecision(CTMcontext* context, CTMfloat precision) {
  if (context == nullptr || !IsExport(context)) return;
  // Zero and negative steps are refused.
  if (precision <= 0.0f) {
    context->error = CTM_INVALID_ARGUMENT;
    return;
  }
  context->vertexPrecision = precision;
}

// Only the pointers are kept, so the caller's arrays must live until the save. Normals may be
// null. Index range and finite values are not looked at here but in ctmSaveCustom.
void ctmDefineMesh(CTMcontext* context, const CTMfloat* vertices, CTMuint vertexCount,
                   const CTMuint* indices, CTMuint triangleCount, const CTMfloat* normals) {
  if (context == nullptr || !IsExport(context)) return;
  if (vertices == nullptr || indices == nullptr || vertexCount == 0 || triangleCount == 0) {
    context->error = CTM_INVALID_ARGUMENT;
    return;
  }
  // Drops the maps of the previous mesh as well, so maps must be added after this call. It comes
  // after the argument check, so a refused call leaves the old mesh in place.
  CtmClearMesh(context);
  context->vertices = vertices;
  context->vertexCount = vertexCount;
  context->indices = indices;
  context->triangleCount = triangleCount;
  context->normals = normals;
}

// Expects two floats per vertex; the length cannot be checked here. The map starts with a
// precision of 1/4096, about 0.00024.
CTMenum ctmAddUVMap(CTMcontext* context, const CTMfloat* uvCoords, const char* name,
                    const char* fileName) {
  if (context == nullptr) return CTM_NONE;
  return AddMap(context, &context->uvMaps, CTM_UV_MAP_1, uvCoords, name, fileName,
                1.0f / 4096.0f);
}

// Expects four floats per vertex and starts with the coarser precision of 1/256, about 0.004.
// Attribute maps have no file name.
CTMenum ctmAddAttribMap(CTMcontext* context, const CTMfloat* attribValues, const char* name) {
  if (context == nullptr) return CTM_NONE;
  return AddMap(context, &context->attribMaps, CTM_ATTRIB_MAP_1, attribValues, name, nullptr,
                1.0f / 256.0f);
}

namespace {

// A load through `readFn`, or of the `readLeft` bytes at `readData` in place when that
// is not null.
void LoadFrom(CTMcontext* context, CTMreadfn readFn, void* userData, const uint8_t* readData,
              size_t readLeft) {
  if (context == nullptr) return;
  if (context->mode != CTM_IMPORT) {
    context->error = CTM_INVALID_OPERATION;
    return;
  }
  // All four source fields are set on every load, so nothing is left over from an earlier load of
  // the other kind.
  context->readFn = readFn;
  context->userData = userData;
  context->readData = readData;
  context->readLeft = readLeft;
  // Clearing first means that a load that fails early leaves no part of the previous mesh behind.
  CtmClearMesh(context);
  Load(context);
  // Bytes in place are the caller's: nothing keeps pointing at them.
  context->readData = nullptr;
  context->readLeft = 0;
}

}  // namespace

void ctmLoadCustom(CTMcontext* context, CTMreadfn readFn, void* userData) {
  LoadFrom(context, readFn, userData, nullptr, 0);
}

void ctmLoadBytes(CTMcontext* context, const uint8_t* data, size_t size) {
  // A non-null readData is what selects reading in place. Null input therefore points at this byte
  // with a size of 0, and is read as an empty input instead of calling the null readFn.
  static const uint8_t kNoBytes = 0;
  LoadFrom(context, nullptr, nullptr, data != nullptr ? data : &kNoBytes,
           data != nullptr ? size : 0);
}

// Lets go of a loaded mesh while the context, its limits and its small buffers stay ready for the
// next load.
void ctmClearLoadedMesh(CTMcontext* context) {
  if (context == nullptr) return;
  if (context->mode != CTM_IMPORT) {
    context->error = CTM_INVALID_OPERATION;
    return;
  }
  CtmClearMesh(context);
}

// Writes the header fields in the order Load reads them, then the body of the chosen method.
void ctmSaveCustom(CTMcontext* context, CTMwritefn writeFn, void* userData) {
  if (context == nullptr) return;
  if (context->mode != CTM_EXPORT) {
    context->error = CTM_INVALID_OPERATION;
    return;
  }
  // Checked before the first write, so a mesh that cannot be stored produces no output at all.
  if (!CtmCheckIntegrity(*context)) {
    context->error = CTM_INVALID_MESH;
    return;
  }
  context->writeFn = writeFn;
  context->userData = userData;
  CtmWriteUint(context, kCtmMagic);
  CtmWriteUint(context, kCtmFormatVersion);
  CtmWriteUint(context, context->method == CTM_METHOD_RAW   ? kCtmTagRaw
                        : context->method == CTM_METHOD_MG1 ? kCtmTagMg1
                                                            : kCtmTagMg2);
  CtmWriteUint(context, context->vertexCount);
  CtmWriteUint(context, context->triangleCount);
  CtmWriteUint(context, static_cast<CTMuint>(context->uvMaps.size()));
  CtmWriteUint(context, static_cast<CTMuint>(context->attribMaps.size()));
  // Bit 0 of the flags word, the one Load tests for normals.
  CtmWriteUint(context, context->normals != nullptr ? 1 : 0);
  CtmWriteString(context, context->fileComment);
  switch (context->method) {
    case CTM_METHOD_RAW:
      CtmWriteRawBody(context);
      break;
    case CTM_METHOD_MG1:
      CtmWriteMg1Body(context);
      break;
    // Takes any method other than RAW and MG1, just as the tag written above does, so tag and body
    // always agree.
    default:
      CtmWriteMg2Body(context);
      break;
  }
}

}  // namespace corvane
