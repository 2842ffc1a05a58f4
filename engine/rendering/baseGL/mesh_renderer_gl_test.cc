/*
 * Draws meshes through MeshRenderer and reads single pixels back to see which shader ran and where
 * the geometry landed. Tests build a mesh, set its metadata, upload it to a vertex buffer and then
 * draw it. The colours are picked so that vertex colour, background colour and image can be told
 * apart: blue or green vertices, a green background and a red image. Several tests run their rows
 * against one shared set of GL resources, so background state and textures carry over from row to
 * row unless replaced.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "gtest/gtest.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/vector_client_bitmap.h"

namespace corvane {
namespace {

using Rgba = std::vector<int>;

const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGreen(0, 1, 0, 1);
const glm::vec4 kBlue(0, 0, 1, 1);
const Rgba kNothing = {0, 0, 0, 0};

// Editable and packed meshes drawn for real into the 64 x 64 pbuffer, world units
// being pixels unless a test moves the camera.
class MeshRendererGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    // Stops the setup when there is no context, since the resources and the renderer's shaders
    // below need one.
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    // Loads the shader programs, so it must follow the creation of the resources.
    renderer_ = std::make_unique<MeshRenderer>(gl_);
    camera_ = testing::PixelCamera(64, 64);
    // Framebuffer 0 is the context's own surface, here the pbuffer.
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, 64, 64);
    Clear();
  }
  void TearDown() override {
    // The renderer shares ownership of the resources. Resetting gl_ first would keep them alive,
    // and both must be gone before the context is.
    renderer_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }

  void Clear() {
    // Clears to transparent, so an untouched pixel differs from one painted opaque black.
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }

  Rgba Pixel(int x, int y) {
    // Widened to int so that a failed comparison prints numbers rather than characters.
    std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    return Rgba(p.begin(), p.end());
  }

  // A quad over [x0, x1] x [y0, y1] in one colour, texture coordinates 0..1.
  static Mesh Quad(float x0, float y0, float x1, float y1, const glm::vec4& color) {
    Mesh mesh;
    const glm::vec2 corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      vertex v(corners[i]);
      v.color = color;
      // Start and end colour are equal, so an animated quad keeps its colour unless a test changes
      // color_from.
      v.color_from = color;
      v.texture_coords = uv[i];
      mesh.verts.push_back(v);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    mesh.idx = {0, 1, 2, 0, 2, 3};
    return mesh;
  }

  // Call this after the last change to the vertices, as the buffer is made from the mesh at this
  // point.
  void Upload(Mesh* mesh) { gl_->mesh_vbo_provider->GenVBO(mesh, GL_STATIC_DRAW); }
  void Upload(OptimizedMesh* mesh) { gl_->mesh_vbo_provider->GenVBO(mesh, GL_STATIC_DRAW); }

  TextureInfo AddRedImage(const std::string& uri) {
    // One flat colour, so filtering and texture coordinates cannot change what is read back.
    return gl_->texture_manager->AddImageData(
        uri, testing::VectorClientBitmap::Filled(2, 2, 0xFF0000FF), TextureParams(0));
  }

  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<MeshRenderer> renderer_;
  Camera camera_;
};

TEST_F(MeshRendererGlTest, TriangleLightsItsPixelsAndLeavesNoProgramCurrent) {
  Mesh mesh;
  for (glm::vec2 p : {glm::vec2(8, 8), glm::vec2(56, 8), glm::vec2(8, 56)}) {
    vertex v(p);
    v.color = kRed;
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2};
  Upload(&mesh);
  renderer_->Draw(camera_, mesh, 0);
  // The long side runs along x + y = 64: (12, 12) lies inside, (50, 50) beyond that side, and (4,
  // 4) outside the corner at (8, 8).
  EXPECT_EQ(Pixel(12, 12), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(50, 50), kNothing);
  EXPECT_EQ(Pixel(4, 4), kNothing);
  // Starts at -1 so that the expected 0 must come from GL.
  GLint program = -1;
  gm_->GetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshRendererGlTest, AnimatedVertexAtMidTimeIsHalfway) {
  Mesh mesh = Quad(32, 28, 40, 36, kBlue);
  for (vertex& v : mesh.verts) {
    // The quad starts at x [0, 8] and ends at [32, 40]. Halfway it covers [16, 24], with x = 20 at
    // its centre, while 4 and 36 lie in the start and end places, which must be empty. Red to blue
    // is then about 128 of each.
    v.position_from = v.position - glm::vec2(32, 0);
    v.color_from = kRed;
    v.position_timings = glm::vec2(0, 2);
    v.color_timings = glm::vec2(0, 2);
  }
  mesh.shader_metadata = ShaderMetadata::Animated(10.0);
  Upload(&mesh);
  renderer_->Draw(camera_, mesh, 11.0);  // One second into a two-second animation.
  const Rgba mid = Pixel(20, 32);
  EXPECT_NEAR(mid[0], 128, 2);
  EXPECT_EQ(mid[1], 0);
  EXPECT_NEAR(mid[2], 128, 2);
  EXPECT_EQ(Pixel(4, 32), kNothing);
  EXPECT_EQ(Pixel(36, 32), kNothing);
  // After its end the vertex stays at its final place and colour.
  Clear();
  // Twenty seconds have passed since the start, ten times the animation's length.
  renderer_->Draw(camera_, mesh, 30.0);
  EXPECT_EQ(Pixel(36, 32), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(20, 32), kNothing);
}

TEST_F(MeshRendererGlTest, ParticleRepeatsItsFlight) {
  Mesh mesh = Quad(4, 28, 12, 36, kGreen);
  for (vertex& v : mesh.verts) {
    v.position_from = glm::vec2(16, 450);  // Velocity: after 1 s gravity cancels the rise.
    v.position_timings = glm::vec2(0, 2);
    v.color_timings = glm::vec2(0, 2);
  }
  mesh.shader_metadata = ShaderMetadata::Particle(5.0, false);
  Upload(&mesh);
  // With a start at 5 s and a flight of 2 s, these frames are 1 s and 3 s in, and 3 s is 1 s into
  // the second flight. The quad has then moved 16 units right, from x [4, 12] to [20, 28], so x =
  // 24 is lit and x = 8 is empty.
  for (double time : {6.0, 8.0}) {
    Clear();
    renderer_->Draw(camera_, mesh, time);
    EXPECT_EQ(Pixel(24, 32), (Rgba{0, 255, 0, 255})) << time;
    EXPECT_EQ(Pixel(8, 32), kNothing) << time;
  }
}

// The quad's own blue must not show in any row. A placed image selects the textured eraser even
// before its pixels have arrived, and then nothing is drawn; the packed eraser below falls back to
// the colour instead.
TEST_F(MeshRendererGlTest, EraserShowsTheBackgroundColourOrAPlacedImage) {
  struct Case {
    const char* what;
    bool set_image;
    bool load_image;
    rect bounds;
    Rgba expected;
  } cases[] = {
      {"no image", false, false, rect(), {0, 255, 0, 255}},
      {"image without area", true, true, rect(), {0, 255, 0, 255}},
      {"placed image", true, true, rect(0, 0, 64, 64), {255, 0, 0, 255}},
      {"placed image not delivered", true, false, rect(0, 0, 64, 64), kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    // The last row expects "bg" to be absent although earlier rows loaded it, so it depends on the
    // background state calls dropping the old texture.
    gl_->background_state->SetColor(*gl_->texture_manager, kGreen);
    if (c.load_image) AddRedImage("bg");
    if (c.set_image) gl_->background_state->SetImage(*gl_->texture_manager, TextureInfo("bg"), c.bounds);
    Mesh mesh = Quad(16, 16, 48, 48, kBlue);
    mesh.shader_metadata = ShaderMetadata::Erase();
    Upload(&mesh);
    renderer_->Draw(camera_, mesh, 0);
    EXPECT_EQ(Pixel(32, 32), c.expected);
    EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Sets flags that compete and tells the winner by colour: blue from the vertices, green from the
// eraser showing the background, red from the texture. No background image is set, so the eraser
// is the solid one. The textured row gives pure red, so the blue vertex colour does not tint it.
TEST_F(MeshRendererGlTest, FirstMatchingShaderWins) {
  gl_->background_state->SetColor(*gl_->texture_manager, kGreen);
  AddRedImage("tex");
  struct Case {
    const char* what;
    bool particle, erase, texture, animated;
    Rgba expected;
  } cases[] = {
      {"particle and erase draw as particles", true, true, false, false, {0, 0, 255, 255}},
      {"erase and texture draw as eraser", false, true, true, false, {0, 255, 0, 255}},
      {"texture and animated draw textured", false, false, true, true, {255, 0, 0, 255}},
      {"animated", false, false, false, true, {0, 0, 255, 255}},
      {"plain", false, false, false, false, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Mesh mesh = Quad(16, 16, 48, 48, kBlue);
    for (vertex& v : mesh.verts) {
      // For a particle this field is a velocity, so zero keeps the quad in place. For an animated
      // mesh it is the start position, and starting at the end position has the same effect.
      v.position_from = c.particle ? glm::vec2(0, 0) : v.position;
      v.position_timings = glm::vec2(0, 1);
      v.color_timings = glm::vec2(0, 1);
    }
    mesh.shader_metadata.is_particle = c.particle;
    mesh.shader_metadata.is_eraser = c.erase;
    mesh.shader_metadata.is_animated = c.animated;
    if (c.texture) mesh.texture = std::make_unique<TextureInfo>("tex");
    Upload(&mesh);
    renderer_->Draw(camera_, mesh, 0);
    EXPECT_EQ(Pixel(32, 32), c.expected);
  }
}

// Packed meshes: x12y12 coordinates land on their exact world positions.
TEST_F(MeshRendererGlTest, PackedX12Y12CornersLandOnTheirPixels) {
  gl_->background_state->SetColor(*gl_->texture_manager, glm::vec4(1, 1, 1, 1));
  // Twelve bits hold 0 to 4095, so with these bounds one step is one world unit and whole
  // coordinates are stored exactly. Dividing by 4096 when unpacking would put 4095 near 4094,
  // eight pixels off in the second case.
  const rect packing_bounds(0, 0, 4095, 4095);
  struct Case {
    glm::vec2 corner;
    glm::vec2 a, b;  // The other two corners of a right triangle at `corner`.
    rect window;     // 8 pixels per unit, `corner` at pixel (32, 32 + 8 * dy).
    int inside_x, inside_y;
    std::vector<std::pair<int, int>> outside;
  } cases[] = {
      {{0, 1}, {2, 1}, {0, 3}, rect(-4, -4, 4, 4), 33, 41, {{33, 39}, {31, 41}}},
      {{4095, 4095}, {4093, 4095}, {4095, 4093}, rect(4091, 4091, 4099, 4099), 31, 31,
       {{32, 32}, {31, 32}, {32, 31}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.corner.x) + "," + std::to_string(c.corner.y));
    Clear();
    Mesh mesh;
    mesh.verts = {vertex(c.corner), vertex(c.a), vertex(c.b)};
    mesh.idx = {0, 1, 2};
    OptimizedMesh packed(Eraser, mesh, packing_bounds);
    // Without this format the pixel checks would say nothing about 12-bit unpacking.
    ASSERT_EQ(packed.verts.GetFormat(), VertFormat::x12y12);
    Upload(&packed);
    Camera camera = testing::PixelCamera(64, 64);
    camera.SetWorldWindow(c.window);
    renderer_->DrawPacked(camera, packed);
    EXPECT_EQ(Pixel(c.inside_x, c.inside_y), (Rgba{255, 255, 255, 255}));
    for (const auto& p : c.outside) EXPECT_EQ(Pixel(p.first, p.second), kNothing);
  }
}

// A colour field at its maximum must unpack to exactly 1.0 to read back as 255. In the solid rows
// 0.6 * 255 is 153, while 0.6 * 2 = 1.2 is clamped to 1 and gives 255.
TEST_F(MeshRendererGlTest, PackedColoursUnpackAndClamp) {
  struct Case {
    const char* what;
    ShaderType type;
    glm::vec4 color;
    glm::vec4 multiplier;
    Rgba expected;
  } cases[] = {
      {"x11 fields at their maximum", VertexColored, glm::vec4(1, 0, 1, 1), glm::vec4(1),
       {255, 0, 255, 255}},
      {"x11 green", VertexColored, glm::vec4(0, 1, 0, 1), glm::vec4(1), {0, 255, 0, 255}},
      {"multiplied then clamped", SolidColored, glm::vec4(0.6f, 0.6f, 0.6f, 1),
       glm::vec4(2, 2, 2, 1), {255, 255, 255, 255}},
      {"base colour", SolidColored, glm::vec4(0.6f, 0.6f, 0.6f, 1), glm::vec4(1),
       {153, 153, 153, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    OptimizedMesh packed(c.type, Quad(8, 8, 56, 56, c.color));
    packed.mul_color_modifier = c.multiplier;
    Upload(&packed);
    renderer_->DrawPacked(camera_, packed);
    EXPECT_EQ(Pixel(32, 32), c.expected);
  }
}

// A packed eraser shows the background colour while the image is missing or has no area. The
// undelivered row comes first, before any row has added "bg".
TEST_F(MeshRendererGlTest, PackedEraserUsesTheImageOnlyWhenLoadedAndPlaced) {
  struct Case {
    const char* what;
    bool load;
    rect bounds;
    Rgba expected;
  } cases[] = {
      {"image not delivered", false, rect(0, 0, 64, 64), {0, 255, 0, 255}},
      {"image without area", true, rect(), {0, 255, 0, 255}},
      {"placed image", true, rect(0, 0, 64, 64), {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    gl_->background_state->SetColor(*gl_->texture_manager, kGreen);
    if (c.load) AddRedImage("bg");
    gl_->background_state->SetImage(*gl_->texture_manager, TextureInfo("bg"), c.bounds);
    OptimizedMesh packed(Eraser, Quad(16, 16, 48, 48, kBlue));
    Upload(&packed);
    renderer_->DrawPacked(camera_, packed);
    EXPECT_EQ(Pixel(32, 32), c.expected);
    EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
}  // namespace corvane
