/*
 * Checks the mesh codec from both ends: meshes such as Fan's are packed, written into a proto::LOD
 * and read back, while hand-built RAW blobs give the reader values at and past its bounds. The
 * writer tests also look at header bytes at fixed offsets, so a change of layout fails even if the
 * round trip still works. The failure tests compare captured log messages, which makes their
 * wording part of what is tested. The last test holds ReadOptimized to the result of Read followed
 * by packing.
 */
#include "engine/scene/data/common/openctm_serializer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "engine/scene/data/common/openctm/openctm_test_util.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/mesh_blob_fuzz.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::BlobBuilder;
using testing::LogCapture;

// A fan of triangles over a ring of n vertices around a centre, with distinct colours
// and texture coordinates.
Mesh Fan(int n) {
  // Vertex 0 is the centre and 1 to n are the ring, giving n + 1 vertices and n triangles: Fan(24)
  // has 25 vertices and 72 indices. The round-trip test relies on the centre being index 0.
  Mesh mesh;
  vertex centre(100.0f, 200.0f);
  centre.color = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
  centre.texture_coords = glm::vec2(0.5f, 0.5f);
  mesh.verts.push_back(centre);
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    vertex v(100.0f + 80.0f * std::cos(a), 200.0f + 50.0f * std::sin(a));
    // The channels repeat every 5, 3 and 7 vertices, so no two ring vertices share a colour until
    // n passes 105. The divisors keep each channel in 0 to 1: i = 6 gets red 0.25, green 0 and
    // blue 0.
    v.color = glm::vec4(static_cast<float>(i % 5) / 4.0f, static_cast<float>(i % 3) / 2.0f,
                        1.0f - static_cast<float>(i % 7) / 6.0f, 1.0f);
    v.texture_coords = glm::vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
    mesh.verts.push_back(v);
  }
  for (int i = 0; i < n; ++i) {
    mesh.idx.push_back(0);
    mesh.idx.push_back(static_cast<uint16_t>(1 + i));
    // The modulus closes the ring: with n = 5 the last triangle, i = 4, is 0, 5, 1.
    mesh.idx.push_back(static_cast<uint16_t>(1 + (i + 1) % n));
  }
  return mesh;
}

bool Write(const OptimizedMesh& optimized, proto::LOD* lod) {
  OpenCtmWriter writer(optimized.verts.GetFormat());
  return writer.MeshToLod(optimized, lod);
}

proto::LOD LodOf(const std::vector<uint8_t>& bytes) {
  proto::LOD lod;
  lod.set_ctm_blob(std::string(bytes.begin(), bytes.end()));
  return lod;
}

// A RAW blob of one triangle with the given per-vertex values (3 vertices).
std::vector<uint8_t> RawTriangle(const std::vector<float>& xy,
                                 const std::vector<float>& colors = {},
                                 const std::vector<float>& uvs = {},
                                 const std::string& uri = "") {
  BlobBuilder b;
  // The map counts follow from which vectors are empty, so the header declares just the sections
  // written below. xy needs six values; when given, colors needs twelve and uvs six.
  b.Header(kCtmTagRaw, 3, 1, uvs.empty() ? 0 : 1, colors.empty() ? 0 : 1);
  b.Tag("INDX").Uint(0).Uint(1).Uint(2).Tag("VERT");
  for (int i = 0; i < 3; ++i) b.Float(xy[i * 2]).Float(xy[i * 2 + 1]).Float(0);
  if (!uvs.empty()) {
    b.Tag("TEXC").String("UV").String(uri);
    for (float f : uvs) b.Float(f);
  }
  if (!colors.empty()) {
    b.Tag("ATTR").String("Color");
    for (float f : colors) b.Float(f);
  }
  return b.bytes();
}

TEST(OpenCtmWriterTest, VertexColouredRoundTrip) {
  const Mesh source = Fan(24);
  const OptimizedMesh optimized(VertexColored, source);
  ASSERT_EQ(optimized.verts.GetFormat(), VertFormat::x11a7r6y11g7b6);
  proto::LOD lod;
  lod.set_max_coverage_percentage(0.5f);
  ASSERT_TRUE(Write(optimized, &lod));
  EXPECT_EQ(lod.max_coverage_percentage(), 0.5f);

  // The header: MG2, the counts, one attribute map, no normals, no comment; then the
  // vertex step 2^-11 and zlib records (five zero property bytes).
  const std::string& blob = lod.ctm_blob();
  // The first 40 bytes end with the MG2H tag and can be compared whole. The floats after it are
  // copied out with memcpy because the string's bytes promise no alignment for a float.
  const std::vector<uint8_t> head(blob.begin(), blob.begin() + 40);
  EXPECT_EQ(head, BlobBuilder().Header(kCtmTagMg2, 25, 24, 0, 1, 0).Tag("MG2H").bytes());
  float precision;
  std::memcpy(&precision, blob.data() + 40, 4);
  EXPECT_EQ(precision, 1.0f / 2048.0f);
  std::memcpy(&precision, blob.data() + 44, 4);
  EXPECT_EQ(precision, 1.0f / 256.0f);  // the normal step, though no normals follow
  // Every z is 0 (minimum and maximum), so the z axis has one division.
  float z_min, z_max;
  // After the two steps at 40 and 44 come the lower corner at 48, the upper at 60 and the
  // divisions at 72, four bytes per axis, so z sits at 56, 68 and 80.
  std::memcpy(&z_min, blob.data() + 56, 4);
  std::memcpy(&z_max, blob.data() + 68, 4);
  EXPECT_EQ(z_min, 0.0f);
  EXPECT_EQ(z_max, 0.0f);
  CTMuint z_division;
  std::memcpy(&z_division, blob.data() + 80, 4);
  EXPECT_EQ(z_division, 1u);
  // The VERT record: five zero property bytes, then a zlib stream whose header says
  // a compression level of 2 to 5 (the writer asks for 4).
  ASSERT_GT(blob.size(), 99u);
  // The tag takes bytes 84 to 87 and the packed size 88 to 91, which puts the property bytes at 92
  // and the zlib stream at 97.
  EXPECT_EQ(blob.substr(84, 4), "VERT");
  EXPECT_EQ(blob.substr(92, 5), std::string(5, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(blob[97]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(blob[98]), 0x5E);

  OpenCtmReader reader;
  Mesh read;
  ASSERT_TRUE(reader.Read(lod, VertexColored, 0, &read));
  ASSERT_EQ(read.verts.size(), 25u);
  ASSERT_EQ(read.idx.size(), 72u);
  EXPECT_EQ(read.texture, nullptr);
  // Each read vertex is a written one, moved by at most half a unit of 2047 × 2^-11.
  std::vector<int> match(read.verts.size(), -1);
  // The writer reorders vertices, so each one read is looked up by position among the packed ones.
  // The fan's vertices lie many units apart, so at most one can be within half a unit.
  for (size_t i = 0; i < read.verts.size(); ++i) {
    for (size_t j = 0; j < optimized.verts.size(); ++j) {
      vertex w;
      optimized.verts.UnpackVertex(static_cast<uint32_t>(j), &w);
      if (std::fabs(read.verts[i].position.x - w.position.x) <= 0.5f &&
          std::fabs(read.verts[i].position.y - w.position.y) <= 0.5f) {
        match[i] = static_cast<int>(j);
        for (int k = 0; k < 4; ++k) {
          // 1/512 is under half the 1/127 step of a seven-bit channel, so a colour that came back
          // one step off would fail.
          EXPECT_NEAR(read.verts[i].color[k], w.color[k], 1.0f / 512.0f) << i;
        }
      }
    }
    ASSERT_GE(match[i], 0) << "vertex " << i;
  }
  // The sorted order puts the vertices by cell, so the centre is not first any more.
  EXPECT_NE(match[0], 0);
  for (size_t t = 0; t < read.idx.size(); t += 3) {
    // The indices follow the new vertex order, so each corner is mapped back to its written index
    // before looking for the centre, 0.
    std::vector<int> tri = {match[read.idx[t]], match[read.idx[t + 1]], match[read.idx[t + 2]]};
    EXPECT_TRUE(tri[0] == 0 || tri[1] == 0 || tri[2] == 0) << "every triangle is a fan blade";
  }
}

TEST(OpenCtmWriterTest, SolidColourTakesTheColourWord) {
  const OptimizedMesh optimized(SolidColored, Fan(8));
  proto::LOD lod;
  ASSERT_TRUE(Write(optimized, &lod));
  // Bytes 20 to 23 count the texture maps and 24 to 27 the attribute maps; both are zero because a
  // solid mesh stores no colours of its own.
  EXPECT_EQ(std::string(lod.ctm_blob().data() + 20, 8), std::string(8, '\0'));  // no maps
  float precision;  // x12y12 coordinates: a vertex step of 2^-12
  std::memcpy(&precision, lod.ctm_blob().data() + 40, 4);
  EXPECT_EQ(precision, 1.0f / 4096.0f);
  Mesh read;
  ASSERT_TRUE(OpenCtmReader().Read(lod, SolidColored, 0x80FF0033u, &read));
  ASSERT_EQ(read.verts.size(), 9u);
  for (const vertex& v : read.verts) {
    // The word is read from its high byte down as alpha, blue, green, red: 0x80FF0033 gives alpha
    // 128/255, blue 1, green 0 and red 51/255, or 0.2.
    EXPECT_EQ(v.color, glm::vec4(0x33 / 255.0f, 0.0f, 1.0f, 0x80 / 255.0f));
    EXPECT_EQ(v.texture_coords, glm::vec2(0, 0));
  }
}

TEST(OpenCtmWriterTest, TexturedKeepsUriAndCoordinates) {
  for (const char* uri : {"asset://brush/paper.png", ""}) {
    Mesh source = Fan(6);
    source.texture = std::make_unique<TextureInfo>(uri);
    // Neither this id nor the texture already in the target below may survive: the read has to end
    // with a new TextureInfo whose id is -1.
    source.texture->texture_id = 7;
    const OptimizedMesh optimized(Textured, source);
    proto::LOD lod;
    ASSERT_TRUE(Write(optimized, &lod)) << uri;
    Mesh read;
    read.texture = std::make_unique<TextureInfo>("old");
    ASSERT_TRUE(OpenCtmReader().Read(lod, Textured, 0, &read)) << uri;
    ASSERT_NE(read.texture, nullptr);
    EXPECT_EQ(read.texture->uri, uri);
    EXPECT_EQ(read.texture->texture_id, -1);
    for (const vertex& v : read.verts) {
      bool found = false;
      for (const vertex& w : source.verts) {
        // Compared with the unpacked source, so the tolerance covers the rounding of packing and
        // codec together. Order is not kept, so a match with any source vertex counts.
        found |= std::fabs(v.texture_coords.x - w.texture_coords.x) <= 1.0f / 8192 &&
                 std::fabs(v.texture_coords.y - w.texture_coords.y) <= 1.0f / 8192;
      }
      EXPECT_TRUE(found);
    }
  }
}

TEST(OpenCtmWriterTest, TexturedWithoutTextureReadsAnEmptyUri) {
  const OptimizedMesh optimized(Textured, Fan(5));
  proto::LOD lod;
  ASSERT_TRUE(Write(optimized, &lod));
  Mesh read;
  ASSERT_TRUE(OpenCtmReader().Read(lod, Textured, 0, &read));
  ASSERT_NE(read.texture, nullptr);
  EXPECT_EQ(read.texture->uri, "");
}

TEST(OpenCtmWriterTest, ReadAppendsVertices) {
  const OptimizedMesh optimized(SolidColored, Fan(4));
  proto::LOD lod;
  ASSERT_TRUE(Write(optimized, &lod));
  Mesh read;
  read.verts.resize(3);
  read.idx = {0, 1, 2, 2, 1, 0};
  ASSERT_TRUE(OpenCtmReader().Read(lod, SolidColored, 0, &read));
  EXPECT_EQ(read.verts.size(), 3u + 5u);
  // Only the vertices are appended. Fan(4) has four triangles, so twelve indices means the six
  // that were here have been replaced; appending would give 18.
  EXPECT_EQ(read.idx.size(), 12u);
}

// The largest mesh the limits allow is written and read back.
TEST(OpenCtmWriterTest, LargestStorableMeshRoundTrips) {
  Mesh source;
  for (int i = 0; i < 28000; ++i) {
    vertex v(static_cast<float>(i % 200) * 3.0f, static_cast<float>(i / 200) * 5.0f);
    v.color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);
    source.verts.push_back(v);
  }
  for (int t = 0; t < 28000; ++t) {
    // The largest index is 26999 + 200 = 27199, below the 28000 vertices and within uint16_t. The
    // last 1000 triangles repeat the first 1000, and the count check below requires them to be
    // kept.
    const int a = t % 27000;
    source.idx.insert(source.idx.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(a + 1),
                                         static_cast<uint16_t>(a + 200)});
  }
  for (ShaderType type : {VertexColored, Textured}) {
    const OptimizedMesh optimized(type, source);
    proto::LOD lod;
    ASSERT_TRUE(Write(optimized, &lod));
    Mesh read;
    ASSERT_TRUE(OpenCtmReader().Read(lod, type, 0, &read));
    EXPECT_EQ(read.verts.size(), 28000u);
    EXPECT_EQ(read.idx.size(), 3u * 28000u);
  }
}

TEST(OpenCtmWriterTest, RefusesWhatTheReaderWouldRefuse) {
  const struct {
    const char* what;
    ShaderType type;
    int vertices;
    int triangles;
    size_t uri_length;
    float uv;
    std::string error;
  } cases[] = {
      {"28001 vertices", SolidColored, 28001, 100, 0, 0.5f,
       "Mesh of 28001 vertices is over the stored limit of 28000"},
      {"28001 triangles", VertexColored, 100, 28001, 0, 0.5f,
       "Mesh of 28001 triangles is over the stored limit of 28000"},
      {"uri of 1025 bytes", Textured, 100, 100, 1025, 0.5f,
       "Texture uri of 1025 bytes is over the stored limit of 1024"},
      {"texture coordinate of 1.5", Textured, 100, 100, 10, 1.5f,
       "Mesh texture coordinate out of the stored range"},
      // The codec's own refusal is reported too, and leaves no blob behind.
      {"index past the last vertex", SolidColored, 2, 1, 0, 0.5f, "CTM_INVALID_MESH"},
  };
  for (const auto& c : cases) {
    Mesh source;
    for (int i = 0; i < c.vertices; ++i) {
      vertex v(static_cast<float>(i % 100), static_cast<float>(i / 100));
      v.color = glm::vec4(1, 1, 1, 1);
      v.texture_coords = glm::vec2(0.25f, c.uv);
      source.verts.push_back(v);
    }
    // Each triangle is 0, 1, 2, valid in every case but the last, where two vertices make index 2
    // one past the end.
    for (int t = 0; t < c.triangles; ++t) source.idx.insert(source.idx.end(), {0, 1, 2});
    source.texture = std::make_unique<TextureInfo>(std::string(c.uri_length, 'u'));
    const OptimizedMesh optimized(c.type, source);
    proto::LOD lod;
    LogCapture log;
    EXPECT_FALSE(Write(optimized, &lod)) << c.what;
    // A refused mesh must leave the level without a blob, so that a caller can't store a partial
    // one.
    EXPECT_FALSE(lod.has_ctm_blob()) << c.what;
    EXPECT_TRUE(log.Contains(c.error)) << c.what;
  }
  // Exactly at the limit is fine.
  Mesh source = Fan(3);
  source.texture = std::make_unique<TextureInfo>(std::string(1024, 'u'));
  proto::LOD lod;
  EXPECT_TRUE(Write(OptimizedMesh(Textured, source), &lod));
  Mesh read;
  EXPECT_TRUE(OpenCtmReader().Read(lod, Textured, 0, &read));
  EXPECT_EQ(read.texture->uri.size(), 1024u);
}

TEST(OpenCtmReaderTest, FailuresAndTheirMessages) {
  proto::LOD type1;
  ASSERT_TRUE(Write(OptimizedMesh(VertexColored, Fan(5)), &type1));
  proto::LOD type2;
  ASSERT_TRUE(Write(OptimizedMesh(SolidColored, Fan(5)), &type2));
  const std::vector<float> xy = {0, 0, 0.5f, 0, 0, 0.5f};
  // x such that x × 4095 is exactly 4096 in float.
  float at4096 = 4096.0f / 4095.0f;
  while (at4096 * 4095.0f < 4096.0f) at4096 = std::nextafter(at4096, 2.0f);
  while (at4096 * 4095.0f > 4096.0f) at4096 = std::nextafter(at4096, 0.0f);
  // The reader scales by 4095 and its upper bound is exclusive, so the case needs a product of
  // exactly 4096. The loops step one float at a time towards it, and this check fails if they end
  // beside it.
  ASSERT_EQ(at4096 * 4095.0f, 4096.0f);
  // Past the last whole coordinate, 4095, but still under 4096, so it is accepted.
  const float at4095_9 = 4095.9f / 4095.0f;
  const std::vector<float> white(12, 1.0f);
  std::vector<float> over = white;
  // Value 6 is the third channel of the second vertex, so a check of the first vertex alone would
  // miss it. The message prints two decimals, hence "1.00 not in [0, 1]".
  over[6] = 1.0001f;
  std::vector<float> uvs(6, 0.5f);
  // A header with no body after it: the count has to be refused before the reader looks for data,
  // or the error would be another one.
  std::vector<uint8_t> many = BlobBuilder().Header(kCtmTagRaw, 28001, 1).bytes();
  std::vector<uint8_t> comment = BlobBuilder().Header(kCtmTagRaw, 3, 1, 0, 0, 0, "c").bytes();

  const struct {
    const char* what;
    proto::LOD lod;
    ShaderType type;
    bool ok;
    std::vector<std::string> messages;
  } cases[] = {
      {"empty blob", proto::LOD(), SolidColored, false, {"CTM_BAD_FORMAT"}},
      {"type 1 read as textured", type1, Textured, false, {"Textured but missing UV map"}},
      {"type 2 read as vertex coloured", type2, VertexColored, false,
       {"Vertex colored but missing Color attribute map"}},
      {"type 2 read as eraser", type2, Eraser, true, {}},
      {"28001 vertices", LodOf(many), SolidColored, false, {"CTM_LIMIT_VIOLATION"}},
      {"a comment", LodOf(comment), SolidColored, false, {"CTM_LIMIT_VIOLATION"}},
      {"uri of 1025 bytes",
       LodOf(RawTriangle(xy, white, uvs, std::string(1025, 'u'))), Textured, false,
       {"CTM_LIMIT_VIOLATION"}},
      {"position at 4096", LodOf(RawTriangle({0, 0, at4096, 0, 0, 0.5f})), SolidColored,
       false, {"4096.00 not in [0, 4096.00)"}},
      {"position at 4095.9", LodOf(RawTriangle({0, 0, at4095_9, 0, 0, 0.5f})),
       SolidColored, true, {}},
      {"negative position", LodOf(RawTriangle({0, 0, 0.5f, 0, 0, -1.0f / 4095})),
       SolidColored, false, {"-1.00 not in [0, 4096.00)"}},
      {"colour 1.0", LodOf(RawTriangle(xy, white)), VertexColored, true, {}},
      {"colour 1.0001", LodOf(RawTriangle(xy, over)), VertexColored, false,
       {"1.00 not in [0, 1]"}},
      {"texture coordinate -0.5",
       LodOf(RawTriangle(xy, white, {0.5f, 0.5f, -0.5f, 0.5f, 0, 0})), Textured, false,
       {"-0.50 not in [0, 1]"}},
      {"NaN colour",
       LodOf(RawTriangle(xy, std::vector<float>(12, std::nanf("")))), VertexColored, false,
       {"CTM_INVALID_MESH"}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    Mesh mesh;
    EXPECT_EQ(OpenCtmReader().Read(c.lod, c.type, 0xFFFFFFFF, &mesh), c.ok) << c.what;
    // The whole list is compared, so a failed read must log exactly one message and a good one
    // nothing.
    EXPECT_EQ(log.Messages(), c.messages) << c.what;
  }
}

// Reading straight into the packed form gives what reading a mesh and packing it gives,
// with the same messages, whatever the reads before it on the thread: a mesh far larger
// than the rest, a read refused before or after its positions were scaled.
TEST(OpenCtmReaderTest, PackedReadMatchesReadThenPack) {
  // 6000 vertices: past what a thread keeps between reads of every array involved.
  Mesh large;
  for (int i = 0; i < 6000; ++i) {
    vertex v(static_cast<float>(i % 200) * 3.0f, static_cast<float>(i / 200) * 5.0f);
    v.color = glm::vec4(static_cast<float>(i % 5) / 4.0f, 0.5f, 0.75f, 1.0f);
    large.verts.push_back(v);
  }
  for (int t = 0; t < 6000; ++t) {
    const int a = t % 5700;
    large.idx.insert(large.idx.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(a + 1),
                                       static_cast<uint16_t>(a + 200)});
  }
  proto::LOD large_lod;
  ASSERT_TRUE(Write(OptimizedMesh(VertexColored, large), &large_lod));
  proto::LOD fan_coloured;
  ASSERT_TRUE(Write(OptimizedMesh(VertexColored, Fan(24)), &fan_coloured));
  proto::LOD fan_solid;
  ASSERT_TRUE(Write(OptimizedMesh(SolidColored, Fan(7)), &fan_solid));
  Mesh textured = Fan(9);
  textured.texture = std::make_unique<TextureInfo>("tex.png");
  proto::LOD fan_textured;
  ASSERT_TRUE(Write(OptimizedMesh(Textured, textured), &fan_textured));
  const std::vector<float> xy = {0, 0, 0.5f, 0, 0, 0.5f};
  std::vector<float> over(12, 1.0f);
  over[6] = 1.0001f;
  // Vertices and indices decode; the colour map does not.
  proto::LOD truncated = large_lod;
  // Relies on the colour map being the last thing in the blob: the 16 bytes taken off the end
  // belong to it.
  truncated.mutable_ctm_blob()->resize(large_lod.ctm_blob().size() - 16);

  // The order of the cases matters: small reads follow the large one and good reads follow refused
  // ones, so data kept from an earlier read would show up as a difference. Moving a case can drop
  // what it tests.
  const struct {
    const char* what;
    proto::LOD lod;
    ShaderType type;
    bool ok;
  } cases[] = {
      {"small vertex coloured", fan_coloured, VertexColored, true},
      {"large vertex coloured", large_lod, VertexColored, true},
      {"small after the large", fan_coloured, VertexColored, true},
      {"large as solid colour", large_lod, SolidColored, true},
      {"solid colour", fan_solid, SolidColored, true},
      {"solid colour as eraser", fan_solid, Eraser, true},
      {"textured", fan_textured, Textured, true},
      {"position out of range", LodOf(RawTriangle({0, 0, 2.0f, 0, 0, 0.5f})), SolidColored,
       false},
      {"solid colour after a refused position", fan_solid, SolidColored, true},
      {"colour out of range", LodOf(RawTriangle(xy, over)), VertexColored, false},
      {"missing colour map", fan_solid, VertexColored, false},
      {"empty blob", proto::LOD(), VertexColored, false},
      {"large cut short in its colours", truncated, VertexColored, false},
      {"vertex coloured after refusals", fan_coloured, VertexColored, true},
  };
  // The terms add up to a scale of 0.5 with a shift of (3, 4); the last corner becomes 0.5 + 0.5 =
  // 1. Being other than identity, the matrix shows whether ReadOptimized applies what it is given.
  const glm::mat4 matrix = glm::mat4(0.5f) + glm::mat4(glm::vec4(0), glm::vec4(0),
                                                         glm::vec4(0), glm::vec4(3, 4, 0, 0.5f));
  for (const auto& c : cases) {
    LogCapture log;
    Mesh mesh;
    mesh.object_matrix = matrix;
    const bool read = OpenCtmReader().Read(c.lod, c.type, 0xFF336699u, &mesh);
    // Kept before Clear, so that one capture can hold first the messages of Read and then those of
    // ReadOptimized.
    const std::vector<std::string> read_messages = log.Messages();
    log.Clear();
    std::unique_ptr<OptimizedMesh> packed;
    EXPECT_EQ(OpenCtmReader().ReadOptimized(c.lod, c.type, 0xFF336699u, matrix, &packed), c.ok)
        << c.what;
    EXPECT_EQ(read, c.ok) << c.what;
    EXPECT_EQ(log.Messages(), read_messages) << c.what;
    EXPECT_EQ(packed != nullptr, c.ok) << c.what;
    if (read && packed != nullptr) {
      EXPECT_TRUE(testing::SamePackedMesh(*packed, OptimizedMesh(c.type, std::move(mesh))))
          << c.what;
    }
  }
}

}  // namespace
}  // namespace corvane
