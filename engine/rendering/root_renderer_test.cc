#include "engine/rendering/root_renderer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/realtime/tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

// Everything drawn during a frame goes into the fake GL's call log as a call of its
// own name, so that one log shows the drawing and the GL state changes in order.
void Note(const std::string& name) {
  testing::GlCall call;
  // The '#' sets noted entries apart from real GL calls, whose names never begin with it. Frame
  // relies on this to tell them apart and strips it again.
  call.name = "#" + name;
  testing::FakeGl::Active()->Record(call);
}

class NotePlatform : public testing::FakePlatform {
 public:
  void BindScreen() override {
    // Noted before the base class runs, so the entry precedes whatever the base class does.
    Note("BindScreen");
    FakePlatform::BindScreen();
  }
};

class NoteDrawable : public IDrawable {
 public:
  explicit NoteDrawable(std::string name) : name_(std::move(name)) {}
  void Draw(const Camera&, double) override { Note(name_); }

 private:
  std::string name_;
};

// Only Draw leaves a trace. The root renderer's frame uses nothing else of this interface, so the
// other methods are left empty.
class NoteSceneRenderer : public SceneGraphRenderer {
 public:
  void Draw(const Camera&, double) override { Note("Scene"); }
  void Update(const Deadline&, const Camera&, double) override {}
  void Resize(glm::ivec2) override {}
  glm::ivec2 GetSize() const override { return glm::ivec2(0, 0); }
  void Invalidate() override {}
  void SyncPoint(const Camera&, double) override {}
};

class NoteGrid : public GridManager {
 public:
  using GridManager::GridManager;
  void Draw(const Camera&, double) override { Note("Grid"); }
};

class NoteParticles : public ParticleManager {
 public:
  using ParticleManager::ParticleManager;
  void Draw(const Camera&, double) override { Note("Particles"); }
};

class NoteBorder : public PageBorder {
 public:
  using PageBorder::PageBorder;
  void Draw(const Camera&, double) override { Note("Border"); }
};

// Each of the three drawing parts notes a different name, so the log shows where in the frame the
// root renderer calls it.
class NoteTool : public Tool {
 public:
  NoteTool() : Tool(0) {}
  void Draw(const Camera&, double) override { Note("Tool"); }
  void DrawBackground(const Camera&, double) override { Note("ToolBackground"); }
  void DrawOverlay(const Camera&, double) override { Note("ToolOverlay"); }
  void Enable(bool on) override { Tool::Enable(on); }
  input::CaptureResult OnInput(const InputData&, const Camera&) override {
    return input::CaptureResult::kNone;
  }
};

class NullPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool) override {}
};

// The root renderer over the fake GL, with recording stand-ins for the services it
// draws.
class RootRendererRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shader dialect is kept outside the fixture's objects, so it is reset both here and in
    // TearDown to keep one test's choice from reaching the next.
    ResetShaderDialectForTesting();
    // The shader status and the language version are scripted before the resource manager is
    // created, so that the answers are in place for whatever asks for them.
    testing::ScriptShaderStatus(&context_.visual(), true);
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    platform_ = std::make_shared<NotePlatform>();
    gl_ = std::make_shared<GLResourceManager>(platform_, nullptr);
    // A screen of 200 x 100, which the expected viewport and the mirrored scissor values below
    // depend on.
    camera_ = std::make_shared<Camera>(testing::PixelCamera(200, 100));
    page_ = std::make_shared<PageBounds>(nullptr);
    flags_ =
        std::make_shared<settings::Flags>(std::make_shared<testing::RecordingEngineListener>());
    tools_ = std::make_shared<ToolController>(std::make_shared<NullPanHandler>(), flags_);
    root_ = std::make_unique<RootRenderer>(
        gl_, camera_, platform_, page_, tools_, std::make_shared<NoteSceneRenderer>(),
        std::make_shared<NoteGrid>(gl_), std::make_shared<NoteParticles>(gl_, nullptr),
        std::make_shared<NoteBorder>(gl_, page_));
  }
  void TearDown() override { ResetShaderDialectForTesting(); }

  void UseTool() {
    tools_->AddTool(ToolType::Line, std::make_unique<NoteTool>());
    tools_->SetToolType(ToolType::Line);
  }

  // The frame's drawing and GL state changes, in order.
  std::vector<std::string> Frame() {
    // Drops the calls made during set-up and by earlier frames, so that the result covers a single
    // Draw.
    context_.gl().ClearCalls();
    root_->Draw(1.0);
    // GL calls outside this set are left out, so the expected lists do not depend on how the real
    // background renderer or the overlay issue the rest of their work.
    static const std::set<std::string> kState = {"Enable",     "Disable", "BlendFunc", "Viewport",
                                                 "ClearColor", "Clear",   "Scissor"};
    std::vector<std::string> log;
    for (const testing::GlCall& call : context_.gl().calls()) {
      if (kState.count(call.name) != 0) {
        // State calls keep their arguments, as in "Scissor(10, 20, 99, 30)", while noted entries
        // become bare names.
        log.push_back(call.ToString());
      } else if (call.name[0] == '#') {
        log.push_back(call.name.substr(1));
      }
    }
    return log;
  }
  // Only the noted drawing.
  std::vector<std::string> Drawn() {
    std::vector<std::string> drawn;
    for (const std::string& entry : Frame()) {
      // A parenthesis marks a GL state call, so the name of a noted drawable must not contain one.
      // BindScreen is noted as well but draws nothing, so it is dropped by name.
      if (entry.find('(') == std::string::npos && entry != "BindScreen") drawn.push_back(entry);
    }
    return drawn;
  }
  void AddLayers() {
    // The enum's values run from 0 to 5 without a gap, which makes the cast valid for each step.
    for (int layer = 0; layer <= 5; ++layer) {
      root_->AddDrawable(std::make_shared<NoteDrawable>("L" + std::to_string(layer)),
                         static_cast<RenderLayer>(layer));
    }
  }

  // Declared first and therefore destroyed last: the root renderer and the GL resources may still
  // make GL calls while they go away, and these need the fake to be there.
  testing::FakeGlContext context_;
  std::shared_ptr<NotePlatform> platform_;
  std::shared_ptr<GLResourceManager> gl_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<PageBounds> page_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<ToolController> tools_;
  std::unique_ptr<RootRenderer> root_;
};

TEST_F(RootRendererRecordingTest, OneFrameInTheFixedOrder) {
  UseTool();
  AddLayers();
  // The fractions show the truncation: 10.9 becomes 10, and the width 110.8 - 10.9 = 99.9 becomes
  // 99.
  page_->SetBounds(rect(10.9f, 20, 110.8f, 50), SourceDetails::FromHost(0));
  // The log holds GL's numeric values: 3042 is GL_BLEND, 3089 is GL_SCISSOR_TEST, 16384 is the
  // colour buffer bit, and the blend factors 1 and 771 are GL_ONE and GL_ONE_MINUS_SRC_ALPHA. The
  // second ClearColor and Clear pair is the page background, confined to the page because the
  // scissor is already on.
  EXPECT_EQ(Frame(), (std::vector<std::string>{"Enable(3042)",
                                               "BlendFunc(1, 771)",
                                               "BindScreen",
                                               "Viewport(0, 0, 200, 100)",
                                               "ClearColor(0.8, 0.8, 0.8, 1)",
                                               "Clear(16384)",
                                               "L0",
                                               "Enable(3089)",
                                               "Scissor(10, 20, 99, 30)",
                                               "L1",
                                               "ClearColor(0.98, 0.98, 0.98, 1)",
                                               "Clear(16384)",
                                               "Grid",
                                               "ToolBackground",
                                               "L2",
                                               "Scene",
                                               "L3",
                                               "Tool",
                                               "L4",
                                               "Particles",
                                               "Disable(3089)",
                                               "Border",
                                               "ToolOverlay",
                                               "L5"}));
}

TEST_F(RootRendererRecordingTest, WithoutPageBoundsOrToolThoseStepsAreSkipped) {
  root_->SetOutOfBoundsColor(glm::vec4(0.25f, 0, 0, 0.5f));
  // Disable(3089) appears even though the test was never enabled, as the root renderer turns it
  // off unconditionally. The background's clear covers the whole screen here, since no scissor
  // precedes it.
  EXPECT_EQ(Frame(),
            (std::vector<std::string>{
                "Enable(3042)", "BlendFunc(1, 771)", "BindScreen", "Viewport(0, 0, 200, 100)",
                "ClearColor(0.25, 0, 0, 0.5)", "Clear(16384)", "ClearColor(0.98, 0.98, 0.98, 1)",
                "Clear(16384)", "Grid", "Scene", "Particles", "Disable(3089)", "Border"}));
}

TEST_F(RootRendererRecordingTest, ScissorIsTruncatedAndMirroredWhenTheFrameIsUpsideDown) {
  struct Case {
    rect page;
    // An empty rectangle means no crop, leaving the page bounds in charge.
    rect crop;
    bool flip;
    // The expected scissor call, or empty if the frame must not set one.
    std::string scissor;
  };
  // The mirrored rows follow from the screen height of 100: 100 - 20 - 30 = 50 and 100 - 10 - 20 =
  // 70. In the far-off row, the left edge of -3e9 and the width of 6e9 both exceed 2^30 and are
  // clamped to it with their signs kept.
  const std::vector<Case> cases = {
      {rect(10.9f, 20, 110.8f, 50), rect(), false, "Scissor(10, 20, 99, 30)"},
      {rect(10.9f, 20, 110.8f, 50), rect(), true, "Scissor(10, 50, 99, 30)"},
      // The crop display rectangle wins over the page bounds.
      {rect(0, 0, 200, 100), rect(50, 10, 60, 30), false, "Scissor(50, 10, 10, 20)"},
      {rect(0, 0, 200, 100), rect(50, 10, 60, 30), true, "Scissor(50, 70, 10, 20)"},
      // Far beyond the range of an int on screen: clamped, not undefined.
      {rect(-3e9f, 20, 3e9f, 50), rect(), false, "Scissor(-1073741824, 20, 1073741824, 30)"},
      // Bounds of zero area: no scissor at all.
      {rect(10, 10, 10, 90), rect(), false, ""},
  };
  for (const Case& c : cases) {
    page_->SetBounds(c.page, SourceDetails::FromHost(0));
    // Set for each case, empty or not, because the page is shared and would otherwise keep the
    // crop of the case before.
    page_->SetCropDisplayBounds(c.crop);
    // Undoes the flip left by the previous case, so that each case starts from an upright camera.
    camera_->RecalculateMatrices();
    if (c.flip) camera_->FlipY();
    std::string scissor;
    int enables = 0;
    for (const std::string& entry : Frame()) {
      // Stays empty if the frame has no scissor call, which is what the row with zero area
      // expects.
      if (entry.rfind("Scissor(", 0) == 0) scissor = entry;
      enables += entry == "Enable(3089)";
    }
    EXPECT_EQ(scissor, c.scissor) << c.page.ToString() << " flip " << c.flip;
    // Enabling the test without setting its box would leave a stale box in force, so the two must
    // come together, once per frame.
    EXPECT_EQ(enables, c.scissor.empty() ? 0 : 1);
  }
}

TEST_F(RootRendererRecordingTest, LayersKeepTheirAddingOrderAndADrawableIsAddedOnce) {
  auto a = std::make_shared<NoteDrawable>("a");
  auto b = std::make_shared<NoteDrawable>("b");
  auto c = std::make_shared<NoteDrawable>("c");
  // Added in the order b, a on the same layer, so the expected order cannot come from sorting by
  // name; c is added later but drawn first because its layer is earlier.
  root_->AddDrawable(b, kRenderLayer3);
  root_->AddDrawable(c, kRenderLayer0);
  root_->AddDrawable(a, kRenderLayer3);
  testing::LogCapture logs;
  // A different layer does not make it a new drawable: the call logs one error, and the list below
  // still shows b once, at its first place.
  root_->AddDrawable(b, kRenderLayer5);
  ASSERT_EQ(logs.Messages(orel::base::kError).size(), 1u);
  EXPECT_NE(logs.Messages(orel::base::kError)[0].find("to the root, but it's already been added!"),
            std::string::npos);
  EXPECT_EQ(Drawn(),
            (std::vector<std::string>{"c", "Grid", "Scene", "b", "a", "Particles", "Border"}));

  // Never handed to the root renderer, so a plain local object will do: removal compares only the
  // address and takes no ownership.
  NoteDrawable never("never");
  root_->RemoveDrawable(&never);
  root_->RemoveDrawable(b.get());
  // With b gone, a keeps its place on the layer, and removing the unknown drawable changed
  // nothing.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"c", "Grid", "Scene", "a", "Particles", "Border"}));
}

}  // namespace
}  // namespace corvane
