#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_H_

// The stored mesh codec: one triangle mesh with optional normals, UV maps and
// attribute maps to and from an OpenCTM format 5 byte string (RAW, MG1 or MG2 bodies;
// packed records hold zlib or raw LZMA payloads). A context is used by one thread at a
// time; failures are reported only as error codes kept in the context.

#include <cstddef>
#include <cstdint>

namespace corvane {

typedef uint32_t CTMenum;
typedef uint32_t CTMuint;
typedef float CTMfloat;

// No error, no map.
constexpr CTMenum CTM_NONE = 0;

// Error codes.
constexpr CTMenum CTM_INVALID_CONTEXT = 1;
constexpr CTMenum CTM_INVALID_ARGUMENT = 2;
constexpr CTMenum CTM_INVALID_OPERATION = 3;
constexpr CTMenum CTM_INVALID_MESH = 4;
constexpr CTMenum CTM_OUT_OF_MEMORY = 5;
constexpr CTMenum CTM_FILE_ERROR = 6;
constexpr CTMenum CTM_BAD_FORMAT = 7;
constexpr CTMenum CTM_LZMA_ERROR = 8;
constexpr CTMenum CTM_INTERNAL_ERROR = 9;
constexpr CTMenum CTM_UNSUPPORTED_FORMAT_VERSION = 10;
constexpr CTMenum CTM_LIMIT_VIOLATION = 11;

// Context modes.
constexpr CTMenum CTM_IMPORT = 0x101;
constexpr CTMenum CTM_EXPORT = 0x102;

// Body methods.
constexpr CTMenum CTM_METHOD_RAW = 0x201;
constexpr CTMenum CTM_METHOD_MG1 = 0x202;
constexpr CTMenum CTM_METHOD_MG2 = 0x203;

// Integer queries (and the two float properties, which are not integer queries).
constexpr CTMenum CTM_VERTEX_COUNT = 0x301;
constexpr CTMenum CTM_TRIANGLE_COUNT = 0x302;
constexpr CTMenum CTM_HAS_NORMALS = 0x303;
constexpr CTMenum CTM_UV_MAP_COUNT = 0x304;
constexpr CTMenum CTM_ATTRIB_MAP_COUNT = 0x305;
constexpr CTMenum CTM_VERTEX_PRECISION = 0x306;
constexpr CTMenum CTM_NORMAL_PRECISION = 0x307;
constexpr CTMenum CTM_COMPRESSION_METHOD = 0x308;

// Map string queries.
constexpr CTMenum CTM_NAME = 0x501;
constexpr CTMenum CTM_FILE_NAME = 0x502;

// Arrays.
constexpr CTMenum CTM_INDICES = 0x601;
constexpr CTMenum CTM_VERTICES = 0x602;
constexpr CTMenum CTM_NORMALS = 0x603;

// Map handles: UV map i is CTM_UV_MAP_1 + i, attribute map i is CTM_ATTRIB_MAP_1 + i.
constexpr CTMenum CTM_UV_MAP_1 = 0x700;
constexpr CTMenum CTM_ATTRIB_MAP_1 = 0x800;

// Payload codecs of packed records.
constexpr CTMenum CTM_CODEC_LZMA = 0x9001;
constexpr CTMenum CTM_CODEC_ZLIB = 0x9002;

// Bounds on what a load may declare and allocate. 0 in a count field means no limit.
struct CTMlimits {
  CTMuint maxBytes = 0;         // largest single allocation of a load or save
  CTMuint maxVertices = 0;      // largest declared vertex count
  CTMuint maxTriangles = 0;     // largest declared triangle count
  CTMuint maxUVMaps = 0;        // largest declared UV map count
  CTMuint maxAttribMaps = 0;    // largest declared attribute map count
  CTMuint maxStringLength = 0;  // longest map name or file name, in bytes
  uint8_t noUVMaps = 0;         // non-zero: any UV map is refused
  uint8_t noAttribMaps = 0;     // non-zero: any attribute map is refused
  uint8_t noNormals = 0;        // non-zero: normals are refused
  uint8_t noComment = 0;        // non-zero: a non-empty file comment is refused
};

// Stream callbacks. A read fills up to `count` bytes and returns how many it
// delivered; a write consumes `count` bytes (its result is not examined).
typedef CTMuint (*CTMreadfn)(void* buffer, CTMuint count, void* userData);
typedef CTMuint (*CTMwritefn)(const void* buffer, CTMuint count, void* userData);

struct CTMcontext;

// Every operation ignores a null context (returning 0, null or CTM_NONE), except
// ctmGetError, which gives CTM_INVALID_CONTEXT for it.
CTMcontext* ctmNewContext(CTMenum mode);
void ctmFreeContext(CTMcontext* context);
void ctmSetLimits(CTMcontext* context, CTMlimits limits);

// The last error, which is then reset to CTM_NONE.
CTMenum ctmGetError(CTMcontext* context);
// The error's name, or "Unknown error code".
const char* ctmErrorString(CTMenum error);

CTMuint ctmGetInteger(CTMcontext* context, CTMenum property);
const CTMuint* ctmGetIntegerArray(CTMcontext* context, CTMenum array);
const CTMfloat* ctmGetFloatArray(CTMcontext* context, CTMenum array);
CTMenum ctmGetNamedUVMap(CTMcontext* context, const char* name);
CTMenum ctmGetNamedAttribMap(CTMcontext* context, const char* name);
const char* ctmGetUVMapString(CTMcontext* context, CTMenum uvMap, CTMenum property);

// Export settings.
void ctmCompressionMethod(CTMcontext* context, CTMenum method);
void ctmCompressionLevel(CTMcontext* context, CTMuint level);
void ctmCompressionCodec(CTMcontext* context, CTMenum codec);
void ctmVertexPrecision(CTMcontext* context, CTMfloat precision);

// Export: references the caller's arrays, which must outlive the save.
void ctmDefineMesh(CTMcontext* context, const CTMfloat* vertices, CTMuint vertexCount,
                   const CTMuint* indices, CTMuint triangleCount, const CTMfloat* normals);
CTMenum ctmAddUVMap(CTMcontext* context, const CTMfloat* uvCoords, const char* name,
                    const char* fileName);
CTMenum ctmAddAttribMap(CTMcontext* context, const CTMfloat* attribValues, const char* name);

void ctmLoadCustom(CTMcontext* context, CTMreadfn readFn, void* userData);
// As ctmLoadCustom with a reader of the `size` bytes at `data`, read in place.
void ctmLoadBytes(CTMcontext* context, const uint8_t* data, size_t size);
// Drops what the last load of an import context made, so that a context kept for many
// loads holds no mesh between them. Storage of a modest size stays for the next load.
void ctmClearLoadedMesh(CTMcontext* context);
void ctmSaveCustom(CTMcontext* context, CTMwritefn writeFn, void* userData);

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_H_
