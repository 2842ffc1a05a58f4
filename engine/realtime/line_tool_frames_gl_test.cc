// Frames of a long live stroke on the real GL (EGL on the software renderer): what the
// line tool draws from the buffers it keeps and appends to is, pixel for pixel, what
// the same meshes give when each is uploaded whole into fresh buffers.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/line_tool_definitions.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class LineToolFramesGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = std::make_unique<testing::ScopedGlContext>(kWidth, kHeight);
    ASSERT_TRUE(context_->IsValid()) << "no GL context from EGL";
    auto platform = std::make_shared<testing::FakePlatform>();
    gl_ = testing::MakeGlResources(platform);
    gm_ = gl_->graphics_manager.Get();
    auto engine_listener = std::make_shared<testing::RecordingEngineListener>();
    auto frame_state = std::make_shared<FrameState>(platform, engine_listener);
    auto graph = std::make_shared<SceneGraph>(
        gl_, std::make_shared<testing::RecordingElementListener>(),
        std::make_shared<testing::FakeSpatialIndexFactory>());
    auto flags = std::make_shared<settings::Flags>(engine_listener);
    testing::LineToolServices services;
    services.gl = gl_;
    services.graph = graph;
    services.frame_state = frame_state;
    services.flags = flags;
    services.sink = std::make_shared<LineToolDataSink>(
        graph, gl_, frame_state, std::make_shared<testing::ManualTaskRunner>());
    auto defs = testing::LineToolDefinitions(services);
    registry_ = std::make_unique<service::Registry>(std::move(defs));
    tool_ = std::make_unique<LineTool>(*registry_);
    renderer_ = std::make_unique<MeshRenderer>(gl_);
  }
  void TearDown() override {
    renderer_.reset();
    tool_.reset();
    registry_.reset();
    gl_.reset();
    context_.reset();
  }

  // Sample i of a 240 Hz pen stroke looping over the screen; the pen stays down.
  InputData Sample(int i) {
    const double a = 0.011 * i;
    InputData d;
    d.type = input::InputType::Pen;
    d.id = 1;
    d.flags = input::InContact | input::Primary;
    if (i == 0) d.flags |= input::TDown;
    d.screen_pos = glm::vec2(static_cast<float>(160 + 130 * std::sin(a) + 12 * std::sin(9 * a)),
                             static_cast<float>(120 + 95 * std::sin(2.3 * a + 0.5)));
    d.world_pos = camera_.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                       CoordType::kWorldPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera_.GetPpi());
    d.time = 1.0 + i / 240.0;
    d.pressure = 0.5f + 0.3f * static_cast<float>(std::sin(0.03 * i));
    d.tilt = 0.3f;
    d.orientation = 0.7f;
    d.SetLastData(i == 0 ? nullptr : &last_);
    last_ = d;
    return d;
  }

  void ClearScreen() {
    gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm_->Viewport(0, 0, kWidth, kHeight);
    gm_->Enable(GL_BLEND);
    gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gm_->Disable(GL_SCISSOR_TEST);
    gm_->ClearColor(1, 1, 1, 1);
    gm_->Clear(GL_COLOR_BUFFER_BIT);
  }
  std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    gm_->ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  // The tool's three meshes, each copied and uploaded whole into new buffers.
  std::vector<uint8_t> ReferenceFrame(double time) {
    ClearScreen();
    for (const Mesh* mesh :
         {&tool_->segments_mesh(), &tool_->main_builder().live_line().mesh(),
          &tool_->prediction_builder().live_line().mesh()}) {
      Mesh fresh = *mesh;
      gl_->mesh_vbo_provider->GenVBO(&fresh, GL_STATIC_DRAW);
      renderer_->Draw(camera_, fresh, time);
    }
    return ReadFrame();
  }

  std::unique_ptr<testing::ScopedGlContext> context_;
  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<LineTool> tool_;
  std::unique_ptr<MeshRenderer> renderer_;
  Camera camera_ = testing::PixelCamera(kWidth, kHeight);
  InputData last_;
};

int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) {
      ++n;
    }
  }
  return n;
}

int PaintedPixels(const std::vector<uint8_t>& frame) {
  int n = 0;
  for (size_t i = 0; i + 3 < frame.size(); i += 4) {
    if (frame[i] != 255 || frame[i + 1] != 255 || frame[i + 2] != 255) ++n;
  }
  return n;
}

// Frames are compared at a few points along the stroke, for a speed-sized pen, the
// highlighter (animated shader, square tip) and a chisel tip, each for two strokes in
// a row (the second draws from the buffers the first one left).
TEST_F(LineToolFramesGlTest, FramesOfALongStrokeMatchFreshFullUploads) {
  struct Case {
    const char* name;
    int32_t brush_type;
  } cases[] = {{"speed-sized pen", 1}, {"highlighter", 8}, {"tilt-sized chisel", 10}};
  constexpr int kSamples = 480;
  const int checkpoints[] = {30, 170, 290, 479};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrushParams brush = GetBrushParams(c.brush_type, false);
    brush.show_outline = false;
    brush.particles = false;
    brush.size = 2.5f;
    brush.size_units = 1;
    tool_->SetBrushParams(brush);
    tool_->SetColor(glm::vec4(0.1f, 0.4f, 0.8f, 1));
    for (int stroke = 0; stroke < 2; ++stroke) {
      size_t next = 0;
      for (int i = 0; i < kSamples; ++i) {
        InputData d = Sample(i);
        d.time += 10.0 * stroke;
        tool_->OnInput(d, camera_);
        if (i == 0) tool_->Update(camera_, d.time);
        if (next == std::size(checkpoints) || i != checkpoints[next]) {
          // Every sample's frame builds and uploads the live meshes; only the
          // compared ones need their pixels (this keeps the emulated build quick).
          gm_->Enable(GL_SCISSOR_TEST);
          gm_->Scissor(0, 0, 1, 1);
          tool_->Draw(camera_, d.time);
          continue;
        }
        ++next;
        SCOPED_TRACE(i);
        ClearScreen();
        tool_->Draw(camera_, d.time);
        const std::vector<uint8_t> drawn = ReadFrame();
        EXPECT_GT(PaintedPixels(drawn), 30);
        EXPECT_EQ(DifferentPixels(drawn, ReferenceFrame(d.time)), 0);
      }
      EXPECT_GE(tool_->segments().size(), 6u);
      InputData up = Sample(kSamples);
      up.flags = input::TUp | input::Primary;
      up.time += 10.0 * stroke;
      tool_->OnInput(up, camera_);
    }
  }
}

}  // namespace
}  // namespace corvane
