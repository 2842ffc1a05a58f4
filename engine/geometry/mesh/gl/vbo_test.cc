/*
 * Drives VBO and IndexedVBO against a fake GL context and checks the exact GL calls they make,
 * with byte sizes, offsets and uploaded data. The fixture puts a recording stub in place of
 * glDeleteBuffers, so uploads are read from the context's call log while deletions are read from
 * DeletedNames. Tests clear the log between steps, so indices into it count from the last clear.
 * The fatal cases match the text of the failed condition and the function that holds it.
 */
#include "engine/geometry/mesh/gl/vbo.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/util/unique_void_ptr.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_gl.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr GLenum kUsage = GL_DYNAMIC_DRAW;  // 35048

// Vertex i depends on i alone, so a longer result begins with the same records as a shorter one.
// Vertices(6) after Vertices(5) therefore looks like one vertex appended to the same vector, which
// is the way of growing that SetData is tested with.
std::vector<vertex> Vertices(int n) {
  std::vector<vertex> verts;
  for (int i = 0; i < n; ++i) {
    vertex v(static_cast<float>(i), static_cast<float>(-i));
    v.color = glm::vec4(0.1f * i, 0.5f, 1, 1);
    verts.push_back(v);
  }
  return verts;
}

// The raw memory of `count` elements, for comparison with what the fake GL recorded. `count` is in
// elements, not bytes: three vertices give 264 bytes.
template <typename T>
std::vector<uint8_t> Bytes(const T* first, size_t count) {
  const auto* p = reinterpret_cast<const uint8_t*>(first);
  return std::vector<uint8_t>(p, p + count * sizeof(T));
}

// The names given to glDeleteBuffers, in order, by the stub below.
std::vector<GLuint>& DeletedNames() {
  // One list for the whole process, because a plain GL function pointer has no place for fixture
  // state. It outlives each test, so the fixture's constructor empties it.
  static std::vector<GLuint> names;
  return names;
}

void GL_APIENTRY RecordingDeleteBuffers(GLsizei n, const GLuint* buffers) {
  for (GLsizei i = 0; i < n; ++i) DeletedNames().push_back(buffers[i]);
}

// Writes 0 for each requested name. GL reserves 0 for "no buffer", so a caller must take this as a
// failure to create one.
void GL_APIENTRY GenNoBuffers(GLsizei n, GLuint* buffers) {
  for (GLsizei i = 0; i < n; ++i) buffers[i] = 0;
}

// Stubs are registered before CreateManager, so the manager is created with them in place. The log
// is cleared last, which makes call 0 in a test the first call of the test's own buffers.
class VboTest : public ::testing::Test {
 protected:
  VboTest() {
    DeletedNames().clear();
    context_.visual().SetFunction("glDeleteBuffers",
                                  reinterpret_cast<void*>(&RecordingDeleteBuffers));
    gm_ = context_.CreateManager();
    gl().ClearCalls();
  }

  testing::FakeGl& gl() { return context_.gl(); }

  std::vector<std::string> CallLog() {
    std::vector<std::string> log;
    for (const testing::GlCall& call : gl().calls()) log.push_back(call.ToString());
    return log;
  }

  // Declared before gm_, so it is destroyed after it: the manager goes while its context still
  // exists.
  testing::FakeGlContext context_;
  orel::gfx::GraphicsManagerPtr gm_;
};

// A vertex takes 88 bytes here, so every size below is a multiple of 88: 264 for 3, 528 for 6,
// 1056 for 12. The fake logs a data pointer as "ptr" or "null", and the bytes behind it are
// compared separately.
TEST_F(VboTest, GrowingVectorReuploadsOnDoublingAndAppendsOtherwise) {
  std::vector<vertex> verts = Vertices(3);
  auto vbo = std::make_unique<VBO>(gm_, verts, kUsage, VBO::kArrayBuffer);
  ASSERT_EQ(gl().calls().size(), 4u);
  // Call 1 is BindBuffer(target, name), so its second argument is the name GenBuffers handed out.
  // Zero would make this bind look the same as an unbind.
  const GLuint name = static_cast<GLuint>(gl().calls()[1].ints[1]);
  ASSERT_NE(name, 0u);
  const std::string bind = "BindBuffer(34962, " + std::to_string(name) + ")";
  EXPECT_THAT(CallLog(), ElementsAre("GenBuffers(1, ptr)", bind, "BufferData(34962, 264, ptr, 35048)",
                                     "BindBuffer(34962, 0)"));
  EXPECT_EQ(gl().calls()[2].data, Bytes(verts.data(), 3));

  // 5 records do not fit in 3: the storage doubles to 6 and all 5 go up again.
  gl().ClearCalls();
  verts = Vertices(5);
  vbo->SetData(verts);
  EXPECT_THAT(CallLog(), ElementsAre(bind, "BufferData(34962, 528, null, 35048)",
                                     "BindBuffer(34962, 0)", bind,
                                     "BufferSubData(34962, 0, 440, ptr)",
                                     "BindBuffer(34962, 0)"));
  // Call 4 is the BufferSubData that follows the reallocation; it must carry all five records, as
  // BufferData with null left the new storage without contents.
  EXPECT_EQ(gl().calls()[4].data, Bytes(verts.data(), 5));

  // One more fits: only the new record goes up, after the first five.
  gl().ClearCalls();
  verts = Vertices(6);
  vbo->SetData(verts);
  // Offset 440 is 5 * 88, the end of what was uploaded before. Six records fill the storage of 528
  // bytes exactly, so no BufferData is needed.
  EXPECT_THAT(CallLog(), ElementsAre(bind, "BufferSubData(34962, 440, 88, ptr)",
                                     "BindBuffer(34962, 0)"));
  EXPECT_EQ(gl().calls()[1].data, Bytes(&verts[5], 1));

  // Full again: the next record grows the storage to 12.
  gl().ClearCalls();
  verts = Vertices(7);
  vbo->SetData(verts);
  EXPECT_THAT(CallLog(), ElementsAre(bind, "BufferData(34962, 1056, null, 35048)",
                                     "BindBuffer(34962, 0)", bind,
                                     "BufferSubData(34962, 0, 616, ptr)",
                                     "BindBuffer(34962, 0)"));

  gl().ClearCalls();
  vbo.reset();
  // A single deletion, of the first name: both reallocations kept the buffer object and replaced
  // just its storage.
  EXPECT_THAT(DeletedNames(), ElementsAre(name));
}

// Capacity doubles from the 10 bytes in use: 20, 40, 80. 40 is still below the 41 asked for, so 80
// is allocated.
TEST_F(VboTest, GrowCapacityDoublesUntilTheTargetFits) {
  std::vector<uint16_t> indices = {0, 1, 2, 3, 4};  // 10 bytes.
  VBO vbo(gm_, indices, GL_STATIC_DRAW, VBO::kElementArrayBuffer);
  gl().ClearCalls();
  vbo.GrowCapacity(41);
  ASSERT_EQ(gl().calls().size(), 3u);
  EXPECT_EQ(gl().calls()[1].ToString(), "BufferData(34963, 80, null, 35044)");
  // The old contents are gone: the next upload starts from the first element.
  gl().ClearCalls();
  indices.push_back(5);
  vbo.SetData(indices);
  // Six indices of 2 bytes are 12 bytes, which fit in 80, so the upload happens without another
  // reallocation. Offset 0 shows that the count of uploaded elements was reset by the growth.
  EXPECT_EQ(gl().calls()[1].ToString(), "BufferSubData(34963, 0, 12, ptr)");
}

// Each VBO makes four calls on construction (generate, bind, data, unbind), and each IndexedVBO
// holds two, hence 16. Data calls sit at 2 and 6 for the first mesh and at 10 and 14 for the
// second. Four vertices take 16 bytes as floats and 32 as float pairs.
TEST_F(VboTest, PackedEntriesUploadAsTheirOwnElementType) {
  Mesh mesh;
  mesh.verts = Vertices(4);
  mesh.idx = {0, 1, 2, 2, 1, 3};
  OptimizedMesh solid(SolidColored, mesh);
  OptimizedMesh colored(VertexColored, mesh);
  IndexedVBO floats(gm_, solid.idx, solid.verts.floats(), GL_STATIC_DRAW);
  IndexedVBO pairs(gm_, colored.idx, colored.verts.float_pairs(), GL_STATIC_DRAW);
  std::vector<std::string> log = CallLog();
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(log[2], "BufferData(34963, 12, ptr, 35044)");
  EXPECT_EQ(log[6], "BufferData(34962, 16, ptr, 35044)");
  EXPECT_EQ(gl().calls()[6].data, Bytes(solid.verts.floats().data(), 4));
  EXPECT_EQ(log[14], "BufferData(34962, 32, ptr, 35044)");
  EXPECT_EQ(gl().calls()[14].data, Bytes(colored.verts.float_pairs().data(), 4));
}

TEST_F(VboTest, IndexedBuffersBindIndicesFirstAndDieVerticesFirst) {
  std::vector<uint16_t> indices = {0, 1, 2};
  std::vector<vertex> verts = Vertices(3);
  // The handle is type-erased, as in Mesh::vbo, so this also covers destruction of an IndexedVBO
  // through a void pointer.
  util::unique_void_ptr handle =
      util::make_unique_void(new IndexedVBO(gm_, indices, verts, kUsage));
  auto* buffers = static_cast<IndexedVBO*>(handle.get());
  std::vector<testing::GlCall> calls = gl().calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0].name, "GenBuffers");
  EXPECT_EQ(calls[2].ToString(), "BufferData(34963, 6, ptr, 35048)");
  EXPECT_EQ(calls[4].name, "GenBuffers");
  EXPECT_EQ(calls[6].ToString(), "BufferData(34962, 264, ptr, 35048)");
  const GLuint index_name = static_cast<GLuint>(calls[1].ints[1]);
  const GLuint vertex_name = static_cast<GLuint>(calls[5].ints[1]);
  EXPECT_NE(index_name, vertex_name);

  gl().ClearCalls();
  buffers->Bind();
  buffers->Unbind();
  EXPECT_THAT(CallLog(), ElementsAre("BindBuffer(34963, " + std::to_string(index_name) + ")",
                                     "BindBuffer(34962, " + std::to_string(vertex_name) + ")",
                                     "BindBuffer(34963, 0)", "BindBuffer(34962, 0)"));

  // The two buffers of one mesh grow independently.
  gl().ClearCalls();
  indices.insert(indices.end(), {2, 1, 3});
  buffers->IndexBuffer().SetData(indices);
  // Going from 3 to 6 indices doubles 6 bytes to 12, an exact fit. All six calls concern the index
  // target or are left open by the wildcards; none names a vertex upload.
  EXPECT_THAT(CallLog(), ElementsAre(::testing::_, "BufferData(34963, 12, null, 35048)",
                                     ::testing::_, ::testing::_,
                                     "BufferSubData(34963, 0, 12, ptr)", ::testing::_));

  handle.reset();
  EXPECT_THAT(DeletedNames(), ElementsAre(vertex_name, index_name));
}

// Two meshes leave the scope but two names are deleted, not four: the copy has no buffers, so the
// index and vertex buffer of `mesh` go once each.
TEST_F(VboTest, MeshHandleDeletesItsBuffers) {
  std::vector<vertex> verts = Vertices(3);
  {
    Mesh mesh;
    mesh.verts = verts;
    mesh.GenIndex();
    mesh.vbo = util::make_unique_void(new IndexedVBO(gm_, mesh.idx, mesh.verts, kUsage));
    Mesh copy = mesh;
    EXPECT_TRUE(DeletedNames().empty());
  }
  EXPECT_EQ(DeletedNames().size(), 2u);
}

using VboDeathTest = VboTest;

TEST_F(VboDeathTest, BrokenUploadsAreFatal) {
  std::vector<vertex> verts = Vertices(3);
  std::vector<vertex> none;
  EXPECT_EXPECT_FAILS(VBO(gm_, none, kUsage, VBO::kArrayBuffer),
                      "!elements.empty() in FitExactly");
  EXPECT_EXPECT_FAILS(
      {
        VBO vbo(gm_, verts, kUsage, VBO::kArrayBuffer);
        vbo.SetData(none);
      },
      "!elements.empty() in SetData");
  // The same three records again: the upload would start at element 3, which is not below the size
  // 3. SetData demands at least one new element.
  EXPECT_EXPECT_FAILS(
      {
        VBO vbo(gm_, verts, kUsage, VBO::kArrayBuffer);
        vbo.SetData(verts);
      },
      "start < elements.size() in SetData");
  // Five records are already uploaded and three are offered, so start 5 is past the end.
  EXPECT_EXPECT_FAILS(
      {
        VBO vbo(gm_, Vertices(5), kUsage, VBO::kArrayBuffer);
        vbo.SetData(verts);  // The vector shrank.
      },
      "start < elements.size() in SetData");
  // 6 bytes of indices are no whole number of floats.
  std::vector<uint16_t> indices(3, 0);
  std::vector<float> floats(3, 1.0f);
  // Three 2-byte indices occupy 6 bytes, or one and a half 4-byte floats, so the bytes in use
  // cannot be turned into a start element.
  EXPECT_EXPECT_FAILS(
      {
        VBO vbo(gm_, indices, kUsage, VBO::kElementArrayBuffer);
        vbo.SetData(floats);
      },
      "num_bytes % sizeof(T) == 0 in NumBytesToNumTypeExact");
  // Targets must lie below half the range of size_t, which leaves room to double a capacity
  // without wrapping.
  EXPECT_EXPECT_FAILS(
      {
        VBO vbo(gm_, verts, kUsage, VBO::kArrayBuffer);
        vbo.GrowCapacity(std::numeric_limits<size_t>::max());
      },
      "target_capacity_in_bytes < (std::numeric_limits<size_t>::max() >> 1) in GrowCapacity");
}

// Stands outside the fixture because glGenBuffers has to be replaced before the manager is
// created, and the fixture creates its own in the constructor.
TEST(VboNoNameDeathTest, MissingBufferNameIsFatal) {
  EXPECT_EXPECT_FAILS(
      {
        testing::FakeGlContext context;
        context.visual().SetFunction("glGenBuffers", reinterpret_cast<void*>(&GenNoBuffers));
        orel::gfx::GraphicsManagerPtr gm = context.CreateManager();
        VBO vbo(gm, Vertices(1), kUsage, VBO::kArrayBuffer);
      },
      "handle_ != 0 in InitBuffer");
}

}  // namespace
}  // namespace corvane
