// The GL share of the line tool per pen sample on the software renderer (1600 x 1000):
// the uploads of a sample (the new segment at a split, the two live meshes) and the
// frame's three draws (segments, live line, prediction) up to glFinish, timed apart.
// The meshes are those the line tool builds for a long pen stroke; they are recorded
// once per stroke length, outside the timing, and replayed through the GPU path the
// tool uses, so the figures hold the GL work only. Counters, per sample:
// upload_us, draw_us, the bytes sent to GL and the uploads that made new storage.

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/camera/camera.h"
#include "engine/input/input_data.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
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

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// A 240 Hz pen stroke that sweeps the screen in wide loops.
std::vector<InputData> Stroke(const Camera& camera, int n) {
  std::vector<InputData> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double a = 0.004 * i;
    InputData d;
    d.type = input::InputType::Pen;
    d.id = 1;
    d.flags = input::InContact | input::Primary;
    if (i == 0) d.flags |= input::TDown;
    d.screen_pos = glm::vec2(static_cast<float>(800 + 650 * std::sin(a) + 60 * std::sin(11 * a)),
                             static_cast<float>(500 + 380 * std::sin(2.3 * a + 0.5)));
    d.world_pos = camera.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                      CoordType::kWorldPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera.GetPpi());
    d.time = 1.0 + i / 240.0;
    d.pressure = 0.5f + 0.3f * static_cast<float>(std::sin(0.01 * i));
    d.tilt = 0.3f;
    d.orientation = 0.7f;
    d.SetLastData(i == 0 ? nullptr : &out.back());
    out.push_back(d);
  }
  return out;
}

// What the tool holds for drawing after one sample.
struct RecordedSample {
  size_t segment_vertices = 0;
  size_t segment_indices = 0;
  Mesh main;
  Mesh prediction;
};

struct RecordedStroke {
  Mesh segments;  // The whole segments mesh at the last sample.
  std::vector<RecordedSample> samples;
  int refused = 0;
};

Mesh CopyForDrawing(const Mesh& mesh) {
  Mesh copy;
  copy.verts = mesh.verts;
  copy.idx = mesh.idx;
  copy.object_matrix = mesh.object_matrix;
  copy.shader_metadata = mesh.shader_metadata;
  return copy;
}

// Runs the stroke through a line tool on `gl` (pen stays down) and keeps its meshes.
RecordedStroke Record(std::shared_ptr<GLResourceManager> gl, const Camera& camera, int n) {
  auto platform = std::make_shared<testing::FakePlatform>();
  auto engine_listener = std::make_shared<testing::RecordingEngineListener>();
  auto frame_state = std::make_shared<FrameState>(platform, engine_listener);
  auto graph = std::make_shared<SceneGraph>(
      gl, std::make_shared<testing::RecordingElementListener>(),
      std::make_shared<testing::FakeSpatialIndexFactory>());
  auto runner = std::make_shared<testing::ManualTaskRunner>();
  auto flags = std::make_shared<settings::Flags>(engine_listener);
  testing::LineToolServices services;
  services.gl = gl;
  services.graph = graph;
  services.frame_state = frame_state;
  services.flags = flags;
  services.sink = std::make_shared<LineToolDataSink>(graph, gl, frame_state, runner);
  auto defs = testing::LineToolDefinitions(services);
  service::Registry registry(std::move(defs));
  LineTool tool(registry);
  BrushParams brush;
  brush.size = 4.0f;
  tool.SetBrushParams(brush);
  tool.SetColor(glm::vec4(0.2f, 0.3f, 0.9f, 1));

  RecordedStroke out;
  out.samples.reserve(n);
  const std::vector<InputData> stroke = Stroke(camera, n);
  for (int i = 0; i < n; ++i) {
    if (tool.OnInput(stroke[i], camera) == input::CaptureResult::kRefuse) ++out.refused;
    if (i == 0) tool.Update(camera, stroke[i].time);
    tool.Draw(camera, stroke[i].time);
    RecordedSample s;
    s.segment_vertices = tool.segments_mesh().verts.size();
    s.segment_indices = tool.segments_mesh().idx.size();
    s.main = CopyForDrawing(tool.main_builder().live_line().mesh());
    s.prediction = CopyForDrawing(tool.prediction_builder().live_line().mesh());
    out.samples.push_back(std::move(s));
  }
  out.segments = CopyForDrawing(tool.segments_mesh());
  return out;
}

// The tool's GPU work for one stroke, sample by sample.
class Replay {
 public:
  Replay(GLResourceManager* gl, const RecordedStroke* stroke) : gl_(gl), stroke_(stroke) {
    segments_.object_matrix = stroke->segments.object_matrix;
    segments_.shader_metadata = stroke->segments.shader_metadata;
  }

  // The uploads of sample i; the bytes they sent.
  size_t Upload(size_t i) {
    const RecordedSample& s = stroke_->samples[i];
    size_t bytes = 0;
    if (s.segment_indices != segments_.idx.size()) {
      const Mesh& all = stroke_->segments;
      segments_.verts.insert(segments_.verts.end(), all.verts.begin() + segments_.verts.size(),
                             all.verts.begin() + s.segment_vertices);
      segments_.idx.insert(segments_.idx.end(), all.idx.begin() + segments_.idx.size(),
                           all.idx.begin() + s.segment_indices);
      bytes += UploadSegments();
    }
    bytes += UploadLive(s.main, &main_);
    bytes += UploadLive(s.prediction, &prediction_);
    return bytes;
  }

  // Uploads so far that made new buffer storage.
  int allocations() const { return allocations_; }

  void Draw(const Camera& camera, MeshRenderer* renderer, double time) {
    renderer->Draw(camera, segments_, time);
    renderer->Draw(camera, main_, time);
    renderer->Draw(camera, prediction_, time);
  }

 private:
  // As the tool does at a split: the segments mesh's buffers take what was appended.
  size_t UploadSegments() {
    IndexedVBO* vbo = MeshVBOProvider::GetVBO(segments_);
    const size_t before = UploadedBytes(segments_);
    const size_t capacity = Capacity(vbo);
    gl_->mesh_vbo_provider->UpdateVBO(&segments_, GL_DYNAMIC_DRAW);
    vbo = MeshVBOProvider::GetVBO(segments_);
    // New or grown storage is filled from the start.
    if (Capacity(vbo) != capacity) {
      ++allocations_;
      return UploadedBytes(segments_);
    }
    return UploadedBytes(segments_) - before;
  }
  // As the live line does when its mesh was rebuilt: the mesh takes the new contents,
  // keeping its buffers, and they are written from offset 0.
  size_t UploadLive(const Mesh& from, Mesh* to) {
    if (from.verts.empty() || from.idx.empty()) {
      MeshVBOProvider::ClearKeepingBuffers(to);
      return 0;
    }
    util::unique_void_ptr buffers = std::move(to->vbo);
    *to = CopyForDrawing(from);
    to->vbo = std::move(buffers);
    IndexedVBO* vbo = MeshVBOProvider::GetVBO(*to);
    const size_t capacity = Capacity(vbo);
    gl_->mesh_vbo_provider->ReplaceVBO(to, GL_DYNAMIC_DRAW);
    if (Capacity(MeshVBOProvider::GetVBO(*to)) != capacity) ++allocations_;
    return UploadedBytes(*to);
  }
  static size_t Capacity(IndexedVBO* vbo) {
    if (vbo == nullptr) return 0;
    return vbo->IndexBuffer().capacity_in_bytes() + vbo->VertexBuffer().capacity_in_bytes();
  }
  static size_t UploadedBytes(const Mesh& mesh) {
    IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
    if (vbo == nullptr) return 0;
    return vbo->IndexBuffer().size_in_bytes() + vbo->VertexBuffer().size_in_bytes();
  }

  GLResourceManager* gl_;
  const RecordedStroke* stroke_;
  int allocations_ = 0;
  Mesh segments_;
  Mesh main_;
  Mesh prediction_;
};

void BM_LiveStrokeGlShare(benchmark::State& state) {
  testing::ScopedGlContext context(kWidth, kHeight);
  if (!context.IsValid()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  orel::gfx::GraphicsManager* gm = gl->graphics_manager.Get();
  const Camera camera = testing::PixelCamera(kWidth, kHeight);
  const RecordedStroke stroke = Record(gl, camera, n);
  MeshRenderer renderer(gl);

  using Clock = std::chrono::steady_clock;
  double upload_s = 0, draw_s = 0, bytes = 0, allocations = 0;
  for (auto _ : state) {
    Replay replay(gl.get(), &stroke);
    for (int i = 0; i < n; ++i) {
      gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
      gm->Viewport(0, 0, kWidth, kHeight);
      gm->Enable(GL_BLEND);
      gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gm->ClearColor(1, 1, 1, 1);
      gm->Clear(GL_COLOR_BUFFER_BIT);
      gm->Finish();
      const Clock::time_point t0 = Clock::now();
      // The software renderer copies the bytes before the call returns: no wait here.
      bytes += static_cast<double>(replay.Upload(i));
      const Clock::time_point t1 = Clock::now();
      replay.Draw(camera, &renderer, 1.0 + i / 240.0);
      gm->Finish();
      const Clock::time_point t2 = Clock::now();
      upload_s += std::chrono::duration<double>(t1 - t0).count();
      draw_s += std::chrono::duration<double>(t2 - t1).count();
    }
    allocations += replay.allocations();
  }
  const double samples = static_cast<double>(state.iterations()) * n;
  state.counters["upload_us"] = upload_s * 1e6 / samples;
  state.counters["draw_us"] = draw_s * 1e6 / samples;
  state.counters["gl_us"] = (upload_s + draw_s) * 1e6 / samples;
  state.counters["bytes"] = bytes / samples;
  state.counters["allocations"] = allocations / samples;
  state.counters["indices"] = static_cast<double>(stroke.segments.idx.size());
  state.counters["refused"] = stroke.refused;
}

BENCHMARK(BM_LiveStrokeGlShare)
    ->ArgName("samples")
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same work as a host frame loop does it: per sample the uploads, the three draws
// and a flush, with no wait for the frame; glFinish once at the end of the stroke. An
// upload into a buffer that a frame still being rasterized reads waits for that frame.
void BM_LiveStrokeGlPipelined(benchmark::State& state) {
  testing::ScopedGlContext context(kWidth, kHeight);
  if (!context.IsValid()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources();
  orel::gfx::GraphicsManager* gm = gl->graphics_manager.Get();
  const Camera camera = testing::PixelCamera(kWidth, kHeight);
  const RecordedStroke stroke = Record(gl, camera, n);
  MeshRenderer renderer(gl);
  using Clock = std::chrono::steady_clock;
  double seconds = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    Replay replay(gl.get(), &stroke);
    for (int i = 0; i < n; ++i) {
      gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
      gm->Viewport(0, 0, kWidth, kHeight);
      gm->Enable(GL_BLEND);
      gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gm->ClearColor(1, 1, 1, 1);
      gm->Clear(GL_COLOR_BUFFER_BIT);
      replay.Upload(i);
      replay.Draw(camera, &renderer, 1.0 + i / 240.0);
      gm->Flush();
    }
    gm->Finish();
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["frame_us"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * n);
}

BENCHMARK(BM_LiveStrokeGlPipelined)
    ->ArgName("samples")
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
