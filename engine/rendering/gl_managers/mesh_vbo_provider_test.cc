/*
 * Checks the uploads MeshVBOProvider causes by reading the buffer calls recorded by a fake GL.
 * Helpers append vertices and indices, and BufferCalls turns the recording into short strings for
 * one target. The expected numbers rest on 88 bytes for a vertex and 2 for an index. Tests usually
 * clear the recording right before the step they examine, so that setup uploads don't count.
 */
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"

#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// Buffer calls on one target, as "Data(size)" and "Sub(offset,size)".
std::vector<std::string> BufferCalls(const testing::FakeGl& gl, GLenum target) {
  std::vector<std::string> out;
  for (const testing::GlCall& call : gl.calls()) {
    // The target is the first integer argument of the buffer calls; calls without integers are
    // skipped before that element is read.
    if (call.ints.empty() || call.ints[0] != static_cast<int64_t>(target)) continue;
    if (call.name == "BufferData") {
      out.push_back("Data(" + std::to_string(call.ints[1]) + ")");
    } else if (call.name == "BufferSubData") {
      // ints[1] is the byte offset and ints[2] the byte count, whereas for BufferData ints[1] is
      // the size.
      out.push_back("Sub(" + std::to_string(call.ints[1]) + "," + std::to_string(call.ints[2]) +
                    ")");
    }
  }
  return out;
}

// x follows the loop counter, which starts at 0 in each call, so appended vertices repeat earlier
// positions. The tests here look at sizes, not at contents.
void AppendVertices(Mesh* mesh, int n) {
  for (int i = 0; i < n; ++i) mesh->verts.emplace_back(static_cast<float>(i), 1.0f);
}
void AppendIndices(Mesh* mesh, int n) {
  for (int i = 0; i < n; ++i) mesh->idx.push_back(static_cast<uint16_t>(i));
}

class MeshVBOProviderTest : public ::testing::Test {
 protected:
  // Creating the manager may itself make GL calls; clearing them lets a test assert that no call
  // was made at all.
  MeshVBOProviderTest() : gm_(context_.CreateManager()), provider_(gm_) { gl().ClearCalls(); }

  testing::FakeGl& gl() { return context_.gl(); }

  testing::FakeGlContext context_;
  orel::gfx::GraphicsManagerPtr gm_;
  MeshVBOProvider provider_;
};

TEST_F(MeshVBOProviderTest, EmptyMeshGetsNoBuffers) {
  Mesh mesh;
  provider_.GenVBO(&mesh, GL_STATIC_DRAW);
  // Without buffers UpdateVBO falls back to GenVBO, which returns early for a mesh without
  // vertices.
  provider_.UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_FALSE(MeshVBOProvider::HasVBO(mesh));
  EXPECT_TRUE(gl().calls().empty());
}

TEST_F(MeshVBOProviderTest, UpdateSendsTheTailAndDoublesCapacityWhenItOverflows) {
  Mesh mesh;
  AppendVertices(&mesh, 4);
  AppendIndices(&mesh, 6);
  provider_.UpdateVBO(&mesh, GL_DYNAMIC_DRAW);  // No buffers yet: GenVBO.
  ASSERT_TRUE(MeshVBOProvider::HasVBO(mesh));
  IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
  // The first upload allocates exactly what it needs: 4 vertices * 88 = 352 bytes, and 6 indices *
  // 2 = 12.
  EXPECT_EQ(vbo->VertexBuffer().capacity_in_bytes(), 352u);
  EXPECT_THAT(BufferCalls(gl(), GL_ARRAY_BUFFER), ElementsAre("Data(352)"));
  EXPECT_THAT(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), ElementsAre("Data(12)"));

  // Steps build on one another. Six vertices need 528 bytes, more than 352, so capacity doubles to
  // 704 and the whole list is sent again. The seventh fits, so only its 88 bytes go out at offset
  // 528. Nine need 792, which doubles capacity to 1408. Indices go from 12 to 18 bytes, doubling
  // capacity to 24, and the last three then fill it exactly from offset 18.
  struct Step {
    int vertices;
    int indices;
    std::vector<std::string> vertex_calls;
    std::vector<std::string> index_calls;
    size_t capacity;
  } steps[] = {
      {2, 3, {"Data(704)", "Sub(0,528)"}, {"Data(24)", "Sub(0,18)"}, 704},
      // Only the vertices grew: the index buffer is left alone.
      {1, 0, {"Sub(528,88)"}, {}, 704},
      {2, 3, {"Data(1408)", "Sub(0,792)"}, {"Sub(18,6)"}, 1408},
  };
  for (const Step& step : steps) {
    gl().ClearCalls();
    AppendVertices(&mesh, step.vertices);
    AppendIndices(&mesh, step.indices);
    provider_.UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
    EXPECT_EQ(BufferCalls(gl(), GL_ARRAY_BUFFER), step.vertex_calls);
    EXPECT_EQ(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), step.index_calls);
    EXPECT_EQ(vbo->VertexBuffer().capacity_in_bytes(), step.capacity);
    EXPECT_EQ(vbo->VertexBuffer().size_in_bytes(), mesh.verts.size() * sizeof(vertex));
  }
  // Growth replaced the GL storage, not the IndexedVBO object, so the pointer taken at the start
  // is still good.
  EXPECT_EQ(MeshVBOProvider::GetVBO(mesh), vbo);

  // Nothing new at all: no upload, no failure.
  gl().ClearCalls();
  provider_.UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_TRUE(gl().calls().empty());
}

TEST_F(MeshVBOProviderTest, ReplaceRewritesFromTheStartAndKeepsCapacity) {
  Mesh mesh;
  AppendVertices(&mesh, 8);
  AppendIndices(&mesh, 12);
  provider_.GenVBO(&mesh, GL_DYNAMIC_DRAW);
  IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);

  // Eight vertices took 704 bytes. The three that remain need 264, and the three indices need 6.
  mesh.verts.resize(3);
  mesh.idx.resize(3);
  gl().ClearCalls();
  provider_.ReplaceVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_THAT(BufferCalls(gl(), GL_ARRAY_BUFFER), ElementsAre("Sub(0,264)"));
  EXPECT_THAT(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), ElementsAre("Sub(0,6)"));
  // Capacity keeps its old value although fewer bytes are in use.
  EXPECT_EQ(vbo->VertexBuffer().capacity_in_bytes(), 704u);
  EXPECT_EQ(vbo->IndexBuffer().size_in_bytes(), 6u);

  // Growing past the capacity re-creates the storage.
  AppendVertices(&mesh, 7);
  gl().ClearCalls();
  provider_.ReplaceVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_THAT(BufferCalls(gl(), GL_ARRAY_BUFFER), ElementsAre("Data(1408)", "Sub(0,880)"));
}

TEST_F(MeshVBOProviderTest, ClearKeepingBuffersDrawsNothingAndRefillsTheSameStorage) {
  Mesh mesh;
  AppendVertices(&mesh, 8);
  AppendIndices(&mesh, 12);
  provider_.GenVBO(&mesh, GL_DYNAMIC_DRAW);
  IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
  gl().ClearCalls();
  MeshVBOProvider::ClearKeepingBuffers(&mesh);
  EXPECT_TRUE(mesh.verts.empty());
  EXPECT_TRUE(mesh.idx.empty());
  EXPECT_EQ(MeshVBOProvider::GetVBO(mesh), vbo);
  // Nothing uploaded counts: a draw of the mesh draws no index.
  EXPECT_EQ(vbo->IndexBuffer().size_in_bytes(), 0u);
  EXPECT_EQ(vbo->VertexBuffer().size_in_bytes(), 0u);
  // Clearing only changes the bookkeeping of used bytes; GL is not called.
  EXPECT_TRUE(gl().calls().empty());

  // The next contents go into the kept storage from offset 0.
  AppendVertices(&mesh, 5);
  AppendIndices(&mesh, 6);
  provider_.ReplaceVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_THAT(BufferCalls(gl(), GL_ARRAY_BUFFER), ElementsAre("Sub(0,440)"));
  EXPECT_THAT(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), ElementsAre("Sub(0,12)"));
  EXPECT_EQ(vbo->VertexBuffer().capacity_in_bytes(), 704u);
}

TEST_F(MeshVBOProviderTest, ShrunkListIsWrittenAgainByUpdate) {
  Mesh mesh;
  AppendVertices(&mesh, 4);
  AppendIndices(&mesh, 6);
  provider_.GenVBO(&mesh, GL_DYNAMIC_DRAW);
  // The index list drops from 12 bytes to 6 and is rewritten from offset 0. The vertex list keeps
  // its size, so its buffer must see no call.
  mesh.idx.resize(3);
  gl().ClearCalls();
  provider_.UpdateVBO(&mesh, GL_DYNAMIC_DRAW);
  EXPECT_THAT(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), ElementsAre("Sub(0,6)"));
  EXPECT_TRUE(BufferCalls(gl(), GL_ARRAY_BUFFER).empty());
}

TEST_F(MeshVBOProviderTest, SecondGenVBODeletesTheFirstBuffers) {
  Mesh mesh;
  AppendVertices(&mesh, 3);
  AppendIndices(&mesh, 3);
  provider_.GenVBO(&mesh, GL_STATIC_DRAW);
  IndexedVBO* first = MeshVBOProvider::GetVBO(mesh);
  // The names are copied now because the second GenVBO destroys the object `first` points to.
  const GLuint first_names[] = {first->IndexBuffer().handle(), first->VertexBuffer().handle()};
  gl().ClearCalls();
  provider_.GenVBO(&mesh, GL_STATIC_DRAW);
  int deletes = 0;
  // The comparison adds 1 for a matching call and 0 otherwise.
  for (const testing::GlCall& call : gl().calls()) deletes += call.name == "DeleteBuffers";
  EXPECT_EQ(deletes, 2);
  IndexedVBO* second = MeshVBOProvider::GetVBO(mesh);
  // The old buffers still exist while the new ones are created, so GL cannot hand out the same
  // names again.
  EXPECT_NE(second->IndexBuffer().handle(), first_names[0]);
  EXPECT_NE(second->VertexBuffer().handle(), first_names[1]);
  // The usage hint reaches GL.
  for (const testing::GlCall& call : gl().calls()) {
    if (call.name == "BufferData") {
      // For BufferData the usage hint is the third integer, after target and size.
      EXPECT_EQ(call.ints[2], GL_STATIC_DRAW);
    }
  }
}

TEST_F(MeshVBOProviderTest, PackedFormatsGetTheirElementSize) {
  struct Case {
    ShaderType type;
    // 4 bytes correspond to one float per vertex, 8 to a pair of floats, and 88 to a full unpacked
    // vertex.
    size_t bytes_per_vertex;
  } cases[] = {{Eraser, 4}, {SolidColored, 4}, {VertexColored, 8}, {Textured, 88}};
  for (const Case& c : cases) {
    Mesh mesh;
    mesh.verts = {vertex(0, 0), vertex(10, 0), vertex(0, 10), vertex(10, 10)};
    mesh.idx = {0, 1, 2, 1, 3, 2};
    OptimizedMesh packed(c.type, mesh);
    gl().ClearCalls();
    provider_.GenVBO(&packed, GL_STATIC_DRAW);
    EXPECT_TRUE(MeshVBOProvider::HasVBO(packed));
    // Four vertices, so the expected sizes are 16, 16, 32 and 352 bytes.
    EXPECT_THAT(BufferCalls(gl(), GL_ARRAY_BUFFER),
                ElementsAre("Data(" + std::to_string(4 * c.bytes_per_vertex) + ")"))
        << c.type;
    // Packing leaves the indices at 16 bits: 6 * 2 = 12 bytes in each case.
    EXPECT_THAT(BufferCalls(gl(), GL_ELEMENT_ARRAY_BUFFER), ElementsAre("Data(12)"));
  }
}

}  // namespace
}  // namespace corvane
