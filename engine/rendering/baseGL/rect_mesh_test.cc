/*
 * Checks the rectangle mesh builders: corner order, indices, texture coordinates and what survives
 * a rebuild. The texture coordinates are compared exactly, first on fixed rectangles and then on a
 * seeded random set. A last test walks the texture filter cycle in both directions and checks the
 * shader chosen for values outside it.
 */
#include "engine/rendering/baseGL/rect_mesh.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/rendering/shaders/textured_shader.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// Keeps vertex order, so comparing the list also checks which corner got which coordinate.
std::vector<glm::vec2> Uvs(const Mesh& mesh) {
  std::vector<glm::vec2> uv;
  for (const vertex& v : mesh.verts) uv.push_back(v.texture_coords);
  return uv;
}

TEST(RectMeshTest, CornersIndicesAndTextureCoordinates) {
  Mesh mesh;
  // This transform does not flip, so v grows upward and the left-bottom corner gets (0, 0);
  // MakeTexturedRectMesh puts (0, 1) there instead.
  const glm::mat4 uv = RectToRectTransform(rect(0, 0, 4, 2), rect(0, 0, 1, 1));
  MakeRectMesh(&mesh, rect(0, 0, 4, 2), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f), uv);
  ASSERT_EQ(mesh.verts.size(), 4u);
  EXPECT_EQ(mesh.verts[0].position, glm::vec2(0, 0));
  EXPECT_EQ(mesh.verts[1].position, glm::vec2(4, 0));
  EXPECT_EQ(mesh.verts[2].position, glm::vec2(4, 2));
  EXPECT_EQ(mesh.verts[3].position, glm::vec2(0, 2));
  EXPECT_EQ(mesh.idx, (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
  EXPECT_EQ(Uvs(mesh), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  for (const vertex& v : mesh.verts) EXPECT_EQ(v.color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(RectMeshTest, RebuildingKeepsEverythingButTheLists) {
  Mesh mesh;
  // Ten vertices and nine indices are more than a rectangle needs, so leftovers from the old lists
  // would show in the sizes below.
  for (int i = 0; i < 10; ++i) mesh.verts.emplace_back(static_cast<float>(i), 1.0f);
  mesh.idx = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  mesh.object_matrix = glm::mat4(2.0f);
  mesh.shader_metadata = ShaderMetadata::Erase();
  mesh.texture = std::make_unique<TextureInfo>("keep");
  MakeColoredRectMesh(&mesh, rect(1, 1, 2, 2), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(mesh.verts.size(), 4u);
  EXPECT_EQ(mesh.idx.size(), 6u);
  EXPECT_EQ(Uvs(mesh), (std::vector<glm::vec2>(4, glm::vec2(0, 0))));
  EXPECT_EQ(mesh.object_matrix, glm::mat4(2.0f));
  EXPECT_TRUE(mesh.shader_metadata.is_eraser);
  EXPECT_EQ(mesh.texture->uri, "keep");

  MakePlainRectMesh(&mesh, rect(0, 0, 1, 1));
  for (const vertex& v : mesh.verts) EXPECT_EQ(v.color, glm::vec4(1, 1, 1, 1));
}

TEST(RectMeshTest, TexturedRectPutsTheFirstRowAtTheTop) {
  Mesh mesh;
  mesh.texture = std::make_unique<TextureInfo>("old");
  // A resolved id on the old texture shows that the builder replaces the whole TextureInfo: the
  // new one must report -1, not 7.
  mesh.texture->texture_id = 7;
  MakeTexturedRectMesh(&mesh, rect(0, 0, 2, 1), rect(0, 0, 2, 1), "image");
  EXPECT_EQ(Uvs(mesh), (std::vector<glm::vec2>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  ASSERT_NE(mesh.texture, nullptr);
  EXPECT_EQ(mesh.texture->uri, "image");
  EXPECT_EQ(mesh.texture->texture_id, -1);
}

TEST(RectMeshTest, TexturedRectCornersAreExactlyZeroAndOne) {
  // The texture spans the rectangle itself (an image placed on the page): whatever the
  // size and position, every coordinate is exactly 0 or 1, never a rounding error
  // outside [0, 1] that storage would refuse. (10, 70)-(60, 120) gave 1 + 2^-23 once.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> position(-1e5f, 1e5f);
  // The exponent is what is drawn, so sides run from 0.001 to 10000 with small and large ones
  // equally likely. The fixed seed repeats the same rectangles on each run.
  std::uniform_real_distribution<float> log_side(-3, 4);
  std::vector<rect> rects = {rect(10, 70, 60, 120), rect(-0.3f, 0.1f, 0.4f, 0.7f)};
  for (int i = 0; i < 2000; ++i) {
    const float x = position(random), y = position(random);
    rects.push_back(rect(x, y, x + std::pow(10.0f, log_side(random)),
                         y + std::pow(10.0f, log_side(random))));
  }
  const std::vector<glm::vec2> corners = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const rect& r : rects) {
    // Near 1e5 neighbouring floats are 2^-7, about 0.008, apart, so adding a side of 0.001 can
    // give back the same coordinate. Such a rectangle would divide by zero in the builder.
    if (!(r.Width() > 0 && r.Height() > 0)) continue;  // too thin for the float grid
    Mesh mesh;
    MakeTexturedRectMesh(&mesh, r, r, "image");
    ASSERT_EQ(Uvs(mesh), corners) << r.ToString();
  }
  // A smaller mesh inside the texture gets the matching inner coordinates.
  Mesh inner;
  // Left-bottom (1, 1) gives u = (1 - 0) / 4 = 0.25 and v = (2 - 1) / 2 = 0.5; the top edge y = 2
  // gives v = 0.
  MakeTexturedRectMesh(&inner, rect(1, 1, 3, 2), rect(0, 0, 4, 2), "image");
  EXPECT_EQ(Uvs(inner), (std::vector<glm::vec2>{{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0}, {0.25f, 0}}));
}

TEST(TextureFilterTest, CyclingAndFragmentSources) {
  EXPECT_EQ(NextTextureFilter(kFilterSaturate), kFilterPlain);
  EXPECT_EQ(PreviousTextureFilter(kFilterPlain), kFilterSaturate);
  TextureFilter forward = kFilterSepia, backward = kFilterSepia;
  // Seven steps must come back to the start, and the first six forward steps must not, which rules
  // out a shorter loop.
  for (int i = 0; i < 7; ++i) {
    forward = NextTextureFilter(forward);
    backward = PreviousTextureFilter(backward);
    if (i < 6) {
      EXPECT_NE(forward, kFilterSepia);
    }
  }
  EXPECT_EQ(forward, kFilterSepia);
  EXPECT_EQ(backward, kFilterSepia);
  EXPECT_EQ(TextureFilterFragmentShader(kFilterNightvision),
            "TextureShaders/TexturedNightvision.frag");
  // Values just past either end of the cycle, 7 and -1, must fall back to Textured.frag.
  EXPECT_EQ(TextureFilterFragmentShader(static_cast<TextureFilter>(7)),
            "TextureShaders/Textured.frag");
  EXPECT_EQ(TextureFilterFragmentShader(static_cast<TextureFilter>(-1)),
            "TextureShaders/Textured.frag");
}

}  // namespace
}  // namespace corvane
