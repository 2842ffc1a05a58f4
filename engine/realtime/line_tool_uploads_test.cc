// What the line tool sends to GL while a long stroke is drawn, through the recording
// GL: a split appends only the new segment to the segments mesh's buffers, and the
// live meshes are written into the buffers they already have.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/rendering/particle_manager.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "gtest/gtest.h"
#include "test_support/fake_gl.h"
#include "test_support/fake_page_bounds.h"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/line_tool_definitions.h"
#include "test_support/manual_task_runner.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

constexpr int kScreen = 1000;

// One write into a GL buffer: the buffer bound to the call's target, and the call.
struct BufferWrite {
  GLuint buffer;
  bool allocates;  // BufferData (new storage) rather than BufferSubData.
  int64_t offset;
  int64_t bytes;
  std::vector<uint8_t> data;
};

// The buffer writes among `calls`, each with the buffer bound to its target then.
std::vector<BufferWrite> Writes(const std::vector<testing::GlCall>& calls,
                                std::map<int64_t, GLuint>* bound) {
  std::vector<BufferWrite> out;
  for (const testing::GlCall& call : calls) {
    if (call.name == "BindBuffer") {
      (*bound)[call.ints[0]] = static_cast<GLuint>(call.ints[1]);
    } else if (call.name == "BufferData") {
      out.push_back({(*bound)[call.ints[0]], true, 0, call.ints[1], call.data});
    } else if (call.name == "BufferSubData") {
      out.push_back({(*bound)[call.ints[0]], false, call.ints[1], call.ints[2], call.data});
    }
  }
  return out;
}

int Count(const std::vector<testing::GlCall>& calls, const char* name) {
  int n = 0;
  for (const testing::GlCall& call : calls) n += call.name == name ? 1 : 0;
  return n;
}

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& v, size_t from, size_t to) {
  std::vector<uint8_t> out((to - from) * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), &v[from], out.size());
  return out;
}

// A line tool over the recording GL (shaders "compile", nothing is drawn) and the real
// modeller, modifiers and data sink; world units are screen pixels.
class LineToolUploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShaderDialectForTesting();
    testing::ScriptShaderStatus(&context_.visual(), true);
    context_.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
    auto platform = std::make_shared<testing::FakePlatform>();
    gl_ = std::make_shared<GLResourceManager>(platform, nullptr);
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
    BrushParams brush;
    brush.size = 4;
    tool_->SetBrushParams(brush);
    tool_->SetColor(glm::vec4(0.2f, 0.3f, 0.9f, 1));
    context_.gl().ClearCalls();
  }
  void TearDown() override {
    tool_.reset();
    registry_.reset();
    gl_.reset();
    ResetShaderDialectForTesting();
  }

  // Sample i of a 240 Hz pen stroke in wide loops over the screen; the pen stays down.
  InputData Sample(int i) {
    const double a = 0.004 * i;
    InputData d;
    d.type = input::InputType::Pen;
    d.id = 1;
    d.flags = input::InContact | input::Primary;
    if (i == 0) d.flags |= input::TDown;
    d.screen_pos = glm::vec2(static_cast<float>(500 + 400 * std::sin(a) + 40 * std::sin(11 * a)),
                             static_cast<float>(500 + 380 * std::sin(2.3 * a + 0.5)));
    d.world_pos = camera_.ConvertPoint(d.screen_pos, CoordType::kScreenPosition,
                                       CoordType::kWorldPosition);
    d.cm_pos = d.screen_pos * (2.54f / camera_.GetPpi());
    d.time = start_time_ + i / 240.0;
    d.pressure = 0.5f + 0.3f * static_cast<float>(std::sin(0.01 * i));
    d.SetLastData(i == 0 ? nullptr : &last_);
    last_ = d;
    return d;
  }
  // Sample i and the frame after it.
  void Step(int i) {
    const InputData d = Sample(i);
    tool_->OnInput(d, camera_);
    if (i == 0) tool_->Update(camera_, d.time);
    tool_->Draw(camera_, d.time);
  }

  testing::FakeGl& gl() { return context_.gl(); }

  testing::FakeGlContext context_;
  std::shared_ptr<GLResourceManager> gl_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<LineTool> tool_;
  Camera camera_ = testing::PixelCamera(kScreen, kScreen);
  InputData last_;
  double start_time_ = 1.0;
};

// At every split the segments mesh's buffers take the new segment's vertices and
// indices after what they hold, byte for byte; only when the storage is too small is
// it made anew (doubled) and filled from the start. So the bytes of a split do not
// depend on how long the stroke already is, and over the stroke the segments cost at
// most about twice their final size.
TEST_F(LineToolUploadsTest, ASplitUploadsOnlyTheNewSegment) {
  const int kSamples = 900;
  std::map<int64_t, GLuint> bound;
  size_t vertices = 0, indices = 0;
  int splits = 0, appends = 0, growths = 0;
  int64_t segment_bytes_sent = 0;
  for (int i = 0; i < kSamples; ++i) {
    gl().ClearCalls();
    tool_->OnInput(Sample(i), camera_);
    if (i == 0) tool_->Update(camera_, start_time_);
    const std::vector<BufferWrite> writes = Writes(gl().calls(), &bound);
    const Mesh& mesh = tool_->segments_mesh();
    if (mesh.idx.size() != indices) {
      SCOPED_TRACE(i);
      ++splits;
      IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
      ASSERT_NE(vbo, nullptr);
      const GLuint index_buffer = vbo->IndexBuffer().handle();
      const GLuint vertex_buffer = vbo->VertexBuffer().handle();
      struct Expected {
        GLuint buffer;
        std::vector<uint8_t> tail;  // The new segment's bytes.
        std::vector<uint8_t> all;
        int64_t offset;
      };
      const Expected expected[] = {
          {index_buffer, Bytes(mesh.idx, indices, mesh.idx.size()),
           Bytes(mesh.idx, 0, mesh.idx.size()), static_cast<int64_t>(indices * 2)},
          {vertex_buffer, Bytes(mesh.verts, vertices, mesh.verts.size()),
           Bytes(mesh.verts, 0, mesh.verts.size()),
           static_cast<int64_t>(vertices * sizeof(vertex))}};
      for (const Expected& e : expected) {
        std::vector<BufferWrite> to_buffer;
        for (const BufferWrite& w : writes) {
          if (w.buffer == e.buffer) to_buffer.push_back(w);
        }
        ASSERT_FALSE(to_buffer.empty());
        const BufferWrite& last = to_buffer.back();
        if (to_buffer.size() == 1 && !last.allocates) {
          // Appended in place.
          ++appends;
          EXPECT_EQ(last.offset, e.offset);
          EXPECT_EQ(last.data, e.tail);
        } else if (to_buffer.size() == 1) {
          // The first split makes the storage with the segment in it.
          ++growths;
          EXPECT_EQ(e.offset, 0);
          EXPECT_EQ(last.data, e.all);
        } else {
          // Doubled storage, filled from the start.
          ++growths;
          ASSERT_EQ(to_buffer.size(), 2u);
          EXPECT_TRUE(to_buffer[0].allocates);
          EXPECT_TRUE(to_buffer[0].data.empty());
          EXPECT_GE(to_buffer[0].bytes, static_cast<int64_t>(e.all.size()));
          EXPECT_FALSE(last.allocates);
          EXPECT_EQ(last.offset, 0);
          EXPECT_EQ(last.data, e.all);
        }
        segment_bytes_sent += last.bytes;
      }
      vertices = mesh.verts.size();
      indices = mesh.idx.size();
    } else {
      // No split: the segments' buffers are not written.
      if (IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh)) {
        for (const BufferWrite& w : writes) {
          EXPECT_NE(w.buffer, vbo->IndexBuffer().handle()) << i;
          EXPECT_NE(w.buffer, vbo->VertexBuffer().handle()) << i;
        }
      }
    }
    gl().ClearCalls();
    tool_->Draw(camera_, start_time_ + i / 240.0);
    Writes(gl().calls(), &bound);
  }
  ASSERT_GE(splits, 15);
  // Two buffers per split; storage is made anew a logarithmic number of times.
  EXPECT_EQ(appends + growths, 2 * splits);
  EXPECT_LE(growths, 2 * static_cast<int>(std::log2(splits) + 2));
  const int64_t final_bytes =
      static_cast<int64_t>(indices * 2 + vertices * sizeof(vertex));
  EXPECT_LE(segment_bytes_sent, 3 * final_bytes);
}

// The live line and the prediction are rebuilt at every sample; their buffers stay, and
// their storage is made anew only when a mesh outgrows it, so a sample costs no buffer
// names and, once the storage fits, no allocation.
TEST_F(LineToolUploadsTest, TheLiveMeshesKeepTheirBuffersFromSampleToSample) {
  const int kSamples = 600;
  int gens = 0, deletes = 0, allocations = 0, late_allocations = 0, live_writes = 0;
  std::map<int64_t, GLuint> bound;
  for (int i = 0; i < kSamples; ++i) {
    gl().ClearCalls();
    Step(i);
    const std::vector<testing::GlCall>& calls = gl().calls();
    gens += Count(calls, "GenBuffers");
    deletes += Count(calls, "DeleteBuffers");
    const Mesh& segments = tool_->segments_mesh();
    IndexedVBO* segment_vbo = MeshVBOProvider::GetVBO(segments);
    for (const BufferWrite& w : Writes(calls, &bound)) {
      if (segment_vbo != nullptr && (w.buffer == segment_vbo->IndexBuffer().handle() ||
                                     w.buffer == segment_vbo->VertexBuffer().handle())) {
        continue;
      }
      ++live_writes;
      if (w.allocates) {
        ++allocations;
        if (i >= kSamples / 2) ++late_allocations;
      }
    }
    // What is drawn is what was built: the buffers hold exactly the live meshes.
    for (const LineBuilder* builder : {&tool_->main_builder(), &tool_->prediction_builder()}) {
      const Mesh& mesh = builder->live_line().mesh();
      IndexedVBO* vbo = MeshVBOProvider::GetVBO(mesh);
      if (vbo == nullptr) {
        EXPECT_TRUE(mesh.idx.empty()) << i;
        continue;
      }
      EXPECT_EQ(vbo->IndexBuffer().size_in_bytes(), mesh.idx.size() * 2) << i;
      EXPECT_EQ(vbo->VertexBuffer().size_in_bytes(), mesh.verts.size() * sizeof(vertex)) << i;
    }
  }
  // Two buffers for each of the three meshes, made once; none deleted while drawing.
  EXPECT_EQ(gens, 6);
  EXPECT_EQ(deletes, 0);
  EXPECT_GE(live_writes, kSamples);
  EXPECT_LE(allocations, 40);
  EXPECT_LE(late_allocations, 4);

  // The next stroke draws its live meshes from the same buffers.
  auto handles = [this] {
    std::vector<GLuint> out;
    for (const LineBuilder* builder : {&tool_->main_builder(), &tool_->prediction_builder()}) {
      IndexedVBO* vbo = MeshVBOProvider::GetVBO(builder->live_line().mesh());
      out.push_back(vbo == nullptr ? 0 : vbo->IndexBuffer().handle());
      out.push_back(vbo == nullptr ? 0 : vbo->VertexBuffer().handle());
    }
    return out;
  };
  const std::vector<GLuint> before = handles();
  EXPECT_EQ(std::count(before.begin(), before.end(), 0u), 0);
  InputData up = Sample(kSamples);
  up.flags = input::TUp | input::Primary;
  tool_->OnInput(up, camera_);
  start_time_ = 10.0;
  for (int i = 0; i < 60; ++i) Step(i);
  EXPECT_EQ(handles(), before);
}

}  // namespace
}  // namespace corvane
