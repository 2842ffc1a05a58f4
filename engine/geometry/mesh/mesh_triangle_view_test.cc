/*
 * Checks corner lookup and the constructor's refusals on small meshes where vertex i sits at (i,
 * 10 * i), so a position identifies its vertex.
 */
#include "engine/geometry/mesh/mesh_triangle_view.h"

#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

Mesh MeshWith(int nverts, std::vector<uint16_t> idx) {
  Mesh mesh;
  for (int i = 0; i < nverts; ++i) {
    vertex v;
    v.position = glm::vec2(i, 10 * i);
    mesh.verts.push_back(v);
  }
  mesh.idx = std::move(idx);
  return mesh;
}

TEST(MeshTriangleViewTest, CornersFollowTheIndexList) {
  const Mesh mesh = MeshWith(4, {0, 1, 2, 3, 2, 1});
  const MeshTriangleView view(mesh);
  // Six indices make two triangles; triangle 1 starts at entry 3 and reads vertices 3, 2, 1.
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view.Vertex(1, 0).position, glm::vec2(3, 30));
  EXPECT_EQ(view.Vertex(1, 1).position, glm::vec2(2, 20));
  EXPECT_EQ(view.Vertex(1, 2).position, glm::vec2(1, 10));
}

TEST(MeshTriangleViewDeathTest, RefusesBrokenIndexLists) {
  EXPECT_EXPECT_FAILS(MeshTriangleView view(MeshWith(3, {0, 1})), "mesh_.idx.size() % 3 == 0");
  // Zero is divisible by 3, so only the count check catches an empty list.
  EXPECT_EXPECT_FAILS(MeshTriangleView view(MeshWith(3, {})), "ntris_ > 0");
}

}  // namespace
}  // namespace corvane
