/*
 * Tests what Mesh and OptimizedMesh carry along, share or drop when they are copied, moved,
 * cleared, appended and packed. A counting object takes the place of the GPU buffers, so the
 * moment of each deletion shows without a GL context. Most tests start from the same quad, whose
 * fields are set away from their defaults so that a lost one is noticed. The packing tests send
 * vertices through OptimizedMesh and back to Mesh, then compare positions through the object
 * matrices.
 */
#include "engine/geometry/mesh/mesh.h"

#include <cmath>
#include <memory>
#include <utility>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "glm/gtc/matrix_transform.hpp"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A stand-in for GPU buffers that counts its deletions.
struct FakeBuffers {
  explicit FakeBuffers(int* deletions) : deletions_(deletions) {}
  ~FakeBuffers() { ++*deletions_; }
  int* deletions_;
};

// The handle remembers how to delete a FakeBuffers although it stores a void pointer, so dropping
// it runs the destructor that counts.
util::unique_void_ptr MakeFakeVbo(int* deletions) {
  return util::make_unique_void(new FakeBuffers(deletions));
}

// Two triangles over four vertices of different colours.
Mesh MakeQuad() {
  Mesh mesh;
  const glm::vec2 corners[] = {{-3, 2}, {5, 2}, {5, 7.5f}, {-3, 7.5f}};
  for (int i = 0; i < 4; ++i) {
    vertex v(corners[i]);
    // Steps of 0.25 are exact in binary floating point, so colours can be compared with EXPECT_EQ.
    // The first vertex gets (0, 0.5, 1, 1), the colour that OptimizedMesh takes as its single one.
    v.color = glm::vec4(0.25f * i, 0.5f, 1.0f - 0.25f * i, 1.0f);
    v.texture_coords = glm::vec2(i, -i);
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2, 0, 2, 3};
  mesh.combined_idx = {3};
  mesh.texture = std::make_unique<TextureInfo>("sketchy://paper");
  mesh.texture->texture_id = 12;
  mesh.object_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(100, 200, 0));
  mesh.shader_metadata = ShaderMetadata::Animated(2.5);
  return mesh;
}

// Textures must be equal in content but be different objects, so comparing a mesh with itself
// fails if it has a texture. A failed ASSERT leaves just this helper; the calling test goes on.
void ExpectSameData(const Mesh& a, const Mesh& b) {
  ASSERT_EQ(a.verts.size(), b.verts.size());
  for (size_t i = 0; i < a.verts.size(); ++i) {
    EXPECT_EQ(a.verts[i].position, b.verts[i].position) << i;
    EXPECT_EQ(a.verts[i].color, b.verts[i].color) << i;
  }
  EXPECT_EQ(a.idx, b.idx);
  EXPECT_EQ(a.combined_idx, b.combined_idx);
  EXPECT_EQ(a.object_matrix, b.object_matrix);
  EXPECT_EQ(a.shader_metadata.is_animated, b.shader_metadata.is_animated);
  EXPECT_EQ(a.shader_metadata.init_time, b.shader_metadata.init_time);
  ASSERT_EQ(a.texture != nullptr, b.texture != nullptr);
  if (a.texture) {
    EXPECT_NE(a.texture.get(), b.texture.get());
    EXPECT_EQ(a.texture->uri, b.texture->uri);
    EXPECT_EQ(a.texture->texture_id, b.texture->texture_id);
  }
}

// Each row gives the expected fields in the order particle, animated, flag, time, eraser. Two
// particle rows differ in the flag alone, which shows that it comes from the argument and not from
// is_particle.
TEST(ShaderMetadataTest, Presets) {
  struct Case {
    const char* name;
    ShaderMetadata m;
    bool particle, animated, flag;
    double time;
    bool eraser;
  } cases[] = {
      {"Default", ShaderMetadata::Default(), false, false, false, 0, false},
      {"Animated", ShaderMetadata::Animated(3.5), false, true, false, 3.5, false},
      {"Erase", ShaderMetadata::Erase(), false, false, false, 0, true},
      {"Particle true", ShaderMetadata::Particle(1.25, true), true, false, true, 1.25, false},
      {"Particle false", ShaderMetadata::Particle(1.25, false), true, false, false, 1.25, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.m.is_particle, c.particle) << c.name;
    EXPECT_EQ(c.m.is_animated, c.animated) << c.name;
    EXPECT_EQ(c.m.particle_flag, c.flag) << c.name;
    EXPECT_EQ(c.m.init_time, c.time) << c.name;
    EXPECT_EQ(c.m.is_eraser, c.eraser) << c.name;
  }
}

TEST(MeshTest, CopiesCarryDataAndDeepTexturesButNeverBuffers) {
  int source_deletions = 0;
  int target_deletions = 0;
  Mesh source = MakeQuad();
  source.vbo = MakeFakeVbo(&source_deletions);

  // Copy construction leaves the source's buffers where they are; the deletion count checked
  // further down stays 0 until the self-assignment.
  Mesh copy(source);
  ExpectSameData(copy, source);
  EXPECT_EQ(copy.vbo, nullptr);
  EXPECT_NE(source.vbo, nullptr);

  Mesh target;
  target.vbo = MakeFakeVbo(&target_deletions);
  // The target's old buffers must go, as they would no longer match its vertices, while the
  // source's stay.
  target = source;
  ExpectSameData(target, source);
  EXPECT_EQ(target.vbo, nullptr);
  EXPECT_EQ(target_deletions, 1);
  EXPECT_EQ(source_deletions, 0);

  // Assigning a mesh to itself keeps its data and drops its buffers.
  Mesh& alias = source;
  source = alias;
  // Compared with the earlier copy, which has a texture object of its own, as ExpectSameData
  // demands.
  ExpectSameData(source, copy);
  EXPECT_EQ(source.vbo, nullptr);
  EXPECT_EQ(source_deletions, 1);
}

TEST(MeshTest, MovesHandOverEverythingIncludingBuffers) {
  int deletions = 0;
  Mesh source = MakeQuad();
  // A separate quad to compare with, since `source` is emptied by the move.
  const Mesh reference = MakeQuad();
  source.vbo = MakeFakeVbo(&deletions);
  const TextureInfo* texture = source.texture.get();
  // Finding the same address after the move proves that the vertex storage was handed over, not
  // copied.
  const vertex* data = source.verts.data();

  Mesh moved(std::move(source));
  ExpectSameData(moved, reference);
  EXPECT_EQ(moved.texture.get(), texture);
  EXPECT_EQ(moved.verts.data(), data);
  EXPECT_NE(moved.vbo, nullptr);
  EXPECT_EQ(deletions, 0);

  int other_deletions = 0;
  Mesh target;
  target.vbo = MakeFakeVbo(&other_deletions);
  // Two counters tell the buffers apart: the target's old ones are deleted by the assignment, the
  // incoming ones survive it.
  target = std::move(moved);
  EXPECT_EQ(other_deletions, 1);
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(target.verts.data(), data);
  EXPECT_NE(target.vbo, nullptr);
  // Moving in an empty mesh replaces the handle with null, which is what finally deletes the first
  // buffers.
  target = Mesh();
  EXPECT_EQ(deletions, 1);
}

TEST(MeshTest, ClearDropsDataAndBuffersButKeepsTheRest) {
  int deletions = 0;
  Mesh mesh = MakeQuad();
  mesh.vbo = MakeFakeVbo(&deletions);
  mesh.Clear();
  EXPECT_TRUE(mesh.verts.empty());
  EXPECT_TRUE(mesh.idx.empty());
  EXPECT_TRUE(mesh.combined_idx.empty());
  EXPECT_EQ(mesh.vbo, nullptr);
  EXPECT_EQ(deletions, 1);
  // Clear leaves the texture, matrix and metadata alone, so a cleared mesh can be refilled and
  // drawn as before.
  ASSERT_NE(mesh.texture, nullptr);
  EXPECT_EQ(mesh.texture->uri, "sketchy://paper");
  EXPECT_EQ(mesh.object_matrix, MakeQuad().object_matrix);
  EXPECT_TRUE(mesh.shader_metadata.is_animated);
}

TEST(MeshTest, DestructionDeletesTheBuffers) {
  int deletions = 0;
  {
    Mesh mesh = MakeQuad();
    mesh.vbo = MakeFakeVbo(&deletions);
  }
  EXPECT_EQ(deletions, 1);
}

// Other is shifted by 10 in x and this mesh has the identity matrix, so (2, 3) becomes (12, 3).
// The indices 1, 0, 1 are raised by the three vertices already present to 4, 3, 4.
TEST(MeshTest, AppendMovesVerticesIntoThisMeshsFrameAndOffsetsIndices) {
  Mesh mesh;
  mesh.verts = {vertex(0, 0), vertex(1, 0), vertex(0, 1)};
  mesh.idx = {0, 1, 2};
  mesh.combined_idx = {1};
  mesh.shader_metadata = ShaderMetadata::Erase();

  Mesh other;
  vertex v(2, 3);
  // Given a value of its own because Append transforms `position` alone; this one must arrive
  // unchanged.
  v.position_from = glm::vec2(4, 5);
  v.color = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
  v.texture_coords = glm::vec2(0.5f, 0.25f);
  other.verts = {v, vertex(6, 7)};
  other.idx = {1, 0, 1};
  other.combined_idx = {0};
  other.object_matrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));

  ASSERT_TRUE(mesh.Append(other));
  ASSERT_EQ(mesh.verts.size(), 5u);
  EXPECT_EQ(mesh.verts[3].position, glm::vec2(12, 3));
  EXPECT_EQ(mesh.verts[4].position, glm::vec2(16, 7));
  EXPECT_EQ(mesh.verts[3].position_from, glm::vec2(4, 5));
  EXPECT_EQ(mesh.verts[3].color, v.color);
  EXPECT_EQ(mesh.verts[3].texture_coords, v.texture_coords);
  EXPECT_THAT(mesh.idx, ElementsAre(0, 1, 2, 4, 3, 4));
  // The receiving mesh keeps its own combined_idx, matrix and metadata; other's are not merged in.
  EXPECT_THAT(mesh.combined_idx, ElementsAre(1));
  EXPECT_EQ(mesh.object_matrix, glm::mat4(1.0f));
  EXPECT_TRUE(mesh.shader_metadata.is_eraser);

  // Into a scaled mesh: positions go through the inverse of its own matrix.
  Mesh scaled;
  scaled.object_matrix = glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 1));
  ASSERT_TRUE(scaled.Append(other));
  // World position (12, 3) divided by the scale (2, 4). Powers of two keep the result exact, so no
  // tolerance is needed.
  EXPECT_EQ(scaled.verts[0].position, glm::vec2(6, 0.75f));
  EXPECT_THAT(scaled.idx, ElementsAre(1, 0, 1));

  // Appending a mesh to itself doubles it.
  ASSERT_TRUE(scaled.Append(scaled));
  ASSERT_EQ(scaled.verts.size(), 4u);
  EXPECT_EQ(scaled.verts[2].position, glm::vec2(6, 0.75f));
  EXPECT_THAT(scaled.idx, ElementsAre(1, 0, 1, 3, 2, 3));
}

TEST(MeshTest, AppendRefusesToOverflowSixteenBitIndices) {
  Mesh mesh;
  // 65531 vertices leave room for five, so the six of `other` are one too many.
  mesh.verts.resize(Mesh::kMaxVertices - 5);
  mesh.idx = {0, 1, 2};
  Mesh other;
  other.verts.resize(6);
  other.idx = {3, 4, 5};

  // The capture lives to the end of the test, so its error count runs on: 1 after the first
  // refusal, still 1 after the append that fits, 2 after the last refusal.
  testing::LogCapture capture;
  EXPECT_FALSE(mesh.Append(other));
  EXPECT_EQ(mesh.verts.size(), Mesh::kMaxVertices - 5);
  EXPECT_THAT(mesh.idx, ElementsAre(0, 1, 2));
  ASSERT_EQ(capture.Messages(orel::base::kError).size(), 1u);
  EXPECT_THAT(capture.Messages(orel::base::kError)[0], HasSubstr("65536"));

  // Exactly 65536 vertices still fit, and the last index is 65535.
  other.verts.resize(5);
  other.idx = {4, 3, 2};
  // Index 4 plus the 65531 vertices already there gives 65535, the largest value of uint16_t.
  ASSERT_TRUE(mesh.Append(other));
  EXPECT_EQ(mesh.verts.size(), Mesh::kMaxVertices);
  EXPECT_THAT(mesh.idx, ElementsAre(0, 1, 2, 65535, 65534, 65533));

  // A mesh already past the limit takes nothing more: its indices would wrap.
  Mesh oversized;
  // With 65537 vertices, subtracting from the limit would wrap to a huge number, so this reaches
  // the separate test of the mesh's own size in Append.
  oversized.verts.resize(Mesh::kMaxVertices + 1);
  Mesh one;
  one.verts.resize(1);
  one.idx = {0, 0, 0};
  EXPECT_FALSE(oversized.Append(one));
  EXPECT_EQ(oversized.verts.size(), Mesh::kMaxVertices + 1);
  EXPECT_TRUE(oversized.idx.empty());
  EXPECT_EQ(capture.Messages(orel::base::kError).size(), 2u);
}

TEST(MeshTest, GenIndexListsEveryVertexInOrder) {
  Mesh mesh;
  mesh.verts.resize(6);
  // Old entries, fewer than the vertices, show that GenIndex both replaces the list and lengthens
  // it.
  mesh.idx = {9, 9, 9};
  mesh.GenIndex();
  EXPECT_THAT(mesh.idx, ElementsAre(0, 1, 2, 3, 4, 5));
}

TEST(OptimizedMeshTest, ConstructionTakesIndicesTextureAndFirstColour) {
  Mesh mesh = MakeQuad();
  int deletions = 0;
  mesh.vbo = MakeFakeVbo(&deletions);
  OptimizedMesh optimized(SolidColored, mesh);
  EXPECT_EQ(optimized.type, SolidColored);
  EXPECT_EQ(optimized.verts.GetFormat(), VertFormat::x12y12);
  EXPECT_EQ(optimized.verts.size(), 4u);
  EXPECT_EQ(optimized.idx, mesh.idx);
  EXPECT_EQ(optimized.color, mesh.verts[0].color);
  EXPECT_EQ(optimized.mul_color_modifier, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(optimized.add_color_modifier, glm::vec4(0, 0, 0, 0));
  EXPECT_EQ(optimized.vbo, nullptr);
  ASSERT_NE(optimized.texture, nullptr);
  // The packed mesh owns a texture of its own with the same uri and id, so neither mesh depends on
  // the other's lifetime.
  EXPECT_NE(optimized.texture.get(), mesh.texture.get());
  EXPECT_EQ(optimized.texture->uri, "sketchy://paper");
  EXPECT_EQ(optimized.texture->texture_id, 12);

  // Unpacking a solid-coloured mesh gives zero colours.
  Mesh unpacked(optimized);
  // This format stores no colour per vertex, and unpacking does not fill in `color` either.
  for (const vertex& v : unpacked.verts) EXPECT_EQ(v.color, glm::vec4(0));
  EXPECT_EQ(unpacked.idx, mesh.idx);
  EXPECT_EQ(unpacked.object_matrix, optimized.object_matrix);
  ASSERT_NE(unpacked.texture, nullptr);
  EXPECT_EQ(unpacked.texture->uri, "sketchy://paper");
  EXPECT_EQ(unpacked.vbo, nullptr);
  // Neither packing nor unpacking touches the source's buffers; `mesh` still holds them.
  EXPECT_EQ(deletions, 0);
}

// Runs 40 vertices through each shader type and back, then measures the distance to the source in
// the source's own coordinates. Types that round may be off by half a step of the packed grid, the
// others by float noise alone.
TEST(OptimizedMeshTest, UnpackedVerticesLandWithinHalfAPackedUnitOfTheSource) {
  // Vertices spread irregularly over the bounds, so that most are off the packed grid.
  Mesh mesh;
  for (int i = 0; i < 40; ++i) {
    vertex v(std::sin(i * 1.7f) * 123.4f + 20, std::cos(i * 0.9f) * 56.7f - 300);
    // Channels on the colour grid of x11a7r6y11g7b6, so they come back exactly.
    v.color = glm::vec4((i % 64) / 63.0f, 1, ((i * 5) % 64) / 63.0f, (i * 3 % 128) / 127.0f);
    mesh.verts.push_back(v);
  }
  mesh.GenIndex();
  // 40 is not a multiple of 3, and OptimizedMesh refuses such an index count. Vertex 39 is in no
  // triangle but is still packed and checked.
  mesh.idx.resize(39);
  // A rotation makes the test notice if the mesh's matrix and the inverse packing are multiplied
  // in the wrong order.
  mesh.object_matrix = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 0, 1));
  const rect bounds = rect::CreateBoundingRect(mesh.verts);

  struct Case {
    ShaderType type;
    float max_coordinate;
    bool rounds;
    bool keeps_color;
  } cases[] = {
      {NoShader, 4095, true, false},
      {VertexColored, 2047, true, true},
      {SolidColored, 4095, true, false},
      {Eraser, 4095, true, false},
      {Textured, 4095, false, true},
  };
  for (const Case& c : cases) {
    OptimizedMesh optimized(c.type, mesh);
    Mesh unpacked(optimized);
    ASSERT_EQ(unpacked.verts.size(), mesh.verts.size());
    // Half a packed unit in object coordinates, plus float noise.
    glm::vec2 unit = bounds.Dim() / c.max_coordinate;
    glm::vec2 tolerance = c.rounds ? unit * 0.5f + 1e-3f : glm::vec2(1e-3f);
    // From packed coordinates to world by the unpacked mesh's matrix, then back to the source's
    // coordinates by the inverse of its own.
    glm::mat4 to_object = glm::inverse(mesh.object_matrix) * unpacked.object_matrix;
    for (size_t i = 0; i < mesh.verts.size(); ++i) {
      glm::vec2 p(to_object * glm::vec4(unpacked.verts[i].position, 0, 1));
      glm::vec2 d = glm::abs(p - mesh.verts[i].position);
      EXPECT_LE(d.x, tolerance.x) << c.type << " vertex " << i;
      EXPECT_LE(d.y, tolerance.y) << c.type << " vertex " << i;
      if (c.keeps_color) {
        EXPECT_EQ(unpacked.verts[i].color, mesh.verts[i].color) << c.type << " vertex " << i;
      }
    }
  }
}

// With no extent in some direction, a scale worked out as range divided by extent would be
// infinite. A NaN or infinity in the result fails EXPECT_NEAR, so the tolerance check also covers
// finiteness.
TEST(OptimizedMeshTest, FlatMeshesStayFinite) {
  // A horizontal line and a single point: zero height, or zero size.
  struct Case {
    const char* name;
    std::vector<glm::vec2> points;
  } cases[] = {
      {"line", {{-4, 3}, {0, 3}, {6, 3}}},
      {"point", {{2, 5}, {2, 5}, {2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    for (glm::vec2 p : c.points) mesh.verts.emplace_back(p);
    mesh.GenIndex();
    for (ShaderType type : {SolidColored, VertexColored, Textured}) {
      OptimizedMesh optimized(type, mesh);
      Mesh unpacked(optimized);
      for (size_t i = 0; i < mesh.verts.size(); ++i) {
        // The source's matrix is the identity, so world coordinates can be compared with the
        // points directly.
        glm::vec2 p(unpacked.object_matrix * glm::vec4(unpacked.verts[i].position, 0, 1));
        EXPECT_NEAR(p.x, c.points[i].x, 0.01) << type;
        EXPECT_NEAR(p.y, c.points[i].y, 0.01) << type;
      }
    }
  }
}

TEST(OptimizedMeshTest, CopiesHaveNoBuffersAndMovesKeepThem) {
  // The temporary quad selects the constructor that takes over the index list.
  OptimizedMesh optimized(VertexColored, MakeQuad());
  int deletions = 0;
  optimized.vbo = MakeFakeVbo(&deletions);
  // Differs from the default of 1, so a copy that left the modifiers out would be noticed.
  optimized.mul_color_modifier = glm::vec4(0.5f);

  OptimizedMesh copy(optimized);
  EXPECT_EQ(copy.vbo, nullptr);
  EXPECT_EQ(copy.type, VertexColored);
  EXPECT_EQ(copy.idx, optimized.idx);
  EXPECT_EQ(copy.verts.float_pairs(), optimized.verts.float_pairs());
  EXPECT_EQ(copy.object_matrix, optimized.object_matrix);
  EXPECT_EQ(copy.mul_color_modifier, glm::vec4(0.5f));
  ASSERT_NE(copy.texture, nullptr);
  EXPECT_NE(copy.texture.get(), optimized.texture.get());

  OptimizedMesh moved(std::move(optimized));
  EXPECT_NE(moved.vbo, nullptr);
  EXPECT_EQ(deletions, 0);
  // The copy has no buffers, so assigning it deletes those `moved` had received.
  moved = std::move(copy);
  EXPECT_EQ(deletions, 1);
}

TEST(OptimizedMeshTest, ClearCpuDataKeepsEverythingButTheEntries) {
  Mesh mesh = MakeQuad();
  OptimizedMesh optimized(Textured, mesh);
  int deletions = 0;
  optimized.vbo = MakeFakeVbo(&deletions);
  const glm::mat4 matrix = optimized.object_matrix;
  optimized.ClearCpuData();
  EXPECT_TRUE(optimized.idx.empty());
  EXPECT_TRUE(optimized.verts.empty());
  // The format outlives the entries, so the buffers can still be interpreted when the mesh is
  // drawn.
  EXPECT_EQ(optimized.verts.GetFormat(), VertFormat::uncompressed);
  EXPECT_EQ(optimized.type, Textured);
  EXPECT_EQ(optimized.object_matrix, matrix);
  EXPECT_EQ(optimized.color, mesh.verts[0].color);
  ASSERT_NE(optimized.texture, nullptr);
  EXPECT_NE(optimized.vbo, nullptr);
  EXPECT_EQ(deletions, 0);
  optimized.DebugCheck();
}

// The index check runs before the vertex check, so the last case needs a valid index list to reach
// the second one.
TEST(OptimizedMeshDeathTest, MeshWithoutTrianglesIsFatal) {
  Mesh no_indices = MakeQuad();
  no_indices.idx.clear();
  EXPECT_EXPECT_FAILS(OptimizedMesh(SolidColored, no_indices),
                      "idx.size() > 0 && idx.size() % 3 == 0 in OptimizedMesh at mesh.cc:");
  Mesh partial = MakeQuad();
  // Four indices are one triangle and a leftover: 4 % 3 is 1.
  partial.idx = {0, 1, 2, 3};
  EXPECT_EXPECT_FAILS(OptimizedMesh(SolidColored, partial),
                      "idx.size() > 0 && idx.size() % 3 == 0 in OptimizedMesh");
  Mesh no_vertices;
  no_vertices.idx = {0, 1, 2};
  // Bounds are passed in, so no bounding rectangle has to be worked out from an empty vertex list
  // before the check.
  EXPECT_EXPECT_FAILS(OptimizedMesh(SolidColored, no_vertices, rect(0, 0, 1, 1)),
                      "mesh.verts.size() > 0 in OptimizedMesh");
}

}  // namespace
}  // namespace corvane
