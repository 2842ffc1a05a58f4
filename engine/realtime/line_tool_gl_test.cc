#include "engine/realtime/line_tool.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/line_tool_definitions.h"
#include "test_support/manual_task_runner.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using input::CaptureResult;
using testing::Rgba;

// The real data sink that also keeps what each stroke handed over.
class RecordingDataSink : public LineToolDataSink {
 public:
  struct Stroke {
    std::vector<FatLine> lines;
    size_t raw_points = 0;
    size_t modeled_points = 0;
    size_t indices = 0;
    glm::mat4 object_matrix{1.0f};
    ShaderType shader_type = VertexColored;
    LineConversionFlags flags;
  };

  using LineToolDataSink::LineToolDataSink;

  void Accept(const std::vector<FatLine>& lines, std::unique_ptr<InputPoints> points,
              std::unique_ptr<Mesh> mesh, ShaderType shader_type,
              LineConversionFlags flags) override {
    Stroke s;
    s.lines = lines;
    s.raw_points = points->points.size();
    s.modeled_points = points->modeled_points.size();
    s.indices = mesh->idx.size();
    s.object_matrix = mesh->object_matrix;
    s.shader_type = shader_type;
    s.flags = flags;
    strokes.push_back(std::move(s));
    LineToolDataSink::Accept(lines, std::move(points), std::move(mesh), shader_type, flags);
  }

  std::vector<Stroke> strokes;
};

// A line tool over real services and a real GL context (64 x 64 pixels, world units
// are pixels). Tasks run by hand unless a test brings its own runner.
class LineToolGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    runner_ = std::make_shared<testing::ManualTaskRunner>();
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    dispatch_ = std::make_shared<input::InputDispatch>(flags_);
    page_bounds_ = std::make_shared<testing::FakePageBounds>();
    sink_ = std::make_shared<RecordingDataSink>(graph_, gl_, frame_state_, runner_);
    MakeTool(runner_);
  }
  void TearDown() override {
    tool_.reset();
    registry_.reset();
    sink_.reset();
    runner_.reset();
    SceneGlTest::TearDown();
  }

  void MakeTool(std::shared_ptr<ITaskRunner> runner) {
    tool_.reset();
    registry_.reset();
    sink_ = std::make_shared<RecordingDataSink>(graph_, gl_, frame_state_, runner);
    testing::LineToolServices services;
    services.gl = gl_;
    services.graph = graph_;
    services.frame_state = frame_state_;
    services.flags = flags_;
    services.sink = sink_;
    services.dispatch = dispatch_;
    services.page_bounds = page_bounds_;
    auto defs = testing::LineToolDefinitions(services);
    registry_ = std::make_unique<service::Registry>(std::move(defs));
    tool_ = std::make_unique<LineTool>(*registry_);
    BrushParams brush;
    brush.size = 3;
    tool_->SetBrushParams(brush);
    tool_->SetColor(glm::vec4(0, 0, 1, 1));
  }

  // One sample of pointer `id` at world (x, y), with the previous-sample fields of that
  // pointer's last sample. Times advance 1/120 s per sample.
  InputData Sample(uint32_t id, uint32_t flags, float x, float y,
                   input::InputType type = input::InputType::Pen) {
    InputData d;
    d.type = type;
    d.id = id;
    d.flags = flags;
    d.world_pos = glm::vec2(x, y);
    d.screen_pos =
        camera_.ConvertPoint(d.world_pos, CoordType::kWorldPosition, CoordType::kScreenPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera_.GetPpi());
    time_ += 1.0 / 120;
    d.time = time_;
    d.pressure = type == input::InputType::Pen ? 0.5f : -1.0f;
    auto last = last_.find(id);
    d.SetLastData(last == last_.end() ? nullptr : &last->second);
    d.Set(input::Primary, (flags & input::Primary) != 0);
    last_[id] = d;
    return d;
  }
  int Send(uint32_t id, uint32_t flags, float x, float y) {
    return static_cast<int>(tool_->OnInput(Sample(id, flags, x, y), camera_));
  }
  // A pen stroke of pointer 1 from (x0, y) to (x1, y) in n samples, up included.
  void Stroke(float x0, float x1, float y, int n) {
    for (int i = 0; i < n; ++i) {
      uint32_t flags = input::InContact | input::Primary;
      if (i == 0) flags |= input::TDown;
      if (i == n - 1) flags = input::TUp | input::Primary;
      Send(1, flags, x0 + (x1 - x0) * i / (n - 1), y);
    }
  }

  // A point of a long wavy circle on a 2048-pixel screen, about 6 pixels per step.
  glm::vec2 Wavy(int i) const {
    const float a = 0.01f * static_cast<float>(i);
    return glm::vec2(1024 + 600 * std::cos(a), 1024 + 600 * std::sin(a) + 30 * std::sin(7 * a));
  }
  // Sharp swings of 300 pixels every 12 samples, drifting right.
  glm::vec2 Zigzag(int i) const {
    const float t = static_cast<float>(i);
    return glm::vec2(200 + std::fmod(2 * t, 1600.0f), 1024 + 150 * std::sin(0.26f * t));
  }

  std::shared_ptr<testing::ManualTaskRunner> runner_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<input::InputDispatch> dispatch_;
  std::shared_ptr<testing::FakePageBounds> page_bounds_;
  std::shared_ptr<RecordingDataSink> sink_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<LineTool> tool_;
  std::map<uint32_t, InputData> last_;
  double time_ = 1.0;
};

constexpr uint32_t kDown = input::TDown | input::InContact | input::Primary;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

// Sample sequences and the tool's answers: 0 none, 1 capture, 2 refuse.
TEST_F(LineToolGlTest, SampleSequencesGiveTheirResultCodesAndHandOvers) {
  struct Step {
    uint32_t id;
    uint32_t flags;
    int code;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t handed_over;
    bool active_after;
  };
  const std::vector<Case> cases = {
      {"pen stroke", {{1, kDown, 1}, {1, kMove, 1}, {1, kMove, 1}, {1, kUp, 1}}, 1, false},
      {"no line yet", {{1, kMove, 0}, {1, kUp, 0}}, 0, false},
      {"hover of the line pointer drops the line",
       {{1, kDown, 1}, {1, kMove, 1}, {1, 0, 2}, {1, kMove, 0}},
       0,
       false},
      {"a second finger is left alone",
       {{1, kDown, 1},
        {1, kMove, 1},
        {2, input::TDown | input::InContact, 0},
        {2, kMove, 0},
        {1, kMove, 1},
        {2, kUp, 0},
        {1, kMove, 1},
        {1, kUp, 1}},
       1,
       false},
      {"a cancel of any pointer drops the line",
       {{1, kDown, 1}, {1, kMove, 1}, {2, input::TUp | input::Cancel, 2}, {1, kMove, 0}},
       0,
       false},
      {"a cancel of the line pointer drops the line",
       {{1, kDown, 1}, {1, kMove, 1}, {1, input::TUp | input::Cancel, 2}},
       0,
       false},
      {"a right-button sample drops the line",
       {{1, kDown, 1}, {1, kMove, 1}, {1, kMove | input::Right, 2}},
       0,
       false},
      {"a new primary down drops the old line and starts anew",
       {{1, kDown, 1}, {1, kMove, 1}, {3, kDown, 1}, {1, kMove, 0}, {3, kMove, 1}, {3, kUp, 1}},
       1,
       false},
      {"the line stays active until its pointer goes up",
       {{1, kDown, 1}, {1, kMove, 1}, {1, kMove, 1}},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool_->Enable(false);
    tool_->Enable(true);
    sink_->strokes.clear();
    float x = 10;
    for (const Step& s : c.steps) {
      x += 3;
      EXPECT_EQ(Send(s.id, s.flags, x, 32 + 0.5f * (x - 10)), s.code)
          << "pointer " << s.id << " " << input::FlagsToString(s.flags);
    }
    EXPECT_EQ(sink_->strokes.size(), c.handed_over);
    EXPECT_EQ(tool_->line_active(), c.active_after);
  }
}

TEST_F(LineToolGlTest, ADisabledToolDropsItsStrokeAndRefusesNewPointers) {
  BrushParams brush = tool_->brush();
  brush.show_outline = true;
  tool_->SetBrushParams(brush);
  Send(1, kDown, 10, 10);
  Send(1, kMove, 14, 12);
  EXPECT_TRUE(tool_->outline().IsVisible());
  tool_->Enable(false);
  EXPECT_FALSE(tool_->line_active());
  EXPECT_FALSE(tool_->outline().IsVisible());
  EXPECT_FALSE(tool_->Enabled());
  EXPECT_TRUE(tool_->RefuseAllNewInput());
  EXPECT_EQ(Send(1, kUp, 16, 12), 0);
  EXPECT_TRUE(sink_->strokes.empty());
  tool_->Enable(true);
  EXPECT_FALSE(tool_->RefuseAllNewInput());
}

TEST_F(LineToolGlTest, TheOutlineFollowsThePenOnlyWhileInContactAndWhenTheBrushShowsIt) {
  Send(1, kDown, 10, 10);
  Send(1, kMove, 14, 12);
  EXPECT_FALSE(tool_->outline().IsVisible());
  Send(1, kUp, 16, 12);

  BrushParams brush = tool_->brush();
  brush.show_outline = true;
  brush.size = 4;
  brush.aspect = 3;
  tool_->SetBrushParams(brush);
  Send(1, kDown, 10, 10);
  Send(1, kMove, 20, 30);
  ASSERT_TRUE(tool_->outline().IsVisible());
  // Radius 2 * 4 / (1 + 3) = 2 around the pen; the band of 1 dp lies inside that.
  EXPECT_EQ(tool_->outline().position(), glm::vec2(20, 30));
  const glm::vec2 band = tool_->outline().border_size();
  EXPECT_GT(band.x, 0);
  EXPECT_NEAR(tool_->outline().size().x + 2 * band.x, 4, 1e-4);
  Send(1, kUp, 22, 30);
  EXPECT_FALSE(tool_->outline().IsVisible());
}

TEST_F(LineToolGlTest, TheLiveLineIsSplitEveryFortyInputPointsAndContinuesFromTheSegment) {
  camera_ = testing::PixelCamera(2048, 2048);
  Send(1, kDown, Wavy(0).x, Wavy(0).y);
  size_t segments = 0;
  for (int i = 1; i < 200; ++i) {
    Send(1, kMove, Wavy(i).x, Wavy(i).y);
    // The live line never keeps 40 points after a sample.
    ASSERT_LT(tool_->main_builder().line().pts().size(), 40u) << i;
    if (tool_->segments().size() != segments) {
      segments = tool_->segments().size();
      const FatLine& segment = tool_->segments().back();
      EXPECT_GE(segment.pts().size(), 40u);
      // The live line starts at the back of the segment.
      const FatLine& live = tool_->main_builder().line();
      ASSERT_FALSE(live.pts().empty());
      EXPECT_TRUE(live.start_from_line_back());
      EXPECT_EQ(live.pts().front().position(), segment.pts().back().position());
    }
  }
  ASSERT_GE(segments, 2u);
  EXPECT_FALSE(tool_->segments_mesh().idx.empty());
  const std::vector<FatLinePoint> first = tool_->FirstSegmentPoints();
  ASSERT_EQ(first.size(), tool_->segments().front().pts().size());
  EXPECT_EQ(first.back().position(), tool_->segments().front().pts().back().position());
  EXPECT_EQ(tool_->CurrentLinePoints().size(), tool_->main_builder().line().pts().size());

  Send(1, kUp, Wavy(200).x, Wavy(200).y);
  ASSERT_EQ(sink_->strokes.size(), 1u);
  // Every split-off part and the last one; the mesh holds them all.
  EXPECT_EQ(sink_->strokes[0].lines.size(), segments + 1);
  EXPECT_GT(sink_->strokes[0].indices, 0u);
  EXPECT_EQ(sink_->strokes[0].object_matrix, camera_.ScreenToWorld());
  EXPECT_GT(sink_->strokes[0].raw_points, 150u);
  EXPECT_GT(sink_->strokes[0].modeled_points, 0u);
  EXPECT_TRUE(tool_->segments().empty());
  EXPECT_TRUE(tool_->segments_mesh().idx.empty());
  EXPECT_TRUE(tool_->input_points().points.empty());
}

TEST_F(LineToolGlTest, ThePredictionStartsOnceTheLineHasTwoVerticesOnEachSide) {
  Send(1, kDown, 10, 10);
  EXPECT_TRUE(tool_->PredictionPoints().empty());
  for (int i = 1; i < 12; ++i) Send(1, kMove, 10 + 4.0f * i, 10 + 2.0f * i);
  const FatLine& line = tool_->main_builder().line();
  ASSERT_GT(line.fwd().size(), 1u);
  ASSERT_GT(line.back().size(), 1u);
  const std::vector<FatLinePoint> predicted = tool_->PredictionPoints();
  ASSERT_FALSE(predicted.empty());
  // The prediction continues from the live line's back.
  EXPECT_EQ(predicted.front().position(), line.pts().back().position());
  EXPECT_FALSE(tool_->prediction_builder().line().end_cap().empty());
  // Drawn with its own settings: refined and smoothed, unlike the main line.
  EXPECT_TRUE(tool_->prediction_builder().modifier()->mesh_settings().refine);
  EXPECT_TRUE(tool_->prediction_builder().modifier()->mesh_settings().smooth_all);
  EXPECT_FALSE(tool_->main_builder().modifier()->mesh_settings().refine);
  Send(1, kUp, 58, 34);
  // Dropped at pen-up.
  EXPECT_TRUE(tool_->PredictionPoints().empty());
}

TEST_F(LineToolGlTest, OnlyStrokesThatMeetThePageAreHandedOver) {
  struct Case {
    const char* name;
    rect page;
    rect crop;
    size_t handed_over;
  };
  // The stroke runs along y = 32 from x = 10 to x = 50.
  const std::vector<Case> cases = {
      {"no page bounds", rect(), rect(), 1},
      {"on the page", rect(0, 0, 64, 64), rect(), 1},
      {"touching the page's corner", rect(40, 20, 200, 31), rect(), 1},
      {"off the page", rect(100, 100, 200, 200), rect(), 0},
      {"the crop area wins over the page", rect(0, 0, 64, 64), rect(100, 100, 200, 200), 0},
      {"on the crop area", rect(100, 100, 200, 200), rect(0, 0, 64, 64), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_bounds_->SetPageBounds(c.page);
    page_bounds_->SetCropDisplayBounds(c.crop);
    sink_->strokes.clear();
    Stroke(10, 50, 32, 12);
    EXPECT_EQ(sink_->strokes.size(), c.handed_over);
    // Handed over or not, the tool is ready for the next stroke.
    EXPECT_TRUE(tool_->input_points().points.empty());
    EXPECT_TRUE(tool_->segments_mesh().idx.empty());
  }
}

TEST_F(LineToolGlTest, ATapIsFinishedByTheModifierBeforeItIsHandedOver) {
  BrushParams brush = GetBrushParams(1, false);
  ASSERT_TRUE(brush.tap_dot);
  brush.size = 4;
  tool_->SetBrushParams(brush);
  Send(1, kDown, 30, 30);
  Send(1, kUp, 30, 30);
  ASSERT_EQ(sink_->strokes.size(), 1u);
  const std::vector<FatLine>& lines = sink_->strokes[0].lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_GT(sink_->strokes[0].indices, 0u);
}

TEST_F(LineToolGlTest, TheConversionFlagsAndShaderComeFromTheStrokesModifier) {
  struct Case {
    int brush_type;
    ShaderType shader_type;
    bool smooth_listed;
  };
  const std::vector<Case> cases = {
      {3, SolidColored, false},   // plain
      {4, VertexColored, false},  // ballpoint
      {6, Eraser, false},         // eraser
      {7, VertexColored, true},   // airbrush
      {9, VertexColored, false},  // gradient
  };
  page_bounds_->SetPageBounds(rect(0, 0, 64, 64));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brush_type);
    BrushParams brush = GetBrushParams(c.brush_type, false);
    brush.size = 3;
    brush.size_units = 0;
    tool_->SetBrushParams(brush);
    sink_->strokes.clear();
    Stroke(10, 50, 32, 10);
    ASSERT_EQ(sink_->strokes.size(), 1u);
    EXPECT_EQ(sink_->strokes[0].shader_type, c.shader_type);
    EXPECT_FALSE(sink_->strokes[0].flags.smooth_all_colors);
    EXPECT_EQ(sink_->strokes[0].flags.smooth_listed_colors, c.smooth_listed);
    EXPECT_FALSE(sink_->strokes[0].flags.end_cap_every_line);
  }
}

TEST_F(LineToolGlTest, TheFirstFrameAfterPenDownGivesTheStrokeItsShader) {
  struct Case {
    const char* name;
    int32_t modifier_kind;
    bool animate;
    bool animated;
    bool eraser;
  };
  const std::vector<Case> cases = {
      {"plain", 1, false, false, false},
      {"highlighter", 2, false, true, false},
      {"animated brush", 1, true, true, false},
      {"eraser", 5, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrushParams brush = tool_->brush();
    brush.modifier_kind = c.modifier_kind;
    brush.animate = c.animate;
    tool_->SetBrushParams(brush);
    Send(1, kDown, 10, 10);
    tool_->Update(camera_, 7.5);
    for (int i = 1; i < 50; ++i) Send(1, kMove, 10 + i, 10 + 0.5f * i);
    // A later frame changes nothing.
    tool_->Update(camera_, 9.0);
    const ShaderMetadata& m = tool_->segments_mesh().shader_metadata;
    EXPECT_EQ(m.is_animated, c.animated);
    EXPECT_EQ(m.is_eraser, c.eraser);
    if (c.animated) {
      EXPECT_EQ(m.init_time, 7.5);
    }
    EXPECT_EQ(tool_->main_builder().live_line().shader_metadata().is_animated, c.animated);
    EXPECT_EQ(tool_->prediction_builder().live_line().shader_metadata().is_eraser, c.eraser);
    Send(1, kUp, 70, 35);
  }
}

// A stroke of fat zigzags grows past the index limit: the limit sample ends it like a
// pen-up, and the tool refuses input until the next line begins.
TEST_F(LineToolGlTest, TheIndexLimitEndsTheStrokeAndRefusesUntilTheNextLine) {
  camera_ = testing::PixelCamera(2048, 2048);
  BrushParams brush = tool_->brush();
  brush.size = 60;
  tool_->SetBrushParams(brush);
  Send(1, kDown, Zigzag(0).x, Zigzag(0).y);
  int i = 1;
  int code = 1;
  for (; i < 20000 && !tool_->refusing(); ++i) code = Send(1, kMove, Zigzag(i).x, Zigzag(i).y);
  ASSERT_TRUE(tool_->refusing()) << "no limit after " << i << " samples";
  // The limit sample was the line pointer's: it was taken as the stroke's end.
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(tool_->line_active());
  ASSERT_EQ(sink_->strokes.size(), 1u);
  // The limit counts the live meshes as last built; the hand-over holds what was drawn by
  // then plus the stroke's last part.
  EXPECT_GT(sink_->strokes[0].indices, LineTool::kMaxIndices);
  EXPECT_LT(sink_->strokes[0].indices, LineTool::kMaxIndices + 3000);
  // Every later sample is refused, whichever pointer, until a new primary down.
  EXPECT_EQ(Send(1, kMove, 10, 10), 2);
  EXPECT_EQ(Send(2, input::TDown | input::InContact, 10, 10), 2);
  EXPECT_EQ(Send(1, kUp, 10, 10), 2);
  EXPECT_EQ(Send(4, kDown, 10, 10), 1);
  EXPECT_FALSE(tool_->refusing());
  EXPECT_EQ(Send(4, kUp, 12, 10), 1);
  EXPECT_EQ(sink_->strokes.size(), 2u);
}

TEST_F(LineToolGlTest, AtTheIndexLimitAnotherPointersSampleOnlyStopsTheLine) {
  camera_ = testing::PixelCamera(2048, 2048);
  BrushParams brush = tool_->brush();
  brush.size = 60;
  tool_->SetBrushParams(brush);
  Send(1, kDown, Zigzag(0).x, Zigzag(0).y);
  // Grow the stroke to just past the limit; the next sample of any pointer meets it.
  for (int i = 1; i < 20000; ++i) {
    const size_t n = tool_->segments_mesh().idx.size() +
                     tool_->main_builder().live_line().mesh().idx.size() +
                     tool_->prediction_builder().live_line().mesh().idx.size();
    if (n > LineTool::kMaxIndices) break;
    ASSERT_EQ(Send(1, kMove, Zigzag(i).x, Zigzag(i).y), 1);
  }
  ASSERT_TRUE(tool_->line_active());
  EXPECT_EQ(Send(2, input::TDown | input::InContact, 30, 30), 0);
  EXPECT_TRUE(tool_->refusing());
  // The unfinished line stays as it is; the line pointer is refused from now on.
  EXPECT_TRUE(tool_->line_active());
  EXPECT_EQ(Send(1, kMove, 10, 10), 2);
  EXPECT_EQ(Send(1, kUp, 10, 10), 2);
  EXPECT_TRUE(sink_->strokes.empty());
  EXPECT_EQ(Send(1, kDown, 10, 10), 1);
  EXPECT_FALSE(tool_->refusing());
}

// A stroke none of whose samples could be extruded leaves no line to finish: the pen-up
// must neither end an empty outline nor hand anything over.
TEST_F(LineToolGlTest, AStrokeWithoutAnyExtrudedPointIsNotHandedOver) {
  BrushParams brush = tool_->brush();
  brush.size = -2;
  tool_->SetBrushParams(brush);
  Send(1, kDown, 10, 10);
  for (int i = 1; i < 5; ++i) Send(1, kMove, 10 + 3.0f * i, 10);
  ASSERT_TRUE(tool_->main_builder().line().pts().empty());
  EXPECT_EQ(Send(1, kUp, 25, 10), 1);
  EXPECT_TRUE(sink_->strokes.empty());
  EXPECT_FALSE(tool_->line_active());
  // The tool works on.
  brush.size = 3;
  tool_->SetBrushParams(brush);
  Stroke(10, 40, 20, 8);
  EXPECT_EQ(sink_->strokes.size(), 1u);
}

TEST_F(LineToolGlTest, ABrushWithParticlesCommitsOneSquarePerModelledSampleAtPenUp) {
  auto particles = registry_->Get<ParticleManager>();
  BrushParams brush = tool_->brush();
  brush.particles = true;
  tool_->SetBrushParams(brush);
  // A dropped stroke leaves its particles uncommitted.
  Send(1, kDown, 10, 10);
  tool_->Update(camera_, 2.0);
  Send(1, kMove, 20, 12);
  Send(1, kMove | input::Cancel | input::TUp, 20, 12);
  EXPECT_TRUE(particles->live_meshes().empty());
  // The modeller's output of the dropped stroke stays in the tool's memory-only list.
  const size_t earlier = tool_->input_points().modeled_points.size();

  Stroke(10, 50, 30, 12);
  ASSERT_EQ(particles->live_meshes().size(), 1u);
  ASSERT_EQ(sink_->strokes.size(), 1u);
  const Mesh& mesh = *particles->live_meshes()[0].second;
  ASSERT_GT(sink_->strokes[0].modeled_points, earlier);
  EXPECT_EQ(mesh.verts.size(), 4 * (sink_->strokes[0].modeled_points - earlier));
  EXPECT_TRUE(mesh.shader_metadata.is_particle);
  // The particles take the colour the tool had at pen-down.
  EXPECT_EQ(mesh.verts[0].color_from, glm::vec4(0, 0, 1, 1));
}

// The whole road of a pen stroke on real GL: 100 pen samples through the input
// dispatch into the line tool, drawn live every few samples; at pen-up the stroke goes
// to the data sink, the task runner's worker converts it, and a later frame adds one
// element, which the scene renderer draws where the pen went.
TEST_F(LineToolGlTest, APenStrokeBecomesOneElementDrawnWhereThePenWent) {
  auto runner = std::make_shared<TaskRunner>(frame_state_);
  MakeTool(runner);
  DirectRenderer renderer(graph_, frame_state_, gl_);
  auto path = [](int i) {
    const float t = static_cast<float>(i) / 99;
    return glm::vec2(8 + 48 * t, 32 + 12 * std::sin(6.2831855f * t));
  };
  auto blue = [this](glm::vec2 p) {
    const Rgba px = Pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    return px[2] > 200 && px[0] < 60 && px[1] < 60 && px[3] > 200;
  };
  auto frame = [&](double time) {
    frame_state_->FrameStart(time);
    runner->ServiceMainThreadTasks();
    graph_->Update(camera_);
    tool_->Update(camera_, time);
    ResetScreen();
    renderer.Draw(camera_, time);
    tool_->Draw(camera_, time);
    frame_state_->FrameEnd(camera_);
  };

  for (int i = 0; i < 100; ++i) {
    uint32_t flags = input::InContact;
    if (i == 0) flags |= input::TDown;
    if (i == 99) flags = input::TUp;
    InputData d = Sample(1, flags, path(i).x, path(i).y);
    d.flags &= ~static_cast<uint32_t>(input::Primary);
    dispatch_->Dispatch(camera_, d);
    if (i % 10 == 9 && i < 99) frame(d.time);
    if (i == 59) {
      // Live: the part drawn so far is on the screen, the rest not yet.
      EXPECT_TRUE(blue(path(20)));
      EXPECT_TRUE(blue(path(40)));
      EXPECT_FALSE(blue(path(95)));
    }
  }
  ASSERT_EQ(sink_->strokes.size(), 1u);
  EXPECT_FALSE(tool_->line_active());

  // Frames until the worker's result has been added (bounded: a lost task fails here).
  std::vector<ElementId> ids;
  for (int n = 0; n < 5000 && ids.empty(); ++n) {
    frame(time_ + 0.01 * n);
    graph_->GetElementIds(kVisibilityAll, &ids);
    if (ids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(graph_->IsElementInScene(ids[0]));
  EXPECT_EQ(element_listener_->added.size(), 1u);
  EXPECT_TRUE(graph_->GetDrawables().empty());

  // Only the scene now: the element is drawn along the path and nowhere far from it.
  ResetScreen();
  renderer.Draw(camera_, time_ + 60);
  for (int i : {5, 25, 50, 75, 95}) {
    EXPECT_TRUE(blue(path(i))) << i;
    EXPECT_FALSE(blue(path(i) + glm::vec2(0, 9))) << i;
    EXPECT_FALSE(blue(path(i) - glm::vec2(0, 9))) << i;
  }
  EXPECT_FALSE(blue(glm::vec2(2, 32)));
  EXPECT_FALSE(blue(glm::vec2(62, 32)));
}

}  // namespace
}  // namespace corvane
