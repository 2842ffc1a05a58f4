#include <memory>
#include <vector>

#include "engine/brushes/line_modifier.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/realtime/line_builder.h"
#include "gtest/gtest.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace {

// A live stroke built, uploaded and drawn for real into the 64 x 64 pbuffer.
class LineBuilderGlTest : public testing::GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    ASSERT_TRUE(gl_context_->IsValid());
    gl_ = testing::MakeGlResources();
    gm_ = gl_->graphics_manager.Get();
    renderer_ = std::make_unique<MeshRenderer>(gl_);
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, 64, 64);
    gm_->ClearColor(0, 0, 0, 0);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    builder_.reset();
    renderer_.reset();
    gl_.reset();
    GlContextTest::TearDown();
  }

  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<MeshRenderer> renderer_;
  std::unique_ptr<LineBuilder> builder_;
};

TEST_F(LineBuilderGlTest, TheLiveStrokeIsDrawnWhereThePenWent) {
  // The world is 128 units wide on the 64-pixel screen: 0.5 px per unit, so the
  // outline (screen pixels) must go through the object matrix to land right.
  Camera camera = testing::PixelCamera(64, 64);
  camera.SetWorldWindow(rect(0, 0, 128, 128));
  builder_ = std::make_unique<LineBuilder>(nullptr, nullptr, gl_, false);
  builder_->SetupNewLine(camera, BrushParams(), 1.0, input::InputType::Pen,
                         std::make_unique<LineModifier>(LineMeshSettings(),
                                                        glm::vec4(1, 0, 0, 1)));
  // A horizontal stroke at world y = 64 from x = 20 to x = 100, 6 units half width.
  std::vector<ModeledInput> samples;
  for (int i = 0; i <= 20; ++i) {
    ModeledInput s;
    s.position = glm::vec2(20 + 4 * i, 64);
    s.time = 1.0 + i / 120.0;
    s.size = glm::vec2(6, 6);
    samples.push_back(s);
  }
  builder_->AddPoints(camera, samples, true);
  builder_->FinishLine();
  const Mesh& mesh = builder_->BuildMesh();
  ASSERT_FALSE(mesh.idx.empty());
  EXPECT_TRUE(MeshVBOProvider::HasVBO(mesh));
  renderer_->Draw(camera, mesh, 1.0);

  // Screen pixels: the stroke covers x 10..50, y 29..35.
  auto red = [&](int x, int y) {
    const std::vector<uint8_t> p = testing::ReadPixel(gm_, x, y);
    return p[0] > 200 && p[1] < 50 && p[2] < 50 && p[3] > 200;
  };
  for (int x : {12, 30, 48}) {
    EXPECT_TRUE(red(x, 32)) << x;
    EXPECT_FALSE(red(x, 40)) << x;
    EXPECT_FALSE(red(x, 24)) << x;
  }
  EXPECT_FALSE(red(5, 32));
  EXPECT_FALSE(red(58, 32));
}

}  // namespace
}  // namespace corvane
