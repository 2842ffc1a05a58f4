/*
 * Exercises the OpenCTM reader and writer through their C-style calls and, where those do not show
 * enough, through the fields of the context. Square and Grid supply input meshes, SaveMesh turns
 * them into bytes, and LoadBytes, LoadError or ctmLoadCustom read bytes back. BlobBuilder and
 * Mg2Body write bytes by hand, so that a single field can be made wrong. A context holds a pending
 * error that ctmGetError returns and clears, so a test reads it after each step it judges. RAW and
 * MG1 must return exact values, while MG2 may move them within the chosen precision.
 */
#include "engine/scene/data/common/openctm/openctm.h"

#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "engine/scene/data/common/openctm/openctm_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::BlobBuilder;
using testing::LoadBytes;
using testing::LoadError;
using testing::SaveMesh;
using testing::TestMesh;

// These tags are what BlobBuilder writes into a hand-made header. SaveMesh and ctmGetInteger use
// the CTM_METHOD_ values instead, so the two sets must not be mixed.
constexpr CTMuint kRaw = kCtmTagRaw;
constexpr CTMuint kMg1 = kCtmTagMg1;
constexpr CTMuint kMg2 = kCtmTagMg2;

// A small square of two triangles with a UV map, an attribute map and normals.
TestMesh Square() {
  TestMesh mesh;
  mesh.vertices = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.uv = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  mesh.uvFile = "texture.png";
  // Four values for each of the four vertices, so the array must stay at 16 entries when vertices
  // are added or removed.
  mesh.attrib = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.25f};
  return mesh;
}

// A deterministic irregular mesh of n × n vertices in [0, 1]² with some z.
TestMesh Grid(int n, bool flat) {
  // n must be at least 2, since the coordinates are divided by n - 1.
  TestMesh mesh;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // The shift is at most 12/1300, about 0.009, while for n = 12 neighbours are 1/11, about
      // 0.09, apart. No two vertices come near each other, so a test can find the input vertex of
      // a loaded one by distance alone.
      const float jitter = static_cast<float>((x * 31 + y * 17) % 13) / 1300.0f;
      mesh.vertices.push_back(static_cast<float>(x) / (n - 1) + jitter);
      mesh.vertices.push_back(static_cast<float>(y) / (n - 1) - jitter);
      // A flat grid has no extent in z at all, which gives MG2 a bounding box without depth to
      // divide.
      mesh.vertices.push_back(flat ? 0.0f : std::sin(static_cast<float>(x + y)) * 0.25f);
      mesh.uv.push_back(static_cast<float>(x) / (n - 1));
      mesh.uv.push_back(static_cast<float>(y) / (n - 1));
      for (int k = 0; k < 4; ++k) {
        // The values are the tenths from 0 to 1. Most are no multiple of 1/256, so MG2 really has
        // to round them.
        mesh.attrib.push_back(static_cast<float>((x + y * 3 + k * 5) % 11) / 10.0f);
      }
    }
  }
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      // a is the corner of the cell with the smallest index, and both triangles start with it. For
      // n = 3 the first cell gives (0, 1, 4) and (0, 4, 3), and the four cells give 8 triangles.
      const CTMuint a = y * n + x;
      mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + n + 1, a, a + n + 1, a + n});
    }
  }
  return mesh;
}

std::vector<float> FloatArray(CTMcontext* context, CTMenum array, size_t count) {
  // An absent array becomes an empty vector, so a comparison with the expected values fails
  // instead of reading through null. The caller must pass a count no larger than the array,
  // because the length is not checked here.
  const CTMfloat* values = ctmGetFloatArray(context, array);
  if (values == nullptr) return {};
  return std::vector<float>(values, values + count);
}

// ---- Context operations -------------------------------------------------------------

TEST(OpenCtmContextTest, ErrorIsResetWhenRead) {
  // Without a context there is nowhere to keep an error, so the call itself reports the missing
  // context.
  EXPECT_EQ(ctmGetError(nullptr), CTM_INVALID_CONTEXT);
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  ctmCompressionLevel(context, 10);
  ctmCompressionLevel(context, 9);  // a later success does not clear the error
  EXPECT_EQ(ctmGetError(context), CTM_INVALID_ARGUMENT);
  // The read above cleared the error, so the second read finds none.
  EXPECT_EQ(ctmGetError(context), CTM_NONE);
  ctmFreeContext(context);
}

TEST(OpenCtmContextTest, ErrorStrings) {
  const char* const names[] = {"CTM_INVALID_CONTEXT", "CTM_INVALID_ARGUMENT",
                               "CTM_INVALID_OPERATION", "CTM_INVALID_MESH",
                               "CTM_OUT_OF_MEMORY", "CTM_FILE_ERROR", "CTM_BAD_FORMAT",
                               "CTM_LZMA_ERROR", "CTM_INTERNAL_ERROR",
                               "CTM_UNSUPPORTED_FORMAT_VERSION", "CTM_LIMIT_VIOLATION"};
  // The array is indexed by code - 1, which ties each name to its number: code 1 is
  // CTM_INVALID_CONTEXT and code 11 is CTM_LIMIT_VIOLATION. A new error code needs an entry at the
  // right place and a new upper bound, and the check of 12 below has to move with it.
  for (CTMenum code = 1; code <= 11; ++code) {
    EXPECT_STREQ(ctmErrorString(code), names[code - 1]);
  }
  EXPECT_STREQ(ctmErrorString(0), "Unknown error code");
  EXPECT_STREQ(ctmErrorString(12), "Unknown error code");
}

TEST(OpenCtmContextTest, NullContextIsIgnored) {
  // The setters and the load have nothing to check but that they return. The getters must answer
  // with a neutral value: 0, a null pointer, or CTM_NONE, which here means that no map was added.
  ctmCompressionMethod(nullptr, CTM_METHOD_MG2);
  ctmSetLimits(nullptr, CTMlimits());
  EXPECT_EQ(ctmGetInteger(nullptr, CTM_VERTEX_COUNT), 0u);
  EXPECT_EQ(ctmGetFloatArray(nullptr, CTM_VERTICES), nullptr);
  EXPECT_EQ(ctmAddAttribMap(nullptr, nullptr, "Color"), CTM_NONE);
  ctmLoadCustom(nullptr, nullptr, nullptr);
  ctmFreeContext(nullptr);
}

TEST(OpenCtmContextTest, SettersCheckModeAndArgument) {
  // The lambdas capture nothing, so they convert to plain function pointers and fit in a table.
  // The save and load cases pass a null function in the wrong mode and expect
  // CTM_INVALID_OPERATION, so the mode counts before the arguments. Compression levels run from 0
  // to 9. Precisions are floats, so asking for one as an integer is an invalid argument, as is
  // asking for an array or map of the wrong kind or one that was not added.
  const struct {
    CTMenum mode;
    void (*call)(CTMcontext*);
    CTMenum error;
  } cases[] = {
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionMethod(c, CTM_METHOD_MG2); }, CTM_NONE},
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionMethod(c, 0x204); }, CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionLevel(c, 0); }, CTM_NONE},
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionLevel(c, 10); }, CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionCodec(c, CTM_CODEC_ZLIB); }, CTM_NONE},
      {CTM_EXPORT, [](CTMcontext* c) { ctmCompressionCodec(c, 0x9003); }, CTM_INVALID_ARGUMENT},
      {CTM_IMPORT, [](CTMcontext* c) { ctmCompressionCodec(c, CTM_CODEC_ZLIB); },
       CTM_INVALID_OPERATION},
      {CTM_IMPORT, [](CTMcontext* c) { ctmVertexPrecision(c, 0.5f); }, CTM_INVALID_OPERATION},
      {CTM_IMPORT, [](CTMcontext* c) { ctmSaveCustom(c, nullptr, nullptr); },
       CTM_INVALID_OPERATION},
      {CTM_EXPORT, [](CTMcontext* c) { ctmLoadCustom(c, nullptr, nullptr); },
       CTM_INVALID_OPERATION},
      {CTM_EXPORT, [](CTMcontext* c) { ctmGetInteger(c, CTM_VERTEX_PRECISION); },
       CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmGetInteger(c, CTM_NORMAL_PRECISION); },
       CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmGetIntegerArray(c, CTM_VERTICES); },
       CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmGetFloatArray(c, CTM_UV_MAP_1); },
       CTM_INVALID_ARGUMENT},
      {CTM_EXPORT, [](CTMcontext* c) { ctmGetUVMapString(c, CTM_UV_MAP_1, CTM_NAME); },
       CTM_INVALID_ARGUMENT},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // Each case gets a context of its own, so an error or setting from one case cannot hide the
    // result of the next.
    CTMcontext* context = ctmNewContext(cases[i].mode);
    cases[i].call(context);
    EXPECT_EQ(ctmGetError(context), cases[i].error) << "case " << i;
    ctmFreeContext(context);
  }
}

TEST(OpenCtmContextTest, RefusedPrecisionKeepsTheOldValue) {
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  // The precisions here are powers of two, which a float holds exactly, so comparing with == is
  // sound.
  EXPECT_EQ(context->vertexPrecision, 1.0f / 1024.0f);
  for (float refused : {0.0f, -1.0f}) {
    ctmVertexPrecision(context, refused);
    // Reading the error also clears it, so the pass for -1 cannot succeed on the error left by the
    // pass for 0.
    EXPECT_EQ(ctmGetError(context), CTM_INVALID_ARGUMENT);
    EXPECT_EQ(context->vertexPrecision, 1.0f / 1024.0f);
  }
  ctmVertexPrecision(context, 0.25f);
  EXPECT_EQ(context->vertexPrecision, 0.25f);
  ctmFreeContext(context);
}

TEST(OpenCtmContextTest, DefaultsAndMaps) {
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  EXPECT_EQ(ctmGetInteger(context, CTM_COMPRESSION_METHOD), CTM_METHOD_MG1);
  EXPECT_EQ(context->codec, CTM_CODEC_LZMA);
  EXPECT_EQ(context->compressionLevel, 1u);
  EXPECT_EQ(context->normalPrecision, 1.0f / 256.0f);
  // Eight zeros are enough for one vertex in either kind of map. No mesh is defined in this test:
  // maps can be added and looked up without one.
  const float values[8] = {};
  // Map numbers count up from CTM_UV_MAP_1 in the order of the calls, and attribute maps count
  // separately from CTM_ATTRIB_MAP_1. The empty file name of this first map is later reported as a
  // null pointer, not as an empty string.
  EXPECT_EQ(ctmAddUVMap(context, values, "UV", ""), CTM_UV_MAP_1);
  EXPECT_EQ(ctmAddUVMap(context, values, "", "file"), CTM_UV_MAP_1 + 1);
  EXPECT_EQ(ctmAddAttribMap(context, values, "Color"), CTM_ATTRIB_MAP_1);
  EXPECT_EQ(context->uvMaps[0].precision, 1.0f / 4096.0f);
  EXPECT_EQ(context->attribMaps[0].precision, 1.0f / 256.0f);
  EXPECT_EQ(ctmGetNamedUVMap(context, "UV"), CTM_UV_MAP_1);
  EXPECT_EQ(ctmGetNamedUVMap(context, ""), CTM_NONE);  // a map without a name
  EXPECT_EQ(ctmGetNamedAttribMap(context, "Colour"), CTM_NONE);
  EXPECT_EQ(ctmGetUVMapString(context, CTM_UV_MAP_1, CTM_FILE_NAME), nullptr);
  EXPECT_STREQ(ctmGetUVMapString(context, CTM_UV_MAP_1 + 1, CTM_FILE_NAME), "file");
  // A lookup that finds no map answers CTM_NONE without setting an error, so the two failed
  // lookups above leave the context clean.
  EXPECT_EQ(ctmGetError(context), CTM_NONE);
  ctmFreeContext(context);
}

TEST(OpenCtmContextTest, DefineMeshRefusesMissingParts) {
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  const float vertices[9] = {};
  const CTMuint indices[3] = {0, 1, 2};
  // Null vertices and a triangle count of 0 are each refused, and the refusals leave the context
  // usable: the complete call at the end still succeeds on it.
  ctmDefineMesh(context, nullptr, 3, indices, 1, nullptr);
  EXPECT_EQ(ctmGetError(context), CTM_INVALID_ARGUMENT);
  ctmDefineMesh(context, vertices, 3, indices, 0, nullptr);
  EXPECT_EQ(ctmGetError(context), CTM_INVALID_ARGUMENT);
  ctmDefineMesh(context, vertices, 3, indices, 1, nullptr);
  EXPECT_EQ(ctmGetError(context), CTM_NONE);
  EXPECT_EQ(ctmGetInteger(context, CTM_TRIANGLE_COUNT), 1u);
  ctmFreeContext(context);
}

// ---- Save ----------------------------------------------------------------------------

TEST(OpenCtmSaveTest, HeaderAndEmptyComment) {
  TestMesh mesh = Square();
  // Without normals the flags word of the header is 0, as the expected bytes have it.
  mesh.normals.clear();
  const std::vector<uint8_t> bytes = SaveMesh(mesh, CTM_METHOD_RAW);
  // Nine words of four bytes make up the header, the last being the comment length of 0, and the
  // INDX tag follows: 36 + 4 = 40 bytes. An empty comment thus still takes its length word.
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 40);
  EXPECT_EQ(head, BlobBuilder().Header(kRaw, 4, 2, 1, 1, 0).Tag("INDX").bytes());
}

TEST(OpenCtmSaveTest, BrokenMeshesWriteNothing) {
  // Every case breaks one value in one array, so each array has its own check to pass. The index
  // case writes 5 into a mesh of five vertices, the smallest index that is out of range.
  const struct {
    const char* what;
    void (*damage)(TestMesh*);
  } cases[] = {
      {"index equal to the vertex count", [](TestMesh* m) { m->indices[5] = 5; }},
      {"NaN coordinate", [](TestMesh* m) { m->vertices[4] = std::nanf(""); }},
      {"infinite coordinate", [](TestMesh* m) { m->vertices[0] = -HUGE_VALF; }},
      {"NaN normal", [](TestMesh* m) { m->normals[2] = std::nanf(""); }},
      {"infinite UV", [](TestMesh* m) { m->uv[7] = HUGE_VALF; }},
      {"NaN attribute", [](TestMesh* m) { m->attrib[15] = std::nanf(""); }},
  };
  for (const auto& c : cases) {
    for (CTMenum method : {CTM_METHOD_RAW, CTM_METHOD_MG1, CTM_METHOD_MG2}) {
      TestMesh mesh = Square();
      // All four arrays must grow together to describe five vertices: 15 / 3, 15 / 3, 10 / 2 and
      // 20 / 4. Otherwise a length mismatch, not the intended damage, could decide the result.
      mesh.vertices.resize(15, 0.5f);  // a fifth vertex
      mesh.normals.resize(15, 1.0f);
      mesh.uv.resize(10, 0.5f);
      mesh.attrib.resize(20, 0.5f);
      c.damage(&mesh);
      CTMenum error = CTM_NONE;
      // The mesh must be refused before the first byte goes out, so the output is empty and not
      // just cut short.
      EXPECT_TRUE(SaveMesh(mesh, method, CTM_CODEC_ZLIB, 1.0f / 1024, &error).empty())
          << c.what;
      EXPECT_EQ(error, CTM_INVALID_MESH) << c.what;
    }
  }
}

// ---- Round trips ----------------------------------------------------------------------

class LosslessRoundTripTest
    : public ::testing::TestWithParam<std::tuple<CTMenum, CTMenum>> {};

TEST_P(LosslessRoundTripTest, EveryArrayComesBackExactly) {
  const CTMenum method = std::get<0>(GetParam());
  const CTMenum codec = std::get<1>(GetParam());
  for (const TestMesh& mesh : {Square(), Grid(9, false)}) {
    // The meshes in the list are const, so the normals are set on a copy.
    TestMesh withNormals = mesh;
    withNormals.normals.resize(mesh.vertices.size(), 0.0f);
    for (size_t i = 0; i < withNormals.normals.size(); ++i) {
      // The normals run through the whole numbers from -3 to 3 and are not of unit length. A
      // lossless method has to keep them as they are, without normalizing.
      withNormals.normals[i] = static_cast<float>(i % 7) - 3.0f;
    }
    CTMenum error = CTM_NONE;
    const std::vector<uint8_t> bytes = SaveMesh(withNormals, method, codec, 0.001f, &error);
    ASSERT_EQ(error, CTM_NONE);
    CTMcontext* context = LoadBytes(bytes);
    // The load must have succeeded before the arrays are used, so this check ends the test at once
    // instead of just recording a failure.
    ASSERT_EQ(ctmGetError(context), CTM_NONE);
    const CTMuint v = withNormals.VertexCount();
    EXPECT_EQ(ctmGetInteger(context, CTM_VERTEX_COUNT), v);
    EXPECT_EQ(ctmGetInteger(context, CTM_COMPRESSION_METHOD), method);
    EXPECT_EQ(ctmGetInteger(context, CTM_HAS_NORMALS), 1u);
    // Vectors of floats are compared with ==, with no tolerance. The precision of 0.001 passed to
    // SaveMesh must have no effect for these methods. Vertices are compared in place, so their
    // order must be kept too.
    EXPECT_EQ(FloatArray(context, CTM_VERTICES, v * 3), withNormals.vertices);
    EXPECT_EQ(FloatArray(context, CTM_NORMALS, v * 3), withNormals.normals);
    EXPECT_EQ(FloatArray(context, CTM_UV_MAP_1, v * 2), withNormals.uv);
    EXPECT_EQ(FloatArray(context, CTM_ATTRIB_MAP_1, v * 4), withNormals.attrib);
    EXPECT_EQ(ctmGetNamedAttribMap(context, "Color"), CTM_ATTRIB_MAP_1);
    EXPECT_STREQ(ctmGetUVMapString(context, CTM_UV_MAP_1, CTM_NAME), "UV");
    // Square names a texture file and Grid does not. A name that was stored empty must come back
    // as a null pointer.
    EXPECT_EQ(ctmGetUVMapString(context, CTM_UV_MAP_1, CTM_FILE_NAME) != nullptr,
              !withNormals.uvFile.empty());

    // The triangles come back as the same set of rotated triangles.
    const CTMuint t = withNormals.TriangleCount();
    ASSERT_EQ(ctmGetInteger(context, CTM_TRIANGLE_COUNT), t);
    const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);
    // A multiset ignores the order of the triangles but still counts duplicates, so a triangle
    // lost or stored twice shows up.
    std::multiset<std::vector<CTMuint>> want, got;
    for (CTMuint i = 0; i < t; ++i) {
      std::vector<CTMuint> a(&withNormals.indices[i * 3], &withNormals.indices[i * 3] + 3);
      CtmRotateTriangle(a.data());
      want.insert(a);
      // The loaded triangles are not rotated here, so the loader must already deliver them in the
      // form CtmRotateTriangle gives.
      got.insert(std::vector<CTMuint>(indices + i * 3, indices + i * 3 + 3));
    }
    EXPECT_EQ(got, want);
    ctmFreeContext(context);
  }
}

// The two methods and two codecs make four runs. MG2 rounds its values and reorders vertices, so
// it cannot pass these exact comparisons and has its own tests.
INSTANTIATE_TEST_SUITE_P(RawAndMg1, LosslessRoundTripTest,
                         ::testing::Combine(::testing::Values(CTM_METHOD_RAW, CTM_METHOD_MG1),
                                            ::testing::Values(CTM_CODEC_ZLIB, CTM_CODEC_LZMA)));

TEST(OpenCtmMg2RoundTripTest, ValuesMoveByAtMostHalfTheirPrecision) {
  for (CTMenum codec : {CTM_CODEC_ZLIB, CTM_CODEC_LZMA}) {
    for (bool flat : {true, false}) {
      const TestMesh mesh = Grid(12, flat);
      // Half of this precision is about 0.00012, far below the distance between neighbouring
      // vertices, so the nearest-vertex search below cannot pick the wrong one.
      const float precision = 1.0f / 4096.0f;
      CTMenum error = CTM_NONE;
      const std::vector<uint8_t> bytes = SaveMesh(mesh, CTM_METHOD_MG2, codec, precision, &error);
      ASSERT_EQ(error, CTM_NONE);
      CTMcontext* context = LoadBytes(bytes);
      ASSERT_EQ(ctmGetError(context), CTM_NONE);
      const CTMuint v = mesh.VertexCount();
      const CTMuint t = mesh.TriangleCount();
      ASSERT_EQ(ctmGetInteger(context, CTM_VERTEX_COUNT), v);
      ASSERT_EQ(ctmGetInteger(context, CTM_TRIANGLE_COUNT), t);
      const CTMfloat* vertices = ctmGetFloatArray(context, CTM_VERTICES);
      const CTMfloat* uv = ctmGetFloatArray(context, CTM_UV_MAP_1);
      const CTMfloat* attrib = ctmGetFloatArray(context, CTM_ATTRIB_MAP_1);
      const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);

      // Vertices come back in sorted order: match each to its nearest input vertex.
      std::vector<int> input(v, -1);
      // Every loaded vertex is compared with every input vertex, 144 × 144 pairs here, which is
      // cheap enough for a test.
      for (CTMuint i = 0; i < v; ++i) {
        float best = 1e9f;
        for (CTMuint j = 0; j < v; ++j) {
          float d = 0;
          for (int k = 0; k < 3; ++k) {
            // The distance is the largest difference on any one axis, because each coordinate is
            // rounded separately and the bound holds per axis. A Euclidean distance could exceed
            // half the precision although every coordinate is within it.
            d = std::max(d, std::fabs(vertices[i * 3 + k] - mesh.vertices[j * 3 + k]));
          }
          if (d < best) {
            best = d;
            input[i] = static_cast<int>(j);
          }
        }
        // The factor 1.01 leaves room for float rounding on top of the quantization error.
        EXPECT_LE(best, precision / 2 * 1.01f) << "vertex " << i;
        for (int k = 0; k < 2; ++k) {
          // UV and attribute values travel with their vertex, so they are compared through
          // input[i]. A coordinate of 1/11 is 372.4 steps of 1/4096, comes back as 372 steps and
          // is off by 0.4 of a step, within the allowed half.
          EXPECT_NEAR(uv[i * 2 + k], mesh.uv[input[i] * 2 + k], 1.0f / 4096 / 2);
        }
        for (int k = 0; k < 4; ++k) {
          // The step is 1/256 here: 0.1 is 25.6 steps, comes back as 26/256 = 0.1016 and is off by
          // 0.0016, below the limit of 1/512, about 0.002.
          EXPECT_NEAR(attrib[i * 4 + k], mesh.attrib[input[i] * 4 + k], 1.0f / 256 / 2);
        }
      }
      // The stored order is by grid cell, then by x.
      CtmGrid grid;
      // The grid and the cells are computed from the input coordinates, not the loaded ones.
      // Rounding can carry a point near a cell border into the next cell, and the order would then
      // seem broken.
      CtmSetupGrid(mesh.vertices.data(), v, &grid);
      for (CTMuint i = 1; i < v; ++i) {
        const float* before = &mesh.vertices[input[i - 1] * 3];
        const float* here = &mesh.vertices[input[i] * 3];
        const CTMuint cell_before = CtmPointToGridIndex(grid, before);
        const CTMuint cell_here = CtmPointToGridIndex(grid, here);
        // Equal x within a cell is allowed, as it leaves the order of two such vertices open.
        EXPECT_TRUE(cell_before < cell_here || (cell_before == cell_here && before[0] <= here[0]))
            << "vertex " << i;
      }
      // The triangles, as input vertex triples, are the input's up to rotation.
      std::multiset<std::vector<CTMuint>> want, got;
      for (CTMuint i = 0; i < t; ++i) {
        std::vector<CTMuint> a(&mesh.indices[i * 3], &mesh.indices[i * 3] + 3);
        CtmRotateTriangle(a.data());
        want.insert(a);
        std::vector<CTMuint> b = {static_cast<CTMuint>(input[indices[i * 3]]),
                                  static_cast<CTMuint>(input[indices[i * 3 + 1]]),
                                  static_cast<CTMuint>(input[indices[i * 3 + 2]])};
        // After the mapping the smallest stored index need not stand for the smallest input index,
        // so this triangle has to be rotated again before it can match.
        CtmRotateTriangle(b.data());
        got.insert(b);
        // Sorted by first, then second index, each starting at its smallest.
        EXPECT_LT(indices[i * 3], indices[i * 3 + 1]);
        EXPECT_LT(indices[i * 3], indices[i * 3 + 2]);
        if (i > 0) {
          // Two neighbouring triangles may share their first index, hence less or equal.
          EXPECT_LE(indices[(i - 1) * 3], indices[i * 3]);
        }
      }
      EXPECT_EQ(got, want);
      ctmFreeContext(context);
    }
  }
}

TEST(OpenCtmMg2RoundTripTest, NormalsAreCloseToTheInput) {
  TestMesh mesh = Grid(6, false);
  // Without maps the mesh tests the normals alone.
  mesh.uv.clear();
  mesh.attrib.clear();
  for (CTMuint i = 0; i < mesh.VertexCount(); ++i) {
    const float nx = std::sin(static_cast<float>(i)), nz = std::cos(static_cast<float>(i));
    // The sum of squares is 0.36 (sin² + cos²) + 0.64 = 1, so every normal has unit length while
    // its direction turns with i. Vertex 0 gets (0, 0.8, 0.6).
    mesh.normals.insert(mesh.normals.end(), {nx * 0.6f, 0.8f, nz * 0.6f});
  }
  CTMenum error = CTM_NONE;
  const std::vector<uint8_t> bytes =
      SaveMesh(mesh, CTM_METHOD_MG2, CTM_CODEC_ZLIB, 1.0f / 65536, &error);
  ASSERT_EQ(error, CTM_NONE);
  CTMcontext* context = LoadBytes(bytes);
  ASSERT_EQ(ctmGetError(context), CTM_NONE);
  const CTMfloat* vertices = ctmGetFloatArray(context, CTM_VERTICES);
  const CTMfloat* normals = ctmGetFloatArray(context, CTM_NORMALS);
  // The loop reads through this pointer, so a missing array has to end the test here.
  ASSERT_NE(normals, nullptr);
  for (CTMuint i = 0; i < mesh.VertexCount(); ++i) {
    for (CTMuint j = 0; j < mesh.VertexCount(); ++j) {
      // Vertices may come back in another order, so they are matched by position. x and y are
      // enough because no two grid points share both, and 1e-4 is well above the rounding error of
      // at most 1/131072.
      if (std::fabs(vertices[i * 3] - mesh.vertices[j * 3]) < 1e-4f &&
          std::fabs(vertices[i * 3 + 1] - mesh.vertices[j * 3 + 1]) < 1e-4f) {
        for (int k = 0; k < 3; ++k) {
          // The tolerance is wider than half a step because the error of a normal is not bounded
          // per component as it is for a coordinate. 0.02 is about five steps of the default
          // normal precision, 1/256.
          EXPECT_NEAR(normals[i * 3 + k], mesh.normals[j * 3 + k], 0.02f) << i;
        }
      }
    }
  }
  ctmFreeContext(context);
}

// ---- Bad byte strings ----------------------------------------------------------------

// A valid MG2 body for a 3-vertex, 1-triangle mesh, as a tail after the header.
std::vector<uint8_t> Mg2Body(float minX = 0, float maxX = 1, CTMuint divX = 1,
                             CTMuint divY = 1, CTMuint lastIndexDelta = 2) {
  // x is stored as the difference from the vertex before it in the same cell: 0, 1024 and -1024
  // restore 0, 1024 and 0, which times 1/1024 gives 0, 1 and 0. The negative one is written as an
  // unsigned wraparound. The last two indices of the triangle are differences from its first, so
  // 0, 1, 2 stays 0, 1, 2, and a lastIndexDelta of 3 yields an index equal to the vertex count.
  // The parameters let a test spoil the box, the grid or an index while the rest stays valid.
  return BlobBuilder()
      .Tag("MG2H").Float(1.0f / 1024).Float(1.0f / 256)
      .Float(minX).Float(0).Float(0).Float(maxX).Float(1).Float(0)
      .Uint(divX).Uint(divY).Uint(1)
      .Tag("VERT").Packed({0, 0, 0, 1024, 0, 0, 0u - 1024u, 1024, 0}, 3, 3)
      .Tag("GIDX").Packed({0, 0, 0}, 3, 1)
      .Tag("INDX").Packed({0, 1, lastIndexDelta}, 1, 3)
      .bytes();
}

TEST(OpenCtmLoadTest, HandMadeMg2BodyLoads) {
  CTMcontext* context = LoadBytes(BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body()).bytes());
  ASSERT_EQ(ctmGetError(context), CTM_NONE);
  // Exact comparison works because 1024 × 1/1024 is exactly 1 in a float.
  EXPECT_THAT(FloatArray(context, CTM_VERTICES, 9), ElementsAre(0, 0, 0, 1, 0, 0, 0, 1, 0));
  const CTMuint* indices = ctmGetIntegerArray(context, CTM_INDICES);
  EXPECT_THAT(std::vector<CTMuint>(indices, indices + 3), ElementsAre(0, 1, 2));
  ctmFreeContext(context);
}

TEST(OpenCtmLoadTest, DamagedByteStrings) {
  const std::vector<uint8_t> rawBody =
      BlobBuilder().Tag("INDX").Uint(0).Uint(1).Uint(2).Tag("VERT")
          .Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1).Float(0)
          .bytes();
  // With these limits one map of each kind is still allowed, while normals and comments are
  // refused outright. Cases that pass a null pointer load without limits.
  CTMlimits engine;
  engine.maxBytes = 10000000;
  engine.maxVertices = 28000;
  engine.maxTriangles = 28000;
  engine.maxUVMaps = 1;
  engine.maxAttribMaps = 1;
  engine.maxStringLength = 1024;
  engine.noNormals = 1;
  engine.noComment = 1;
  CTMlimits noUV = engine;
  // maxUVMaps is still 1 in this copy, so refusing a single UV map shows that noUVMaps overrides
  // the count.
  noUV.noUVMaps = 1;
  // One byte above maxStringLength. Dropping one character gives the longest name that is still
  // accepted.
  const std::string longName(1025, 'n');

  std::vector<uint8_t> badMagic = BlobBuilder().Header(kRaw, 3, 1).Bytes(rawBody).bytes();
  badMagic[0] = 'X';
  std::vector<uint8_t> version4 = BlobBuilder().Header(kRaw, 3, 1).Bytes(rawBody).bytes();
  // The version is a little-endian word at byte 4, so changing this byte turns the accepted
  // version 5 into 4, and into 6 in the copy below.
  version4[4] = 4;
  std::vector<uint8_t> version6 = version4;
  version6[4] = 6;
  const std::vector<uint8_t> good = BlobBuilder().Header(kRaw, 3, 1).Bytes(rawBody).bytes();

  // Several cases end right after the header and still expect CTM_LIMIT_VIOLATION, so limits must
  // be applied before the body is read. The 48 zero bytes after the 1024-byte name are the map
  // itself: 3 vertices × 4 values × 4 bytes. The 65536 x 65536 divisions make 2^32 cells, which
  // wraps to 0 in 32 bits and must be caught as a product, not only per axis. An MG2 vertex count
  // that disagrees with its packed record shows up as CTM_LZMA_ERROR.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const CTMlimits* limits;
    CTMenum error;
  } cases[] = {
      {"valid RAW", good, &engine, CTM_NONE},
      {"empty", {}, nullptr, CTM_BAD_FORMAT},
      {"magic", badMagic, nullptr, CTM_BAD_FORMAT},
      {"version 4", version4, nullptr, CTM_UNSUPPORTED_FORMAT_VERSION},
      {"version 6", version6, nullptr, CTM_UNSUPPORTED_FORMAT_VERSION},
      {"method", BlobBuilder().Header(0x0033474D, 3, 1).Bytes(rawBody).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"no vertices", BlobBuilder().Header(kRaw, 0, 1).bytes(), nullptr, CTM_BAD_FORMAT},
      {"no triangles", BlobBuilder().Header(kRaw, 3, 0).bytes(), nullptr, CTM_BAD_FORMAT},
      {"28001 vertices", BlobBuilder().Header(kRaw, 28001, 1).bytes(), &engine,
       CTM_LIMIT_VIOLATION},
      {"28001 triangles", BlobBuilder().Header(kRaw, 3, 28001).bytes(), &engine,
       CTM_LIMIT_VIOLATION},
      {"a UV map with noUVMaps", BlobBuilder().Header(kRaw, 3, 1, 1).bytes(), &noUV,
       CTM_LIMIT_VIOLATION},
      {"two UV maps", BlobBuilder().Header(kRaw, 3, 1, 2).bytes(), &engine,
       CTM_LIMIT_VIOLATION},
      {"two attribute maps", BlobBuilder().Header(kRaw, 3, 1, 0, 2).bytes(), &engine,
       CTM_LIMIT_VIOLATION},
      {"normals with noNormals", BlobBuilder().Header(kRaw, 3, 1, 0, 0, 1).bytes(), &engine,
       CTM_LIMIT_VIOLATION},
      {"comment with noComment", BlobBuilder().Header(kRaw, 3, 1, 0, 0, 0, "c").bytes(),
       &engine, CTM_LIMIT_VIOLATION},
      {"comment without limits",
       BlobBuilder().Header(kRaw, 3, 1, 0, 0, 0, "c").Bytes(rawBody).bytes(), nullptr,
       CTM_NONE},
      {"map name of 1025 bytes",
       BlobBuilder().Header(kRaw, 3, 1, 0, 1).Bytes(rawBody).Tag("ATTR").String(longName)
           .bytes(),
       &engine, CTM_LIMIT_VIOLATION},
      {"map name of 1024 bytes",
       BlobBuilder().Header(kRaw, 3, 1, 0, 1).Bytes(rawBody).Tag("ATTR")
           .String(longName.substr(1)).Bytes(std::vector<uint8_t>(48, 0)).bytes(),
       &engine, CTM_NONE},
      {"string of length 2^32-1",
       BlobBuilder().Header(kRaw, 3, 1, 0, 1).Bytes(rawBody).Tag("ATTR").Uint(0xFFFFFFFF)
           .bytes(),
       nullptr, CTM_OUT_OF_MEMORY},
      {"truncated RAW body",
       std::vector<uint8_t>(good.begin(), good.end() - 1), nullptr, CTM_BAD_FORMAT},
      {"RAW tag", BlobBuilder().Header(kRaw, 3, 1).Tag("INDY").bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"RAW index out of range",
       BlobBuilder().Header(kRaw, 3, 1).Tag("INDX").Uint(0).Uint(1).Uint(3).Tag("VERT")
           .Bytes(std::vector<uint8_t>(36, 0)).bytes(),
       nullptr, CTM_INVALID_MESH},
      {"RAW NaN vertex",
       BlobBuilder().Header(kRaw, 3, 1).Tag("INDX").Uint(0).Uint(1).Uint(2).Tag("VERT")
           .Float(std::nanf("")).Bytes(std::vector<uint8_t>(32, 0)).bytes(),
       nullptr, CTM_INVALID_MESH},
      {"RAW vertex count beyond the byte string",
       BlobBuilder().Header(kRaw, 28000, 1).Tag("INDX").Uint(0).Uint(1).Uint(2).Tag("VERT")
           .bytes(),
       &engine, CTM_BAD_FORMAT},
      // Without limits, header counts alone allocate nothing: the short body decides.
      {"2^32-1 UV maps without limits",
       BlobBuilder().Header(kRaw, 3, 1, 0xFFFFFFFF).Bytes(rawBody).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"300 million vertices without limits",
       BlobBuilder().Header(kRaw, 300000000, 1).Bytes(rawBody).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"MG2 with 300 million vertices without limits",
       BlobBuilder().Header(kMg2, 300000000, 1).Bytes(Mg2Body()).bytes(), nullptr,
       CTM_LZMA_ERROR},
      {"valid MG2", BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body()).bytes(), &engine,
       CTM_NONE},
      {"MG2 max below min", BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body(1, 0)).bytes(),
       nullptr, CTM_BAD_FORMAT},
      {"MG2 division 0", BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body(0, 1, 0)).bytes(),
       nullptr, CTM_BAD_FORMAT},
      {"MG2 divisions 65536 x 65536",
       BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body(0, 1, 65536, 65536)).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"MG2 restored index equal to the vertex count",
       BlobBuilder().Header(kMg2, 3, 1).Bytes(Mg2Body(0, 1, 1, 1, 3)).bytes(), nullptr,
       CTM_INVALID_MESH},
      {"MG2 vertex precision 0",
       BlobBuilder().Header(kMg2, 3, 1).Tag("MG2H").Float(0).Float(1).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"MG2 normal precision -1",
       BlobBuilder().Header(kMg2, 3, 1).Tag("MG2H").Float(1).Float(-1).bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"MG2 header tag", BlobBuilder().Header(kMg2, 3, 1).Tag("MG1H").bytes(), nullptr,
       CTM_BAD_FORMAT},
      {"MG2 UV precision 0",
       BlobBuilder().Header(kMg2, 3, 1, 1).Bytes(Mg2Body()).Tag("TEXC").String("UV")
           .String("").Float(0).bytes(),
       nullptr, CTM_BAD_FORMAT},
      {"MG2 attribute precision -1",
       BlobBuilder().Header(kMg2, 3, 1, 0, 1).Bytes(Mg2Body()).Tag("ATTR").String("Color")
           .Float(-1).bytes(),
       nullptr, CTM_BAD_FORMAT},
      {"MG2 missing NORM",
       BlobBuilder().Header(kMg2, 3, 1, 0, 0, 1).Bytes(Mg2Body()).Tag("TEXC").bytes(),
       nullptr, CTM_BAD_FORMAT},
      {"MG2 record of the wrong length",
       BlobBuilder().Header(kMg2, 4, 1).Bytes(Mg2Body()).bytes(), nullptr, CTM_LZMA_ERROR},
      {"MG1 tag",
       BlobBuilder().Header(kMg1, 3, 1).Tag("VERT").bytes(), nullptr, CTM_BAD_FORMAT},
      {"MG1 index out of range",
       BlobBuilder().Header(kMg1, 3, 1).Tag("INDX").Packed({0, 1, 3}, 1, 3).Tag("VERT")
           .Packed(std::vector<CTMuint>(9, 0), 9, 1).bytes(),
       nullptr, CTM_INVALID_MESH},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadError(c.bytes, c.limits), c.error) << c.what;
  }
}

TEST(OpenCtmLoadTest, EveryTruncationOfAValidByteStringIsRefused) {
  TestMesh mesh = Square();
  mesh.normals.clear();
  for (CTMenum method : {CTM_METHOD_RAW, CTM_METHOD_MG1, CTM_METHOD_MG2}) {
    const std::vector<uint8_t> bytes = SaveMesh(mesh, method);
    // The whole byte string has to load first, or the refusals below would prove nothing about the
    // cut.
    ASSERT_EQ(LoadError(bytes), CTM_NONE);
    // n stops one short of the full length, so every pass drops at least one byte, and n = 0 tries
    // the empty byte string. Only two errors are accepted: a cut must not surface as a broken mesh
    // or as a failed allocation.
    for (size_t n = 0; n < bytes.size(); ++n) {
      const CTMenum error = LoadError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
      EXPECT_TRUE(error == CTM_BAD_FORMAT || error == CTM_LZMA_ERROR)
          << method << " cut at " << n << ": " << ctmErrorString(error);
    }
  }
}

// Everything a load left in a context.
struct Loaded {
  CTMenum error = CTM_NONE;
  std::string comment;
  std::vector<float> vertices;
  std::vector<CTMuint> indices;
  std::vector<float> normals;
  // One entry for each map: name, file name, precision and values, with the UV maps before the
  // attribute maps.
  std::vector<std::tuple<std::string, std::string, float, std::vector<float>>> maps;

  // std::tie holds references, so comparing copies no arrays. A field added to the struct must be
  // listed here too, or operator== will ignore it.
  auto Fields() const { return std::tie(error, comment, vertices, indices, normals, maps); }
  bool operator==(const Loaded& other) const { return Fields() == other.Fields(); }
};

Loaded WhatWasLoaded(CTMcontext* context) {
  Loaded loaded;
  // This read clears the error, so the same context can go straight into the next load with a
  // fresh state.
  loaded.error = ctmGetError(context);
  loaded.comment = context->fileComment;
  // The counts are widened to size_t so that the products below are not computed in 32 bits.
  const size_t v = context->vertexCount;
  const size_t t = context->triangleCount;
  // A missing array is recorded as an empty vector. This lets contexts be compared after failed
  // loads as well.
  if (context->vertices != nullptr) {
    loaded.vertices.assign(context->vertices, context->vertices + v * 3);
  }
  if (context->indices != nullptr) loaded.indices.assign(context->indices, context->indices + t * 3);
  if (context->normals != nullptr) {
    loaded.normals.assign(context->normals, context->normals + v * 3);
  }
  for (const auto* maps : {&context->uvMaps, &context->attribMaps}) {
    // Both lists have the same type, so the address tells them apart: UV maps hold 2 values for
    // each vertex and attribute maps 4.
    const size_t channels = maps == &context->uvMaps ? 2 : 4;
    for (const CTMfloatmap& map : *maps) {
      std::vector<float> values;
      if (map.values != nullptr) values.assign(map.values, map.values + v * channels);
      loaded.maps.emplace_back(map.name, map.fileName, map.precision, values);
    }
  }
  return loaded;
}

// One context loading byte strings one after another in place, and another loading
// them through a reader, end each load with the same error and the same mesh: meshes
// of each method and codec, with and without maps, larger and smaller than the one
// before, and byte strings cut short.
TEST(OpenCtmLoadTest, LoadingInPlaceReadsWhatAReaderReads) {
  std::vector<std::vector<uint8_t>> blobs;
  TestMesh noMaps = Grid(5, false);
  noMaps.uv.clear();
  noMaps.attrib.clear();
  TestMesh onlyColor = Grid(7, true);
  onlyColor.uv.clear();
  for (CTMenum method : {CTM_METHOD_RAW, CTM_METHOD_MG1, CTM_METHOD_MG2}) {
    for (CTMenum codec : {CTM_CODEC_ZLIB, CTM_CODEC_LZMA}) {
      // 3 methods × 2 codecs × 5 meshes make 30 whole byte strings, a number the loops below
      // depend on. The mesh sizes go up and down so that a small mesh follows a large one in the
      // same context.
      for (const TestMesh& mesh : {Grid(9, false), Square(), onlyColor, noMaps, Grid(3, true)}) {
        blobs.push_back(SaveMesh(mesh, method, codec));
      }
    }
  }
  const std::vector<uint8_t> whole = SaveMesh(Grid(4, false), CTM_METHOD_MG2);
  for (size_t n = 0; n < whole.size(); n += 7) {
    blobs.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    // Each cut byte string is followed by a whole one, to show that a failed load does not spoil
    // the next. After the first cut there are 31 entries, so entry 31 % 30 = 1 is repeated, then
    // 3, 5 and so on. A vector may push back one of its own elements, even when it has to grow.
    blobs.push_back(blobs[blobs.size() % 30]);
  }
  // Both contexts live through all the loads. Anything left over from an earlier byte string would
  // therefore show as a difference or an unexpected error.
  CTMcontext* inPlace = ctmNewContext(CTM_IMPORT);
  CTMcontext* reader = ctmNewContext(CTM_IMPORT);
  for (size_t i = 0; i < blobs.size(); ++i) {
    ctmLoadBytes(inPlace, blobs[i].data(), blobs[i].size());
    // A new source for every byte string makes the reader start at its first byte.
    testing::MemorySource source{blobs[i].data(), blobs[i].size()};
    ctmLoadCustom(reader, testing::ReadFromMemory, &source);
    const Loaded expected = WhatWasLoaded(reader);
    EXPECT_TRUE(WhatWasLoaded(inPlace) == expected) << "blob " << i;
    // From entry 30 on, even entries are cut and odd ones are whole, so just the even ones must
    // fail. Without this check two loads that fail alike would count as agreement.
    EXPECT_EQ(expected.error == CTM_NONE, i < 30 || i % 2 == 1) << "blob " << i;
  }
  ctmFreeContext(inPlace);
  ctmFreeContext(reader);
}

TEST(OpenCtmLoadTest, ALoadReplacesTheMeshAndComment) {
  // The first load leaves 3 vertices, no maps and a comment. The second brings 4 vertices, one UV
  // map and no comment, so a value that was not replaced would be noticed.
  const std::vector<uint8_t> first =
      BlobBuilder().Header(kMg2, 3, 1, 0, 0, 0, "first").Bytes(Mg2Body()).bytes();
  CTMcontext* context = LoadBytes(first);
  EXPECT_EQ(context->fileComment, "first");
  TestMesh mesh = Square();
  const std::vector<uint8_t> second = SaveMesh(mesh, CTM_METHOD_MG1);
  testing::MemorySource source{second.data(), second.size()};
  // The second load uses the reader and another method on the same context, so replacing the mesh
  // must not depend on how the first one was loaded.
  ctmLoadCustom(context, testing::ReadFromMemory, &source);
  EXPECT_EQ(ctmGetError(context), CTM_NONE);
  EXPECT_EQ(context->fileComment, "");
  EXPECT_EQ(ctmGetInteger(context, CTM_VERTEX_COUNT), 4u);
  EXPECT_EQ(ctmGetInteger(context, CTM_UV_MAP_COUNT), 1u);
  ctmFreeContext(context);
}

}  // namespace
}  // namespace corvane
