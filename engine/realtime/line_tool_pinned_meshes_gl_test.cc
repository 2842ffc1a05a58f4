// Pins the exact meshes of the line tool's live path on a fixed set of recorded-like
// strokes: every brush type, pen and touch, with the prediction running. After every
// sample (and its frame) the main line's and the prediction's live meshes are folded
// into a digest (every vertex field, the vertex order and the index list); the segments
// mesh is folded in each time it grows, and the mesh handed over at pen-up gets a digest
// of its own. Any change to the modeller, the extrusion, the tessellation, the
// refinement or the colour smoothing behind the live path must leave them bit for bit
// as they are. A failure prints the table the code produced.

#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "engine/rendering/particle_manager.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/random.h"
#include "gtest/gtest.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/line_tool_definitions.h"
#include "test_support/manual_task_runner.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

class Digest {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h_ ^= (v >> (8 * i)) & 0xffu;
      h_ *= 1099511628211ull;
    }
  }
  void Mesh(const corvane::Mesh& mesh) {
    U32(static_cast<uint32_t>(mesh.verts.size()));
    for (const vertex& v : mesh.verts) {
      const float* f = &v.position.x;
      for (size_t i = 0; i < sizeof(vertex) / sizeof(float); ++i) {
        uint32_t bits;
        std::memcpy(&bits, f + i, sizeof(bits));
        U32(bits);
      }
    }
    U32(static_cast<uint32_t>(mesh.idx.size()));
    for (const uint16_t i : mesh.idx) U32(i);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 14695981039346656037ull;
};

// The data sink of the line tool that keeps a digest of every mesh handed over.
class DigestingDataSink : public LineToolDataSink {
 public:
  using LineToolDataSink::LineToolDataSink;

  void Accept(const std::vector<FatLine>& lines, std::unique_ptr<InputPoints> points,
              std::unique_ptr<corvane::Mesh> mesh, ShaderType shader_type,
              LineConversionFlags flags) override {
    Digest d;
    d.Mesh(*mesh);
    handed_over.push_back(d.value());
    LineToolDataSink::Accept(lines, std::move(points), std::move(mesh), shader_type, flags);
  }

  std::vector<uint64_t> handed_over;
};

// A small deterministic generator for the hand's jitter (no library maths, so both
// builds feed the same samples).
class Jitter {
 public:
  // In [-1, 1).
  double Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  uint64_t state_ = 0x2545f4914f6cdd1dull;
};

// A point on a cubic Bézier curve.
glm::dvec2 Cubic(const glm::dvec2 p[4], double t) {
  const double s = 1 - t;
  return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

struct Case {
  std::string name;
  int32_t brush_type;
  bool animated;
  input::InputType type;
  int samples;
};

// The strokes, on a 1024 x 768 screen whose world units are pixels: an S with a loop,
// drawn slowly at first, fast through the middle, with a hold and a slow end, a hand's
// jitter, and (for the pen) pressure, tilt and orientation that wander. The pen
// reports at 240 Hz, touch at 120 Hz without pressure.
std::vector<InputData> Samples(const Case& c, const Camera& camera) {
  static const glm::dvec2 kCurves[3][4] = {
      {{120, 600}, {180, 200}, {420, 160}, {480, 380}},
      {{480, 380}, {540, 600}, {300, 640}, {420, 420}},
      {{420, 420}, {540, 220}, {820, 180}, {900, 520}},
  };
  Jitter jitter;
  const bool pen = c.type == input::InputType::Pen;
  const double dt = pen ? 1.0 / 240 : 1.0 / 120;
  std::vector<InputData> out;
  out.reserve(c.samples);
  for (int i = 0; i < c.samples; ++i) {
    double u = c.samples > 1 ? static_cast<double>(i) / (c.samples - 1) : 0.0;
    // A hold for the middle tenth of the stroke, then on; slow at both ends.
    if (u > 0.45 && u < 0.55) u = 0.45;
    if (u >= 0.55) u -= 0.1;
    u /= 0.9;
    const double eased = u * u * (3 - 2 * u);
    const double along = 3 * eased;
    const int curve = along >= 3 ? 2 : static_cast<int>(along);
    glm::dvec2 p = Cubic(kCurves[curve], along - curve);
    p += 0.35 * glm::dvec2(jitter.Next(), jitter.Next());
    InputData d;
    d.type = c.type;
    d.id = 1;
    d.flags = input::InContact | input::Primary;
    if (i == 0) d.flags |= input::TDown;
    if (i == c.samples - 1) d.flags = input::TUp | input::Primary;
    d.screen_pos = glm::vec2(static_cast<float>(p.x), static_cast<float>(p.y));
    d.world_pos = camera.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                      CoordType::kWorldPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera.GetPpi());
    d.time = 2.0 + i * dt;
    if (pen) {
      const double w = 2 * u - 1;
      d.pressure = static_cast<float>(0.25 + 0.6 * (1 - w * w) + 0.03 * jitter.Next());
      d.tilt = static_cast<float>(0.2 + 0.5 * u);
      d.orientation = static_cast<float>(0.4 + 1.2 * u * u + 0.02 * jitter.Next());
    } else {
      d.pressure = -1;
    }
    d.SetLastData(i == 0 ? nullptr : &out.back());
    out.push_back(d);
  }
  return out;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const input::InputType type : {input::InputType::Pen, input::InputType::Touch}) {
    const bool pen = type == input::InputType::Pen;
    const std::string how = pen ? "pen" : "touch";
    for (int32_t brush = 1; brush <= 11; ++brush) {
      cases.push_back({"brush" + std::to_string(brush) + "/" + how, brush, false, type,
                       pen ? 200 : 110});
    }
    cases.push_back({"brush3/animated/" + how, 3, true, type, pen ? 200 : 110});
    cases.push_back({"brush1/tap/" + how, 1, false, type, 3});
  }
  return cases;
}

struct Expected {
  const char* name;
  uint64_t live;
  uint64_t handed_over;
};

// Recorded from the line tool as it was before its live path was made cheaper. The two
// builds give different meshes for most strokes (the tessellation already differs
// between them), so each has its own table.
const Expected kExpected[] = {
#if defined(__i386__)
#include "engine/realtime/line_tool_pinned_meshes_x86_32.inc"
#else
#include "engine/realtime/line_tool_pinned_meshes_x86_64.inc"
#endif
};

// A line tool over real services and a real GL context, with the repeating predictor
// the engine's default definitions give it.
class LineToolPinnedMeshesTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    runner_ = std::make_shared<testing::ManualTaskRunner>();
    flags_ = std::make_shared<settings::Flags>(engine_listener_);
    sink_ = std::make_shared<DigestingDataSink>(graph_, gl_, frame_state_, runner_);
    testing::LineToolServices services;
    services.gl = gl_;
    services.graph = graph_;
    services.frame_state = frame_state_;
    services.flags = flags_;
    services.sink = sink_;
    auto defs = testing::LineToolDefinitions(services);
    registry_ = std::make_unique<service::Registry>(std::move(defs));
    tool_ = std::make_unique<LineTool>(*registry_);
    screen_.SetScreenDim(glm::vec2(1024, 768));
    screen_.SetWorldWindow(rect(0, 0, 1024, 768));
  }
  void TearDown() override {
    tool_.reset();
    registry_.reset();
    sink_.reset();
    runner_.reset();
    SceneGlTest::TearDown();
  }

  std::shared_ptr<testing::ManualTaskRunner> runner_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<DigestingDataSink> sink_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<LineTool> tool_;
  Camera screen_;
};

TEST_F(LineToolPinnedMeshesTest, EveryStrokeGivesTheRecordedLiveAndHandedOverMeshes) {
  std::string table;
  bool all_found = true;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The airbrush scatters its vertices with the process-wide generator.
    SeedRandom(5489u);
    BrushParams brush = GetBrushParams(c.brush_type, false);
    if (c.animated) {
      brush.animate = true;
      brush.anim_rgba = glm::vec4(1, 0.5f, 0, 0.5f);
      brush.color_seconds = 0.4;
      brush.dilation = 0.5f;
      brush.dilation_seconds = 0.3;
    }
    tool_->SetBrushParams(brush);
    tool_->SetColor(glm::vec4(0.1f, 0.6f, 0.3f, 0.9f));
    sink_->handed_over.clear();
    Digest live;
    size_t segment_indices = 0;
    int splits = 0;
    int predicted_frames = 0;
    for (const InputData& d : Samples(c, screen_)) {
      EXPECT_EQ(tool_->OnInput(d, screen_), input::CaptureResult::kCapture);
      tool_->Update(screen_, d.time);
      tool_->Draw(screen_, d.time);
      live.Mesh(tool_->main_builder().live_line().mesh());
      live.Mesh(tool_->prediction_builder().live_line().mesh());
      if (!tool_->prediction_builder().live_line().mesh().idx.empty()) ++predicted_frames;
      if (tool_->segments_mesh().idx.size() != segment_indices) {
        ++splits;
        segment_indices = tool_->segments_mesh().idx.size();
        live.Mesh(tool_->segments_mesh());
      }
    }
    EXPECT_FALSE(tool_->line_active());
    if (c.samples > 3) {
      // The stroke went through several splits and drew its prediction nearly throughout.
      EXPECT_GE(splits, 3);
      EXPECT_GT(predicted_frames, c.samples * 9 / 10);
    }
    ASSERT_EQ(sink_->handed_over.size(), 1u);
    runner_->RunAll();
    graph_->RemoveAllElements(SourceDetails::EngineInternal());

    const uint64_t handed_over = sink_->handed_over[0];
    char line[160];
    std::snprintf(line, sizeof(line), "{\"%s\", 0x%016llxull, 0x%016llxull},\n", c.name.c_str(),
                  static_cast<unsigned long long>(live.value()),
                  static_cast<unsigned long long>(handed_over));
    table += line;
    const Expected* expected = nullptr;
    for (const Expected& e : kExpected) {
      if (c.name == e.name) expected = &e;
    }
    if (expected == nullptr) {
      all_found = false;
      ADD_FAILURE() << "no recorded result";
      continue;
    }
    EXPECT_EQ(live.value(), expected->live) << "live meshes changed";
    EXPECT_EQ(handed_over, expected->handed_over) << "handed-over mesh changed";
  }
  if (HasFailure() || !all_found) std::printf("Produced:\n%s", table.c_str());
}

}  // namespace
}  // namespace corvane
